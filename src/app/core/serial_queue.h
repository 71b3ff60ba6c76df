#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <functional>

// Runs a store's operations one at a time, in call order. A failed operation fails only its own
// caller; the next one starts all the same. Lives on the user-interface thread.
class SerialQueue {
public:
    SerialQueue() = default;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation)
    {
        co_await Turn{this};
        Release release{this};
        co_return co_await operation();
    }

    // Operations queued or running.
    int pending() const { return m_pending; }

private:
    struct Turn {
        SerialQueue* queue;
        bool await_ready()
        {
            ++queue->m_pending;
            if (!queue->m_busy) {
                queue->m_busy = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) { queue->m_waiters.push_back(h); }
        void await_resume() {}
    };
    struct Release {
        SerialQueue* queue;
        ~Release() { queue->release(); }
    };

    void release()
    {
        --m_pending;
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        // Hand the turn over from the event loop, not from inside the finishing coroutine.
        auto next = m_waiters.front();
        m_waiters.pop_front();
        QTimer::singleShot(0, [next] { next.resume(); });
    }

    bool m_busy = false;
    int m_pending = 0;
    std::deque<std::coroutine_handle<>> m_waiters;
};
