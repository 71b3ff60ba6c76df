/*
 * Turns the commerce answer into orders with display text. fetch() awaits the owner's request and
 * hands the document to fromJson(), which throws if it is not a map but skips single orders that
 * are not objects.
 */
#include "core/online/learning_commerce.h"

#include "core/online/owned_learning_state.h"

#include "core/online/learning_json.h"

#include <cmath>

QString LearningOrder::amountText() const
{
    // The sign is taken off first, because -50 / 100 is 0 and would lose the minus: -50 gives
    // "¥-0.50" and 1990 gives "¥19.90".
    const qint64 cents = amountCents < 0 ? -amountCents : amountCents;
    return QStringLiteral("¥%1%2.%3")
        .arg(amountCents < 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString LearningOrder::statusLabel() const
{
    if (status == QLatin1String("paid"))
        return QStringLiteral("已付款");
    if (status == QLatin1String("pending"))
        return QStringLiteral("等待付款");
    if (status == QLatin1String("creating"))
        return QStringLiteral("正在创建");
    if (status == QLatin1String("failed"))
        return QStringLiteral("创建失败");
    // A status without a label is shown as received.
    return status;
}

LearningCommerce LearningCommerce::fromJson(const json::Value& answer)
{
    learning_json::requireMap(answer);
    LearningCommerce c;
    c.membershipExpiresAt = learning_json::optionalText(answer, "membership_expires_at");
    const json::Value* channels = learning_json::list(answer, "channels");
    c.purchasingOpen = channels && !channels->Empty();
    if (const json::Value* orders = learning_json::list(answer, "orders")) {
        for (const auto& o : orders->GetArray()) {
            if (!o.IsObject())
                continue;
            LearningOrder order;
            order.title = learning_json::text(o, "title");
            // A missing or non-finite amount leaves the order at 0 cents; the finite check comes
            // first because llround gives no usable value for infinity or NaN.
            if (const auto d = json::number(json::member(o, "amount_cents")); d && std::isfinite(*d))
                order.amountCents = qint64(std::llround(*d));
            order.status = learning_json::text(o, "status");
            order.courseId = json::integer(json::member(o, "course_id"));
            c.orders.append(order);
        }
    }
    return c;
}

QCoro::Task<LearningCommerce> learning_commerce::fetch(OwnedLearningState& owner)
{
    auto asking = owner.ownedRequest(LearningCommerce::path);
    const json::Document answer = co_await std::move(asking);
    co_return LearningCommerce::fromJson(answer);
}
