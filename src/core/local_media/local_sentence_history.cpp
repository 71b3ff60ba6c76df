/*
 * Holds the practice counters of one sentence as a value that is replaced rather than changed.
 * Stored JSON passes through fromJson, which refuses negative or non-integer numbers before an
 * object is built; toJson writes the same four keys back, and record returns an advanced copy. The
 * public constructor takes its numbers unchecked.
 */
#include "core/local_media/local_sentence_history.h"

#include "core/base/errors.h"
#include "core/base/saturating.h"

namespace {

// Absent or null reads as 0; anything else must be an integer of at least 0.
std::optional<qint64> count(const json::Value* v)
{
    if (!v || v->IsNull())
        return 0;
    const auto n = json::integer(v);
    if (!n || *n < 0)
        return std::nullopt;
    return n;
}

} // namespace

LocalSentenceHistory::LocalSentenceHistory(qint64 attempts, qint64 correct, qint64 errors, std::optional<qint64> lastReviewAt)
    : m_attempts(attempts), m_correct(correct), m_errors(errors), m_lastReviewAt(lastReviewAt)
{
}

LocalSentenceHistory LocalSentenceHistory::fromJson(const json::Value& object)
{
    if (!object.IsObject())
        throw TypeError(QStringLiteral("学习次数无效"));
    std::optional<qint64> last;
    const json::Value* lastValue = json::member(object, "lastReviewAt");
    if (lastValue && !lastValue->IsNull()) {
        last = json::integer(lastValue);
        if (!last || *last < 0)
            throw FormatError(QStringLiteral("学习时间无效"));
    }
    const auto attempts = count(json::member(object, "attempts"));
    const auto correct = count(json::member(object, "correct"));
    const auto errors = count(json::member(object, "errors"));
    // Missing counters have become 0 by now, so a record holding just attempts 3 loads as 3, 0, 0.
    if (!attempts || !correct || !errors)
        throw FormatError(QStringLiteral("学习次数无效"));
    return LocalSentenceHistory(*attempts, *correct, *errors, last);
}

void LocalSentenceHistory::toJson(json::Writer& w) const
{
    w.beginObject().field("attempts", m_attempts).field("correct", m_correct).field("errors", m_errors);
    if (m_lastReviewAt)
        w.field("lastReviewAt", *m_lastReviewAt);
    else
        w.nullField("lastReviewAt");
    w.endObject();
}

LocalSentenceHistory LocalSentenceHistory::record(bool correct, qint64 atMs) const
{
    // Exactly one of correct and errors grows with attempts: 4, 3, 1 after a wrong answer becomes
    // 5, 3, 2. Stored counters may be as large as qint64 allows, so the addition saturates instead
    // of overflowing.
    return LocalSentenceHistory(saturatingAdd(m_attempts, 1), saturatingAdd(m_correct, correct ? 1 : 0),
                                saturatingAdd(m_errors, correct ? 0 : 1), atMs);
}
