#pragma once

#include "core/base/app_paths.h"

#include <QDir>
#include <QTemporaryDir>

namespace test_support {

// Points the application-support and temporary directories at fresh folders for one test.
class TempAppDirs {
public:
    TempAppDirs()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("data"));
        QDir(m_root.path()).mkpath(QStringLiteral("tmp"));
        app_paths::setDataDirectoryOverride(dataDir());
        app_paths::setTempDirectoryOverride(tempDir());
    }
    ~TempAppDirs()
    {
        app_paths::setDataDirectoryOverride({});
        app_paths::setTempDirectoryOverride({});
    }
    QString root() const { return m_root.path(); }
    QString dataDir() const { return m_root.path() + QStringLiteral("/data"); }
    QString tempDir() const { return m_root.path() + QStringLiteral("/tmp"); }
    QString path(const QString& relative) const { return m_root.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_root;
};

} // namespace test_support
