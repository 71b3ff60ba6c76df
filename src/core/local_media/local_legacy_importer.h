#pragma once

#include "core/local_media/legacy_database_reader.h"
#include "core/local_media/legacy_import_preview.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LocalMediaStore;

// Migrates the older application's local library into the media store, in two calls: `preview`
// reads the old database, finds each old media file, reads its subtitle files and ties every old
// sentence record to one cue; `import` then creates the albums and imports the chosen media with
// their learning state. Nothing is written to the old database or the learner's files.
class LocalLegacyImporter {
public:
    // Called after each media of an import with the number done and the total.
    using Progress = std::function<void(int done, int total)>;

    LocalLegacyImporter(LocalMediaStore& store, std::shared_ptr<LegacyDatabaseReader> reader);

    // `mediaDirectory`: where the learner says the media files now lie; none uses the stored
    // paths (and the database's own directory). Fails with the reader's failures,
    // "重新定位的媒体目录不存在", "目录文件过多，请选择更具体的媒体目录", file-system failures and
    // failures of listing the store. The matching and file reading run on a worker thread.
    QCoro::Task<LegacyImportPreview> preview(QString databasePath, std::optional<QString> mediaDirectory);

    // Creates every album of the preview, then imports the importable media whose source key is
    // in `selected` and that the store does not hold yet, one at a time. Fails only when the
    // store cannot list its items; every other problem becomes a message of the result.
    QCoro::Task<LegacyImportResult> import(LegacyImportPreview preview, Progress progress, QStringList selected);

private:
    LocalMediaStore& m_store;
    std::shared_ptr<LegacyDatabaseReader> m_reader;
};
