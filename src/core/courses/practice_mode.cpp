#include "core/courses/practice_mode.h"

#include <array>

namespace {

constexpr std::array<std::pair<PracticeMode, const char*>, 4> wireNames{{
    {PracticeMode::reading, "reading"},
    {PracticeMode::order, "order"},
    {PracticeMode::typing, "typing"},
    {PracticeMode::dictation, "dictation"},
}};

} // namespace

QString practiceModeWire(PracticeMode mode)
{
    for (const auto& [value, name] : wireNames) {
        if (value == mode)
            return QLatin1String(name);
    }
    return {};
}

std::optional<PracticeMode> practiceModeFromWire(QStringView text)
{
    for (const auto& [value, name] : wireNames) {
        if (text == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

const QList<QPair<PracticeMode, QString>>& courseModeLabels()
{
    static const QList<QPair<PracticeMode, QString>> labels{
        {PracticeMode::typing, QStringLiteral("中译英")},
        {PracticeMode::order, QStringLiteral("组句")},
        {PracticeMode::dictation, QStringLiteral("听写")},
    };
    return labels;
}

std::optional<QString> courseModeLabel(PracticeMode mode)
{
    for (const auto& [key, label] : courseModeLabels()) {
        if (key == mode)
            return label;
    }
    return std::nullopt;
}

std::optional<QString> courseModeLabel(QStringView wireMode)
{
    const std::optional<PracticeMode> mode = practiceModeFromWire(wireMode);
    return mode ? courseModeLabel(*mode) : std::nullopt;
}
