#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// Cumulative review times from the start of a review round. Whole seconds by construction.
using LocalReviewIntervals = QList<std::chrono::seconds>;

// A named list of review intervals. Every instance is valid: the constructor refuses a bad one
// with a FormatError carrying the text shown to the learner.
class LocalReviewPlan {
public:
    static constexpr std::chrono::seconds minInterval{60};
    static constexpr std::chrono::seconds maxInterval{3650LL * 86400};
    static constexpr int maxIntervals = 64;
    static constexpr int maxNameLength = 80;

    static inline const QString builtInId = QStringLiteral("legacy-default");

    LocalReviewPlan(QString id, QString name, LocalReviewIntervals intervals,
                    std::optional<qint64> sourceAccountId = std::nullopt,
                    std::optional<qint64> sourcePlanId = std::nullopt);

    // The plan every device has; it is never stored and can be neither edited nor removed.
    static const LocalReviewPlan& legacyDefault();

    // One plan object of the plans file.
    static LocalReviewPlan fromJson(const json::Value& value);
    void writeJson(json::Writer& writer) const;
    QByteArray toJson() const;

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const LocalReviewIntervals& intervals() const { return m_intervals; }
    std::optional<qint64> sourceAccountId() const { return m_sourceAccountId; }
    std::optional<qint64> sourcePlanId() const { return m_sourcePlanId; }
    bool isBuiltIn() const { return m_id == builtInId; }

    bool operator==(const LocalReviewPlan&) const = default;

private:
    void validate() const;

    QString m_id;
    QString m_name;
    LocalReviewIntervals m_intervals;
    std::optional<qint64> m_sourceAccountId;
    std::optional<qint64> m_sourcePlanId;
};

// The device's own plans and which plan is active: exactly what the plans file holds.
class LocalReviewConfiguration {
public:
    static constexpr int maxPlans = 100;

    LocalReviewConfiguration(QString activeId, QList<LocalReviewPlan> plans);

    // No file yet: the built-in plan is active and there are no plans of the learner's own.
    static const LocalReviewConfiguration& defaults();

    // The whole file content. Strict: any fault rejects all of it.
    static LocalReviewConfiguration fromJson(const json::Value& value);
    QByteArray toJson() const;

    const QString& activeId() const { return m_activeId; }
    const QList<LocalReviewPlan>& plans() const { return m_plans; }

    bool operator==(const LocalReviewConfiguration&) const = default;

private:
    QString m_activeId;
    QList<LocalReviewPlan> m_plans;
};

// The editor's interval text: pieces such as "5m", "12 h" or "1天" separated by commas,
// semicolons (half or full width) or line breaks.
LocalReviewIntervals parseLocalReviewIntervals(const QString& text);

// The shortest exact text of one interval: "90s", "90m", "2h", "360d".
QString localReviewIntervalText(std::chrono::seconds interval);
