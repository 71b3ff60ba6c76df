#pragma once

#include "core/base/app_paths.h"

#include <QDir>
#include <QTemporaryDir>

namespace test_support {

// Fresh application-support and temporary directories for one test, handed to whatever the
// test builds (directories()).
class TempAppDirs {
public:
    TempAppDirs()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("data"));
        QDir(m_root.path()).mkpath(QStringLiteral("tmp"));
    }
    QString root() const { return m_root.path(); }
    QString dataDir() const { return m_root.path() + QStringLiteral("/data"); }
    QString tempDir() const { return m_root.path() + QStringLiteral("/tmp"); }
    QString path(const QString& relative) const { return m_root.path() + QLatin1Char('/') + relative; }
    AppDirectories directories() const { return {dataDir(), tempDir()}; }

private:
    QTemporaryDir m_root;
};

} // namespace test_support
