#pragma once

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

// The two interface layouts of the whole application, in menu order.
enum class LocalMediaLayout { classic, cards };

inline constexpr std::array<LocalMediaLayout, 2> localMediaLayouts{LocalMediaLayout::classic,
                                                                    LocalMediaLayout::cards};

// The Chinese label shown in the layout choices.
QString localMediaLayoutLabel(LocalMediaLayout layout);
// The name stored in the appearance file: "classic" or "cards".
QString localMediaLayoutName(LocalMediaLayout layout);
// "LocalMediaLayout.classic" / "LocalMediaLayout.cards".
QString localMediaLayoutText(LocalMediaLayout layout);
// The layout whose stored name is `name`, or nothing.
std::optional<LocalMediaLayout> localMediaLayoutFromName(const QString& name);

Q_DECLARE_METATYPE(LocalMediaLayout)
