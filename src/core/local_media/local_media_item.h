#pragma once

#include "core/base/json.h"
#include "core/local_media/local_sentence_history.h"
#include "core/local_media/local_subtitle.h"
#include "core/base/ordered_collections.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The album an import without an album goes to.
QString localDefaultAlbum();

// Per-sentence state is keyed by the cue's position in `subtitles` (from 0).
using LocalCueSet = IndexSet;
using LocalCueTimes = OrderedMap<int, qint64>;      // cue -> milliseconds since the epoch, or a count
using LocalCueTexts = OrderedMap<int, QString>;
using LocalCueHistories = OrderedMap<int, LocalSentenceHistory>;
using LocalStudyTime = OrderedMap<QString, qint64>; // "yyyy-MM-dd" -> milliseconds

// One imported media file: its managed copy, its cues and the whole learning state on them.
// A value: edit a copy with copyWith and hand it back to the store.
class LocalMediaItem {
public:
    struct Fields {
        QString id;
        QString title;
        QString path;
        QString album = localDefaultAlbum();
        bool video = false;
        LocalSubtitleList subtitles;
        qint64 positionMs = 0;
        LocalCueSet mastered;
        LocalCueSet ignored;
        LocalCueSet wrong;
        LocalCueTimes reviewAt;
        LocalCueTimes reviewStartedAt;
        LocalCueTimes reviewProgress;
        LocalCueTexts notes;
        LocalCueHistories history;
        LocalStudyTime studyMsByDay;
        LocalCueTexts screenshots;
        std::optional<QString> legacySourceKey;
        double speed = 1.0;
        qint64 subtitleOffsetMs = 0;
        int repeatDelaySeconds = 3;
        bool autoSkipGaps = true;
        std::optional<int> selectedSubtitle;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Everything copyWith may change; an empty value keeps the current one, so legacySourceKey
    // and selectedSubtitle can be set but not cleared. id, path and video never change.
    struct Changes {
        std::optional<QString> title{};
        std::optional<QString> album{};
        std::optional<LocalSubtitleList> subtitles{};
        std::optional<qint64> positionMs{};
        std::optional<LocalCueSet> mastered{};
        std::optional<LocalCueSet> ignored{};
        std::optional<LocalCueSet> wrong{};
        std::optional<LocalCueTimes> reviewAt{};
        std::optional<LocalCueTimes> reviewStartedAt{};
        std::optional<LocalCueTimes> reviewProgress{};
        std::optional<LocalCueTexts> notes{};
        std::optional<LocalCueHistories> history{};
        std::optional<LocalStudyTime> studyMsByDay{};
        std::optional<LocalCueTexts> screenshots{};
        std::optional<QString> legacySourceKey{};
        std::optional<double> speed{};
        std::optional<qint64> subtitleOffsetMs{};
        std::optional<int> repeatDelaySeconds{};
        std::optional<bool> autoSkipGaps{};
        std::optional<int> selectedSubtitle{};
    };

    LocalMediaItem() = default;
    // Gives back the room the lists of `fields` reserved beyond what they hold: a record is kept
    // long, often as one of thousands.
    explicit LocalMediaItem(Fields fields);

    const QString& id() const { return fields().id; }
    const QString& title() const { return fields().title; }
    const QString& path() const { return fields().path; }
    const QString& album() const { return fields().album; }
    bool video() const { return fields().video; }
    const LocalSubtitleList& subtitles() const { return fields().subtitles; }
    qint64 positionMs() const { return fields().positionMs; }
    const LocalCueSet& mastered() const { return fields().mastered; }
    const LocalCueSet& ignored() const { return fields().ignored; }
    const LocalCueSet& wrong() const { return fields().wrong; }
    const LocalCueTimes& reviewAt() const { return fields().reviewAt; }
    const LocalCueTimes& reviewStartedAt() const { return fields().reviewStartedAt; }
    const LocalCueTimes& reviewProgress() const { return fields().reviewProgress; }
    const LocalCueTexts& notes() const { return fields().notes; }
    const LocalCueHistories& history() const { return fields().history; }
    const LocalStudyTime& studyMsByDay() const { return fields().studyMsByDay; }
    const LocalCueTexts& screenshots() const { return fields().screenshots; }
    const std::optional<QString>& legacySourceKey() const { return fields().legacySourceKey; }
    double speed() const { return fields().speed; }
    qint64 subtitleOffsetMs() const { return fields().subtitleOffsetMs; }
    int repeatDelaySeconds() const { return fields().repeatDelaySeconds; }
    bool autoSkipGaps() const { return fields().autoSkipGaps; }
    std::optional<int> selectedSubtitle() const { return fields().selectedSubtitle; }
    const Fields& fields() const { return m_fields ? *m_fields : emptyFields(); }

    // Strict reader. Fails with FormatError "本地媒体记录无效", "本地字幕记录无效", "旧版来源记录无效"
    // or a history's own text, or with TypeError where a list or object has the wrong kind.
    // Indexes outside the cue list are dropped.
    static LocalMediaItem fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;
    QByteArray toJson() const;
    // Written and read back: what the store keeps of this item (invalid indexes dropped).
    LocalMediaItem roundTrip() const;

    LocalMediaItem copyWith(const Changes& changes) const;

    friend bool operator==(const LocalMediaItem& a, const LocalMediaItem& b)
    {
        return a.m_fields == b.m_fields || a.fields() == b.fields();
    }

private:
    static const Fields& emptyFields();

    // Shared between copies: an item goes from the store to the library, the learning screen
    // and its views, and every copy is the same record until one of them makes a changed one.
    std::shared_ptr<const Fields> m_fields;
};
