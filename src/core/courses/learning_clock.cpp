/*
 * Reports study time on a lesson as heartbeat requests. A timer triggers counting pulses, while
 * configure and resume send a start pulse whose new body counts zero seconds. One pulse is under
 * way at a time, and its body stays in m_payload until it is delivered or the target changes.
 * m_generation rises with each new target and on dispose, so a pulse that was waiting meanwhile
 * leaves the new state's payload alone.
 */
#include "core/courses/learning_clock.h"

#include "core/base/json.h"
#include "core/base/task.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 kIdleSeconds = 60;     // no input for this long and nothing plays: idle
constexpr qint64 kLongestGap = 45;      // a longer gap since the last heartbeat counts nothing
constexpr qint64 kMostSeconds = 30;     // the most one heartbeat counts

} // namespace

LearningStudyClock::LearningStudyClock(ApiClient& client, Hooks hooks, QObject* parent)
    : QObject(parent), m_client(client), m_hooks(std::move(hooks)), m_timer(new QTimer(this))
{
    m_lastActive = nowMs();
    m_lastPulse = m_lastActive;
    // A coarse timer may fire a little early, and an early tick would count 19 seconds.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(m_hooks.periodMs);
    connect(m_timer, &QTimer::timeout, this, [this] { startPulse(false); });
    m_timer->start();
}

LearningStudyClock::~LearningStudyClock() = default;

qint64 LearningStudyClock::nowMs() const
{
    return (m_hooks.now ? m_hooks.now() : QDateTime::currentDateTime()).toMSecsSinceEpoch();
}

void LearningStudyClock::startPulse(bool start)
{
    startTask(this, pulse(start));
}

void LearningStudyClock::configure(std::optional<LearningClockTarget> target)
{
    // An unchanged target returns early, so repeated calls neither restart the span nor drop a
    // body still to be sent.
    if (m_disposed || target == m_target)
        return;
    m_target = target;
    ++m_generation;
    m_payload.reset();
    activate();
    m_lastPulse = nowMs();
    if (m_target)
        startPulse(true);
}

void LearningStudyClock::activate()
{
    m_lastActive = nowMs();
}

void LearningStudyClock::resume()
{
    // Moves the span's start to now, so the time away is not counted. A body left from before
    // still goes out unchanged.
    m_lastPulse = nowMs();
    activate();
    startPulse(true);
}

void LearningStudyClock::dispose()
{
    m_disposed = true;
    ++m_generation;
    m_timer->stop();
    m_target.reset();
    m_payload.reset();
}

QCoro::Task<void> LearningStudyClock::pulse(bool start)
{
    // Without an isActive hook nothing is sent; a missing isPlaying hook below merely counts as
    // not playing.
    if (m_disposed || !m_target || m_sending || !(m_hooks.isActive && m_hooks.isActive()))
        co_return;
    const qint64 now = nowMs();
    if (!start) {
        const bool playing = m_hooks.isPlaying && m_hooks.isPlaying();
        if (!playing && (now - m_lastActive) / 1000 >= kIdleSeconds) {
            // Idle time is never counted: the next span starts here.
            m_lastPulse = now;
            co_return;
        }
    }
    const int generation = m_generation;
    // A body left by a failed pulse is reused with its submission_id and seconds, so the repeat is
    // the same submission.
    if (!m_payload) {
        qint64 seconds = 0;
        if (!start) {
            const qint64 gap = (now - m_lastPulse) / 1000;
            // A gap of 20 counts 20, 40 counts 30 and 50 counts 0. A clock set back gives a
            // negative gap, which also counts 0.
            seconds = gap <= kLongestGap ? std::clamp<qint64>(gap, 0, kMostSeconds) : 0;
        }
        json::Writer body;
        body.beginObject()
            .field("submission_id", newRequestId())
            .field("course_id", m_target->courseId)
            .field("lesson_id", m_target->lessonId)
            .field("seconds", seconds)
            .endObject();
        m_payload = body.bytes();
    }
    m_lastPulse = now;
    m_sending = true;

    // The clock may be deleted during either wait, so `self` is checked before members are touched
    // again.
    QPointer<LearningStudyClock> self(this);
    try {
        // The clock sends its own bearer token and never starts a token refresh.
        QCoro::Task<std::optional<QString>> reading = m_client.tokens().readAccessToken();
        const std::optional<QString> token = co_await std::move(reading);
        if (!self)
            co_return;
        // The generation check must precede the use of *m_payload: configure or dispose may have
        // emptied it during the token wait.
        if (token && !m_disposed && generation == m_generation) {
            ApiRequestOptions options;
            options.method = "POST";
            // Copied rather than moved, so the body survives a failed request.
            options.body = *m_payload;
            options.authenticated = false;
            options.retry = false;
            options.extraHeaders = {{QByteArrayLiteral("authorization"), "Bearer " + token->toUtf8()}};
            QCoro::Task<json::Document> sending = m_client.request(QString::fromLatin1(path), std::move(options));
            co_await std::move(sending);
            if (!self)
                co_return;
            if (!m_disposed && generation == m_generation)
                m_payload.reset();
        }
    } catch (...) {
        // Heartbeats fail silently; the body goes out again with the next pulse.
    }
    // Checked again because a request can also fail after the clock is gone, and the catch leads
    // here.
    if (!self)
        co_return;
    // Reached after success, failure or a missing token alike; left set, it would block all later
    // pulses.
    m_sending = false;
    Q_EMIT pulseEnded();
}
