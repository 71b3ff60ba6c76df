#pragma once

#include <QtGlobal>

#include <limits>

// a + b, held at the largest or smallest qint64 instead of wrapping round: stored totals and
// times come from files, and one absurd value must not turn a sum negative.
inline qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
