#include "core/appearance/local_media_layout.h"

QString localMediaLayoutLabel(LocalMediaLayout layout)
{
    switch (layout) {
    case LocalMediaLayout::classic:
        return QStringLiteral("经典布局（旧版）");
    case LocalMediaLayout::cards:
        return QStringLiteral("卡片布局（新版）");
    }
    return {};
}

QString localMediaLayoutName(LocalMediaLayout layout)
{
    switch (layout) {
    case LocalMediaLayout::classic:
        return QStringLiteral("classic");
    case LocalMediaLayout::cards:
        return QStringLiteral("cards");
    }
    return {};
}

QString localMediaLayoutText(LocalMediaLayout layout)
{
    return QStringLiteral("LocalMediaLayout.") + localMediaLayoutName(layout);
}

std::optional<LocalMediaLayout> localMediaLayoutFromName(const QString& name)
{
    for (LocalMediaLayout layout : localMediaLayouts)
        if (localMediaLayoutName(layout) == name)
            return layout;
    return std::nullopt;
}
