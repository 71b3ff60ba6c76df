#pragma once

#include <QString>

namespace text {

// Unicode White_Space or the byte-order mark U+FEFF.
bool isTrimmable(QChar c);

// Removes leading and trailing Unicode white space and U+FEFF; QString::trimmed keeps U+FEFF.
QString trim(const QString& s);

// Replaces every run of Unicode white space by one blank, after trimming.
QString collapseWhitespace(const QString& s);

} // namespace text
