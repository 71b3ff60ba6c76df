#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The rules of sentence learning on the learner's own media: stateless functions that never
// change their arguments. The learning screen, its sidebar and the library counters all call
// these, so what counts as pending or as a word stays the same everywhere.

// The form a typed or matched word is compared in: curly apostrophes made straight, everything
// but ASCII letters, digits and apostrophes dropped, lower case.
QString localLearningInput(const QString& word);

// The normalised words of a cue the learner must type, once each, in order of first occurrence.
// Digits never belong to a required word; one-letter words are not asked for.
QStringList localLearningWords(const QString& cueText);

// The cue text with every word still to be typed replaced by as many underscores as it has
// characters. `revealed` holds normalised words; a revealed word shows as the cue writes it.
QString localMaskedSentence(const QString& cueText, const QSet<QString>& revealed);
