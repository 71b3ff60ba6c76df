#pragma once

// The study heartbeat of the course page: every 20 seconds, while the page is in front and the
// learner is active or something plays, the seconds studied since the previous heartbeat go to
// the learning service. One clock per course page; the page sets the target and reports
// activity and the application's return to the foreground.

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class ApiClient;
class QTimer;

// What a heartbeat counts for. The account only makes a change of account a change of target.
struct LearningClockTarget {
    qint64 courseId = 0;
    qint64 accountId = 0;
    qint64 lessonId = 0;
    bool operator==(const LearningClockTarget&) const = default;
};

class LearningStudyClock : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> isActive;    // may heartbeats be sent now (page in front, resumed)
        std::function<bool()> isPlaying;   // lesson media or sentence audio plays or records
        std::function<QDateTime()> now;    // the device clock; the system clock when empty
        int periodMs = 20000;              // shortened by tests
    };

    static constexpr const char* path = "/api/v1/learning/heartbeat";

    // Starts ticking at once; a tick without a target does nothing. `client` must outlive the clock.
    LearningStudyClock(ApiClient& client, Hooks hooks, QObject* parent = nullptr);
    ~LearningStudyClock() override;

    // A different target (or none) starts a new span with a start pulse; the same one does nothing.
    void configure(std::optional<LearningClockTarget> target);
    // The learner touched the page.
    void activate();
    // The application came back to the foreground: a new span with a start pulse.
    void resume();
    // One heartbeat; a start pulse counts 0 seconds and skips the idle test. Never fails: a body
    // the service did not take is kept and sent again, unchanged, by the next pulse.
    QCoro::Task<void> pulse(bool start);
    QCoro::Task<void> pulse() { return pulse(false); }
    // Stops the clock for good; an answer still on its way changes nothing.
    void dispose();

    const std::optional<LearningClockTarget>& target() const { return m_target; }
    bool isDisposed() const { return m_disposed; }
    // The body not yet accepted by the service, as sent.
    const std::optional<QByteArray>& pendingBody() const { return m_payload; }

Q_SIGNALS:
    // A pulse that got as far as sending has ended (accepted or not).
    void pulseEnded();

private:
    qint64 nowMs() const;
    void startPulse(bool start);

    ApiClient& m_client;
    Hooks m_hooks;
    QTimer* m_timer;
    qint64 m_lastActive = 0;
    qint64 m_lastPulse = 0;
    std::optional<LearningClockTarget> m_target;
    std::optional<QByteArray> m_payload;
    bool m_sending = false;
    bool m_disposed = false;
    int m_generation = 0;
};
