#pragma once

#include "core/base/json.h"
#include "core/local_media/local_sentence_history.h"
#include "core/local_media/local_subtitle.h"
#include "core/base/ordered_collections.h"

#include <QList>
#include <QString>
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
    explicit LocalMediaItem(Fields fields) : f(std::move(fields)) {}

    const QString& id() const { return f.id; }
    const QString& title() const { return f.title; }
    const QString& path() const { return f.path; }
    const QString& album() const { return f.album; }
    bool video() const { return f.video; }
    const LocalSubtitleList& subtitles() const { return f.subtitles; }
    qint64 positionMs() const { return f.positionMs; }
    const LocalCueSet& mastered() const { return f.mastered; }
    const LocalCueSet& ignored() const { return f.ignored; }
    const LocalCueSet& wrong() const { return f.wrong; }
    const LocalCueTimes& reviewAt() const { return f.reviewAt; }
    const LocalCueTimes& reviewStartedAt() const { return f.reviewStartedAt; }
    const LocalCueTimes& reviewProgress() const { return f.reviewProgress; }
    const LocalCueTexts& notes() const { return f.notes; }
    const LocalCueHistories& history() const { return f.history; }
    const LocalStudyTime& studyMsByDay() const { return f.studyMsByDay; }
    const LocalCueTexts& screenshots() const { return f.screenshots; }
    const std::optional<QString>& legacySourceKey() const { return f.legacySourceKey; }
    double speed() const { return f.speed; }
    qint64 subtitleOffsetMs() const { return f.subtitleOffsetMs; }
    int repeatDelaySeconds() const { return f.repeatDelaySeconds; }
    bool autoSkipGaps() const { return f.autoSkipGaps; }
    std::optional<int> selectedSubtitle() const { return f.selectedSubtitle; }
    const Fields& fields() const { return f; }

    // Strict reader. Fails with FormatError "本地媒体记录无效", "本地字幕记录无效", "旧版来源记录无效"
    // or a history's own text, or with TypeError where a list or object has the wrong kind.
    // Indexes outside the cue list are dropped.
    static LocalMediaItem fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;
    QByteArray toJson() const;
    // Written and read back: what the store keeps of this item (invalid indexes dropped).
    LocalMediaItem roundTrip() const;

    LocalMediaItem copyWith(const Changes& changes) const;

    friend bool operator==(const LocalMediaItem&, const LocalMediaItem&) = default;

private:
    Fields f;
};
