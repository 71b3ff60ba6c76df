/*
 * Drives the review page: plans and due words are loaded together, and a successful answer or plan
 * change ends in another `load`, so the lists shown come from the service. Each coroutine holds a
 * QPointer to the state and looks at it after a wait, because the page may be destroyed meanwhile.
 * `changed` asks for a redraw, while `notice` carries a message about one action.
 */
#include "core/online/review_state.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"

#include <QPointer>

ReviewState::ReviewState(ApiClient& api, QObject* parent) : QObject(parent), m_api(api) {}

void ReviewState::start()
{
    if (m_started)
        return;
    m_started = true;
    startTask(this, load());
}

void ReviewState::setExercise(const QString& exercise)
{
    m_exercise = exercise;
}

QCoro::Task<void> ReviewState::load()
{
    QPointer<ReviewState> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    std::exception_ptr failure;
    std::optional<review_api::Listing> listing;
    try {
        auto loading = review_api::load(m_api);
        listing = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed load keeps the lists already shown and sets only the error.
    if (listing) {
        m_plans = std::move(listing->plans);
        m_due = std::move(listing->due);
    }
    if (failure)
        m_error = errorMessage(failure);
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> ReviewState::answer(qint64 itemId, bool known)
{
    // One answer at a time for the whole page, not per word. The lock holds through the reload, so
    // the old list cannot be answered again meanwhile.
    if (m_answeringId)
        co_return;
    QPointer<ReviewState> self(this);
    m_answeringId = itemId;
    Q_EMIT changed();
    QByteArray body = review_api::answerBody(m_exercise, known);
    // The key is made from the body, so it has to be taken before the body is moved into the
    // request.
    const QString key = m_answerKeys.keyFor(itemId, body);
    std::exception_ptr failure;
    double progress = 0;
    try {
        auto sending = review_api::sendAnswer(m_api, itemId, std::move(body), key);
        progress = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // After a failure the list is not reloaded, so the word stays, and pressing the same answer
    // again reuses the key unless the service refused with a 4xx.
    m_answerKeys.settle(failure);
    if (failure) {
        Q_EMIT notice(errorMessage(failure));
    } else {
        // A progress of 4.0 reads "回答正确，进度 4".
        Q_EMIT notice(known ? QStringLiteral("回答正确，进度 ") + review_api::numberText(progress) : QStringLiteral("已加入待重学队列"));
        auto reloading = load();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    m_answeringId.reset();
    Q_EMIT changed();
}

QCoro::Task<void> ReviewState::createStandardPlan()
{
    // One press, one plan: the button stays disabled until the request and its reload end.
    if (m_creatingPlan)
        co_return;
    QPointer<ReviewState> self(this);
    m_creatingPlan = true;
    Q_EMIT changed();
    bool created = false;
    try {
        auto sending = review_api::createStandardPlan(m_api);
        co_await std::move(sending);
        created = true;
    } catch (const std::exception& e) {
        if (self)
            Q_EMIT notice(errorMessage(e));
    }
    if (!self)
        co_return;
    if (created) {
        Q_EMIT notice(QStringLiteral("标准复习计划已创建并启用"));
        auto reloading = load();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    m_creatingPlan = false;
    Q_EMIT changed();
}

QCoro::Task<void> ReviewState::activatePlan(qint64 planId)
{
    QPointer<ReviewState> self(this);
    try {
        auto sending = review_api::activatePlan(m_api, planId);
        co_await std::move(sending);
    } catch (const std::exception& e) {
        if (self)
            Q_EMIT notice(errorMessage(e));
        co_return;
    }
    if (!self)
        co_return;
    auto reloading = load();
    co_await std::move(reloading);
    // Shown even if the reload failed, since `load` keeps a request failure in `m_error` instead
    // of throwing it.
    if (self)
        Q_EMIT notice(QStringLiteral("复习计划已启用"));
}
