#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

// One subtitle cue of an imported item. Times are milliseconds in the media, before the item's
// global offset.
class LocalSubtitle {
public:
    LocalSubtitle() = default;
    LocalSubtitle(qint64 startMs, qint64 endMs, QString text, QString translation = {});

    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    const QString& text() const { return m_text; }
    const QString& translation() const { return m_translation; }

    // Fails with FormatError "本地字幕记录无效" (TypeError when `object` is no object).
    static LocalSubtitle fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;
    QByteArray toJson() const;

    // Omitted values keep the current ones; no rule is checked.
    struct Changes {
        std::optional<qint64> startMs{};
        std::optional<qint64> endMs{};
        std::optional<QString> text{};
        std::optional<QString> translation{};
    };
    LocalSubtitle copyWith(const Changes& changes) const;

    friend bool operator==(const LocalSubtitle&, const LocalSubtitle&) = default;

private:
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    QString m_text;
    QString m_translation;
};
