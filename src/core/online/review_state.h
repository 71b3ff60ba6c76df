#pragma once

// The review page's state: the account's review plans, the words due now, the exercise the
// answers are given in, one answer at a time (its key kept until a definite result), the
// standard plan's creation and a plan's activation. The service schedules; this lists, answers
// and reloads.

#include "core/online/review_requests.h"

#include <QObject>

#include <optional>

class ApiClient;

class ReviewState : public QObject {
    Q_OBJECT
public:
    // The client outlives the state.
    explicit ReviewState(ApiClient& api, QObject* parent = nullptr);

    const QList<ReviewPlanSummary>& plans() const { return m_plans; }
    const QList<DueReviewWord>& due() const { return m_due; }
    const QString& exercise() const { return m_exercise; }
    bool loading() const { return m_loading; }
    const std::optional<qint64>& answeringId() const { return m_answeringId; }
    bool creatingPlan() const { return m_creatingPlan; }
    // The last load's failure; empty when there is none.
    const QString& error() const { return m_error; }

    // The first showing loads; later ones do not.
    void start();
    void setExercise(const QString& exercise);
    QCoro::Task<void> load();
    QCoro::Task<void> answer(qint64 itemId, bool known);
    QCoro::Task<void> createStandardPlan();
    QCoro::Task<void> activatePlan(qint64 planId);

Q_SIGNALS:
    void changed();
    // A short line for the learner (an answer's result, a failure of an action).
    void notice(const QString& text);

private:
    ApiClient& m_api;
    ReviewAnswerKeys m_answerKeys;
    QList<ReviewPlanSummary> m_plans;
    QList<DueReviewWord> m_due;
    QString m_exercise = review_api::exerciseKinds().first().value;
    bool m_loading = true;
    bool m_started = false;
    std::optional<qint64> m_answeringId;
    bool m_creatingPlan = false;
    QString m_error;
};
