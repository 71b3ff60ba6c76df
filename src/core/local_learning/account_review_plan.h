#pragma once

#include "core/local_learning/local_review_plan.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class ApiClient;

// The service's review plans listing: pages of at most 100 plans. With an offset, the page at
// that offset; without one, the first page as the review page asks for it.
QString accountReviewPlansPath(std::optional<int> offset);

// The identifier of a plan just read from the account, before it is saved under its own.
inline const QString accountSnapshotPlanId = QStringLiteral("account-snapshot");

// Pages through the account's review plans, one request after another, until a page holds the
// active plan or is the last one, and turns that plan into a local plan (identifier
// "account-snapshot", source ids set). Empty when the account has no active plan. Writes
// nothing. Fails with FormatError for stages that are not numbered 1 … n, a plan that breaks a
// rule of local plans, or a hundred full pages without an active plan; with TypeError for an
// answer of another shape; and with the client's failures unchanged.
QCoro::Task<std::optional<LocalReviewPlan>> readActiveAccountReviewPlan(ApiClient& api, qint64 userId);
