#pragma once

// The coroutine rule (GCC 12): a lambda or a std::function made inside a `co_await` expression is
// destroyed once more than it was made when the awaited task throws. So name it in a local
// first and move it into the call; a default argument that makes one counts as made there too.
// Plain values made inside the expression, and plain default arguments, are destroyed correctly.
// tests/core/base/tst_task.cpp shows the fault; retire the rule when that test passes with
// VELDMARK_SHOW_COROUTINE_FAULT on a newer compiler.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace task_detail {

void reportEscaped(const char* owner, const std::exception_ptr& error);

template <typename T>
QCoro::Task<void> runFor(QPointer<QObject> context, const char* owner, QCoro::Task<T> task)
{
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (error && context)
        reportEscaped(owner, error);
}

// What a signal's emission carries: its one argument, or a tuple of them.
template <typename Signal>
struct SignalArgs;
template <typename C, typename A>
struct SignalArgs<void (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};
template <typename C, typename... A>
struct SignalArgs<void (C::*)(A...)> {
    using type = std::tuple<std::remove_cvref_t<A>...>;
};

template <typename R>
struct SignalWait {
    std::function<bool(const R&)> accept;
    std::optional<R> result;
    bool done = false;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection fired;
    QMetaObject::Connection died;

    void settle(std::optional<R> value)
    {
        if (done)
            return;
        done = true;
        result = std::move(value);
        QObject::disconnect(fired);
        QObject::disconnect(died);
        if (!waiter)
            return;
        // Resumed from the event loop, never inside the emission: the sender may be half destroyed.
        std::coroutine_handle<> h = waiter;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [h] { h.resume(); }, Qt::QueuedConnection);
        else
            h.resume();
    }

    // A plain pointer: the awaiting coroutine keeps the wait alive.
    struct Awaiter {
        SignalWait* wait;
        bool await_ready() const noexcept { return wait->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { wait->waiter = h; }
        void await_resume() const noexcept {}
    };
};

} // namespace task_detail

template <typename Signal>
using SignalArgs = typename task_detail::SignalArgs<Signal>::type;

// Completes with the arguments of the next emission of `signal` by `sender` that `accept` takes,
// or with std::nullopt once `sender` is destroyed first (or is already gone). Unlike qCoro(sender,
// signal), which never resumes when the sender dies, a window closed under a dialog or a page
// leaves its waiter free to move on. Listens from the call on; resumes from the event loop.
template <typename T, typename Signal, typename R = SignalArgs<Signal>>
QCoro::Task<std::optional<R>> signalOrDestroyed(T* sender, Signal signal,
                                                std::type_identity_t<std::function<bool(const R&)>> accept)
{
    auto wait = std::make_shared<task_detail::SignalWait<R>>();
    wait->accept = std::move(accept);
    if (!sender) {
        wait->done = true;
    } else {
        wait->fired = QObject::connect(sender, signal, sender, [wait](const auto&... args) {
            R value(args...);
            if (wait->accept(value))
                wait->settle(std::move(value));
        });
        wait->died = QObject::connect(sender, &QObject::destroyed, [wait] { wait->settle(std::nullopt); });
    }
    typename task_detail::SignalWait<R>::Awaiter awaiter{wait.get()};
    co_await awaiter;
    co_return std::move(wait->result);
}

// The same for any emission.
template <typename T, typename Signal, typename R = SignalArgs<Signal>>
QCoro::Task<std::optional<R>> signalOrDestroyed(T* sender, Signal signal)
{
    return signalOrDestroyed<T, Signal, R>(sender, signal, [](const R&) { return true; });
}

// Starts work that nobody awaits, on behalf of `context` (not null).
//
// QCoro cannot stop a started coroutine: the task always runs to its end, so a body that
// touches its object after an await still guards it (a QPointer to itself). When the task ends,
// startTask looks at `context` only through a QPointer and never touches the object itself:
//  - the context is alive and the task failed: the exception is reported with qWarning (the
//    context's class and the exception's message) and goes no further;
//  - the context is gone: the task's outcome, value or exception, is dropped without a word.
//    Work left over from a closed window or page fails as its parts are torn down; that is not
//    a fault.
// Actions the learner starts still catch and show their own failures; the warning is for the
// failures nobody planned for, which would otherwise be lost.
template <typename T>
void startTask(QObject* context, QCoro::Task<T> task)
{
    Q_ASSERT(context);
    const char* owner = context->metaObject()->className();
    task_detail::runFor<T>(QPointer<QObject>(context), owner, std::move(task));
}
