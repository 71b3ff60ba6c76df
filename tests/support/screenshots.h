#pragma once

#include <QDir>
#include <QString>
#include <QtGlobal>

namespace test_support {

// Where display tests write their PNGs: $VELDMARK_SCREENSHOT_DIR, or `fallback`.
inline QString screenshotDirectory(const QString& fallback)
{
    const QString dir = qEnvironmentVariable("VELDMARK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return fallback;
    QDir().mkpath(dir);
    return dir;
}

} // namespace test_support
