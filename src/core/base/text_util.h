#pragma once

#include <QByteArrayView>
#include <QString>

namespace text {

// Unicode White_Space or the byte-order mark U+FEFF.
bool isTrimmable(QChar c);

// Removes leading and trailing Unicode white space and U+FEFF; QString::trimmed keeps U+FEFF.
QString trim(const QString& s);

// UTF-8 text as it is: a leading U+FEFF stays (QString::fromUtf8 drops it).
QString fromUtf8(QByteArrayView utf8);

// Replaces every run of Unicode white space by one blank, after trimming.
QString collapseWhitespace(const QString& s);

// numerator / denominator with one decimal, an exact half rounded up: 6.25 reads "6.3" where
// printf's "%.1f" rounds half to even and gives "6.2". A negative value that rounds to zero keeps
// its sign ("-0.0"). `denominator` must be positive.
QString oneDecimal(qint64 numerator, qint64 denominator);

} // namespace text
