#pragma once

// The three tables of the older application's database as the page tests build them, and a
// helper that writes a learner's file.

#include "support/screenshots.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace test_support {

inline const char* const kLegacyTables = R"sql(
CREATE TABLE user_local_album (id INTEGER PRIMARY KEY, name TEXT, is_deleted INTEGER DEFAULT 0, directory_path TEXT);
CREATE TABLE user_local_media (id INTEGER PRIMARY KEY, album_id INTEGER, file_name TEXT, file_path TEXT,
    created_at INTEGER, is_deleted INTEGER DEFAULT 0, adjusted_subtitle_path TEXT, subtitle_path TEXT,
    translated_subtitle_path TEXT);
CREATE TABLE user_local_media_sentence_record (id INTEGER PRIMARY KEY, media_id INTEGER, start_time, end_time,
    text TEXT, translation TEXT, status, is_deleted INTEGER DEFAULT 0, updated_at INTEGER, next_review INTEGER,
    start_review_time INTEGER, review_progress, last_review_time, attempt_count, correct_count, error_count,
    note TEXT, notes TEXT);
)sql";

// Writes `bytes` to `path`, making its directory; a failure stops the test program.
inline void writeTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}


} // namespace test_support
