#pragma once

#include <QString>

// The form in which typed answers are compared: lower case, typographic apostrophes and dashes
// made plain, sentence punctuation and quotes turned into blanks, white space collapsed.
QString normalizeCourseAnswer(const QString& answer);
