#pragma once

#include "core/base/json.h"

#include <QDateTime>
#include <optional>

// Practice counters of one sentence. The counters need not add up: stored histories are taken
// as they are.
class LocalSentenceHistory {
public:
    LocalSentenceHistory() = default;
    LocalSentenceHistory(qint64 attempts, qint64 correct, qint64 errors, std::optional<qint64> lastReviewAt);

    qint64 attempts() const { return m_attempts; }
    qint64 correct() const { return m_correct; }
    qint64 errors() const { return m_errors; }
    // Milliseconds since the epoch of the last judged attempt.
    std::optional<qint64> lastReviewAt() const { return m_lastReviewAt; }

    // Fails with FormatError "学习时间无效" or "学习次数无效" (TypeError when `object` is no object).
    static LocalSentenceHistory fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;

    // A new history with one more judged attempt at `atMs` (milliseconds since the epoch).
    LocalSentenceHistory record(bool correct, qint64 atMs) const;
    LocalSentenceHistory record(bool correct, const QDateTime& at) const { return record(correct, at.toMSecsSinceEpoch()); }

    friend bool operator==(const LocalSentenceHistory&, const LocalSentenceHistory&) = default;

private:
    qint64 m_attempts = 0;
    qint64 m_correct = 0;
    qint64 m_errors = 0;
    std::optional<qint64> m_lastReviewAt;
};
