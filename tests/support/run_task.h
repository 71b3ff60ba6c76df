#pragma once

// Runs a coroutine to its end inside a test, spinning the event loop, and returns its value or
// rethrows its exception. QCoro::waitFor hangs when the task throws; this does not.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace test_support {

// Sanitized builds run several times slower than the plain test build: every wait below is
// stretched by this factor there, so a deadline still tells a hang from a slow run.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kWaitScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kWaitScale = 4;
#else
inline constexpr int kWaitScale = 1;
#endif
#else
inline constexpr int kWaitScale = 1;
#endif

class TaskTimeout : public std::runtime_error {
public:
    TaskTimeout() : std::runtime_error("the task did not finish within the watchdog time") {}
};

namespace detail {
template <typename T>
struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <>
struct Slot<void> {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, Slot<T>* slot)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            slot->value.emplace(co_await std::move(task));
    } catch (...) {
        slot->error = std::current_exception();
    }
    slot->done = true;
}
} // namespace detail

// Spins the event loop until `done()` is true or the deadline (times kWaitScale) passes. Returns
// done().
template <typename Pred>
bool spinUntil(Pred done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(qint64(timeoutMs) * kWaitScale);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 15000)
{
    detail::Slot<T> slot;
    auto driver = detail::drive(std::move(task), &slot);
    if (!spinUntil([&] { return slot.done; }, timeoutMs))
        throw TaskTimeout();
    if (slot.error)
        std::rethrow_exception(slot.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*slot.value);
}

// Runs the task and returns the exception it failed with, or nullptr when it succeeded.
template <typename T>
std::exception_ptr runTaskError(QCoro::Task<T> task, int timeoutMs = 15000)
{
    try {
        runTask(std::move(task), timeoutMs);
    } catch (const TaskTimeout&) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The message of the exception `E` that the task failed with; fails the test otherwise.
template <typename E, typename T>
QString expectFailure(QCoro::Task<T> task, int timeoutMs = 15000)
{
    auto error = runTaskError(std::move(task), timeoutMs);
    if (!error)
        throw std::runtime_error("expected the task to fail, but it succeeded");
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        if constexpr (requires { e.message(); })
            return e.message();
        else
            return QString::fromUtf8(e.what());
    }
}

} // namespace test_support
