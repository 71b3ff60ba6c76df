#pragma once

// The ways a sentence unit is practised. The service and the offline queue carry them as text
// ("reading", "order", "typing", "dictation"); the client works with the enum and converts at
// the edges.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

enum class PracticeMode { reading, order, typing, dictation };

QString practiceModeWire(PracticeMode mode);
// None for any other text.
std::optional<PracticeMode> practiceModeFromWire(QStringView text);

// Graded modes carry learning flags and go to the service; reading does neither.
inline bool isGradedMode(PracticeMode mode) { return mode != PracticeMode::reading; }

// The graded modes in the order review entries list them, with their labels.
const QList<QPair<PracticeMode, QString>>& courseModeLabels();
// The label of a graded mode; none for reading.
std::optional<QString> courseModeLabel(PracticeMode mode);
// The label of a mode as the service or a stored answer writes it; none for any other text.
std::optional<QString> courseModeLabel(QStringView wireMode);
