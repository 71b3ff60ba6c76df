#pragma once

#include <QString>

// The per-user application-support directory and the temporary directory. Tests point both at
// temporary folders.
namespace app_paths {

// Created on first use.
QString dataDirectory();
QString tempDirectory();

void setDataDirectoryOverride(const QString& path);   // empty restores the default
void setTempDirectoryOverride(const QString& path);

} // namespace app_paths
