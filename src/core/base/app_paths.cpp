#include "core/base/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace app_paths {
namespace {
QString& dataOverride()
{
    static QString s;
    return s;
}
QString& tempOverride()
{
    static QString s;
    return s;
}
} // namespace

QString dataDirectory()
{
    QString dir = dataOverride();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QString tempDirectory()
{
    return tempOverride().isEmpty() ? QDir::tempPath() : tempOverride();
}

void setDataDirectoryOverride(const QString& path) { dataOverride() = path; }
void setTempDirectoryOverride(const QString& path) { tempOverride() = path; }

} // namespace app_paths
