#pragma once

// The account's word review on the learning service: its plans, the words due now and the
// answers. The service schedules; the client only lists and answers.

#include "core/base/json.h"
#include "core/courses/retryable_submission.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

struct ReviewPlanSummary {
    qint64 id = 0;
    QString name;
    bool active = false;        // only the literal true counts
    int stageCount = 0;         // length of "intervals", 0 when missing
};

struct DueReviewWord {
    qint64 itemId = 0;
    QString word;
    QString reason;             // "due_reason" as sent
    double progress = 0;        // "review_progress", 0 when missing
};

class ApiClient;

struct ReviewExerciseKind {
    QString value;
    QString label;
};

namespace review_api {

QString plansPath();                      // the first page of the plans listing
QString duePath();
QString answerPath(qint64 itemId);
QString createPlanPath();
QString activatePath(qint64 planId);

QList<ReviewPlanSummary> readPlans(const json::Value& answer);
QList<DueReviewWord> readDue(const json::Value& answer);

struct Listing {
    QList<ReviewPlanSummary> plans;
    QList<DueReviewWord> due;
};
// The plans and the due words, both requests at once. Fails with the first failure of the two
// requests, else with the first list that cannot be read.
QCoro::Task<Listing> load(ApiClient& api);

// The five kinds in menu order; the first is where a page starts.
const QList<ReviewExerciseKind>& exerciseKinds();
QString dueReasonText(const QString& reason);

QByteArray answerBody(const QString& exercise, bool correct);
// "标准复习计划", plan type 1 and the twelve stages of the built-in local plan.
QByteArray standardPlanBody();

// POST one answer with its "Idempotency-Key"; the word's review progress after it (0 when the
// service tells none).
QCoro::Task<double> sendAnswer(ApiClient& api, qint64 itemId, QByteArray body, QString key);
// POST the standard plan.
QCoro::Task<void> createStandardPlan(ApiClient& api);
// POST the activation of a plan.
QCoro::Task<void> activatePlan(ApiClient& api, qint64 planId);

// A progress number as the learner reads it: 3 for 3.0, else the number as it came.
QString numberText(double value);

} // namespace review_api

// The "Idempotency-Key" of review answers. The same answer to the same item (same exercise)
// keeps its key until the service has given a definite result; any other answer gets a new key.
// After a time-out, a lost connection or a 5xx the outcome is unknown: the service may already
// have counted the answer, so the retry carries the same key and is counted once at most. That
// is what the header means to a server; a new key there would count the answer twice.
class ReviewAnswerKeys {
public:
    QString keyFor(qint64 itemId, const QByteArray& body);
    // Success, or a refusal the service answered with (4xx): the next press is a new answer. A
    // lost reply, a time-out or a server error keeps the key for the retry.
    void settle(const std::exception_ptr& failure);

private:
    RetryableSubmission m_submission;
};
