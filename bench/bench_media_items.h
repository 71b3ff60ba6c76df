#pragma once

// A studied media item shaped like a real one, for the benchmarks over a large library: two
// sentences in three have been practised and wait for review.

#include "core/local_media/local_media_item.h"
#include "core/local_media/local_media_library.h"

#include <QFile>
#include <QString>

#include <functional>

inline LocalMediaItem benchMediaItem(const QString& storeRoot, int number, int cues)
{
    LocalMediaItem::Fields f;
    f.id = QStringLiteral("18c0000000%1-00000000000000ff").arg(number, 4, 10, QLatin1Char('0'));
    f.title = QStringLiteral("Episode %1").arg(number);
    f.path = storeRoot + QStringLiteral("/files/") + f.id + QStringLiteral(".mp4");
    f.album = QStringLiteral("专辑 %1").arg(number % 12);
    f.video = true;
    const QString text = QStringLiteral("Sentence %1 of the lesson, spoken clearly.");
    const QString translation = QStringLiteral("第%1句，说得很清楚。");
    for (int c = 0; c < cues; ++c) {
        f.subtitles.append(LocalSubtitle(c * 3000, c * 3000 + 2500, text.arg(c), translation.arg(c)));
        if (c % 3 == 2)
            continue;
        f.mastered.insert(c);
        f.reviewAt.insert(c, 1765000000000 + c);
        f.reviewStartedAt.insert(c, 1764000000000 + c);
        f.reviewProgress.insert(c, c % 5);
        f.history.insert(c, LocalSentenceHistory(c % 9, c % 7, c % 3, 1764500000000 + c));
    }
    f.studyMsByDay.insert(QStringLiteral("2025-11-30"), 3600000);
    return LocalMediaItem(f);
}

// Writes "<root>/index.json" as the store lays out its index: the items `writeItems` writes and
// an empty library record. Gives the size of the text.
inline qint64 benchWriteIndex(const QString& root, const std::function<void(json::Writer&)>& writeItems)
{
    json::Writer w;
    w.beginObject().field("version", 1).key("items").beginArray();
    writeItems(w);
    w.endArray().key("library");
    LocalMediaLibrary().toJson(w);
    w.endObject();
    const QByteArray bytes = w.bytes();
    QFile index(root + QStringLiteral("/index.json"));
    if (!index.open(QIODevice::WriteOnly) || index.write(bytes) != bytes.size())
        qFatal("cannot write the index");
    return bytes.size();
}
