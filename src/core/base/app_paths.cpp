#include "core/base/app_paths.h"

#include <QDir>
#include <QStandardPaths>

AppDirectories AppDirectories::standard()
{
    AppDirectories dirs;
    dirs.data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dirs.data);
    dirs.temp = QDir::tempPath();
    return dirs;
}
