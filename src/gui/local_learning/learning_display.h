#pragma once

// How the learning screen's views write times and work out colours and choices: shared by both
// layouts and their pieces, so that none of them includes another for it.

#include "core/local_media/local_media_item.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

class QComboBox;

// A position as the learning screen writes it: "1:15" below an hour, "1:02:05" from an hour on.
// Negative values read as 0.
QString localLearningTime(qint64 ms);
// A cue time with its milliseconds: "1:05.250".
QString localCueTime(qint64 ms);

// The colour of cue `index` on the classic progress strip (and the cards layout's cue states):
// ignored light grey, wrong red, not mastered dark grey, mastered orange while due, else green.
QColor localSentenceColor(const LocalMediaItem& item, int index, qint64 nowMs);

// An icon of the glyph in `color` for the dark screen; disabled it is white at 24 %.
QIcon localDarkIcon(const QString& glyph, const QColor& color, int size);

// Whether two records show the same on the classic screen: the cues (by their shared list first)
// and the learning state of each cue. Much cheaper than working the colours and counts out
// again: only flat lists are compared, in their stored order.
bool localSameForDisplay(const LocalMediaItem& a, const LocalMediaItem& b);

// The repeat delays the drop-down offers: 0, 1, 2, 3, 5, 10 and the item's own, ascending.
QList<int> localRepeatDelayChoices(int current);

// The speeds the speed list offers: the usual ones and the item's own, ascending, once each.
QList<double> localSpeedChoices(double current);
// "1.0x", "0.75x": the shortest decimal form, at least one digit after the point.
QString localSpeedText(double speed);
// "播放速度 1.0x", "播放速度 0.75x".
QString localSpeedLabel(double speed);
// Brings a speed list in line with the item's `speed`: refills it (labelled by `label`) when the
// choices changed, and selects the speed. `shown` keeps the choices the list holds.
void localShowSpeeds(QComboBox* list, QList<double>& shown, double speed, QString (*label)(double));
