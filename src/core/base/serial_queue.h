#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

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
        // The operation keeps the queue's state alive: an owner destroyed while it still runs
        // must not take the bookkeeping its end touches with it.
        std::shared_ptr<State> state = m_state;
        co_await Turn{state.get()};
        Release release{state};
        co_return co_await operation();
    }

    // Operations queued or running.
    int pending() const { return m_state->pending; }

private:
    struct State {
        bool busy = false;
        int pending = 0;
        std::deque<std::coroutine_handle<>> waiters;

        void release()
        {
            --pending;
            if (waiters.empty()) {
                busy = false;
                return;
            }
            // Hand the turn over from the event loop, not from inside the finishing coroutine.
            auto next = waiters.front();
            waiters.pop_front();
            QTimer::singleShot(0, [next] { next.resume(); });
        }
    };
    struct Turn {
        State* state;
        bool await_ready()
        {
            ++state->pending;
            if (!state->busy) {
                state->busy = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() {}
    };
    struct Release {
        std::shared_ptr<State> state;
        ~Release() { state->release(); }
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
