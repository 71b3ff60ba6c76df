#pragma once

// The account's membership and course orders, read-only.

#include "core/base/json.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

struct LearningOrder {
    QString title;
    qint64 amountCents = 0;
    QString status;
    std::optional<qint64> courseId;

    // "¥19.90"
    QString amountText() const;
    // "已付款", "等待付款" … or the status itself.
    QString statusLabel() const;
    // Only a paid order for a course opens it.
    bool opensCourse() const { return status == QLatin1String("paid") && courseId.has_value(); }
};

struct LearningCommerce {
    std::optional<QString> membershipExpiresAt;
    bool purchasingOpen = false;     // "channels" is not empty
    QList<LearningOrder> orders;

    static inline const QString path = QStringLiteral("/api/v1/learning/commerce");
    // Fails with FormatError when the answer is not a map.
    static LearningCommerce fromJson(const json::Value& answer);
};

class OwnedLearningState;

namespace learning_commerce {
// GET the account's membership and orders.
QCoro::Task<LearningCommerce> fetch(OwnedLearningState& owner);
} // namespace learning_commerce
