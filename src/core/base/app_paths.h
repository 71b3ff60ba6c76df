#pragma once

#include <QString>

// The per-user application-support directory and the temporary directory. Built once by the
// program's composition root and handed to the stores as plain values; tests point both at
// temporary folders of their own.
struct AppDirectories {
    QString data;
    QString temp;

    // The standard locations of this user; the data directory is created when missing.
    static AppDirectories standard();
};
