#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs blocking work (file I/O, JSON of large files, SQLite) on a worker thread and resumes the
// caller on its own thread. An exception thrown by the work reaches the awaiting caller as it is.
namespace worker {

namespace detail {
template <typename R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
};
} // namespace detail

template <typename F, typename R = std::invoke_result_t<F>>
QCoro::Task<R> run(F work)
{
    // The outcome travels behind a pointer: a future hands out copies of its result, and a large
    // result (a whole database snapshot, a big index) should not be copied on the way back.
    auto future = QtConcurrent::run([work = std::move(work)]() mutable {
        auto out = std::make_shared<detail::Outcome<R>>();
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                out->value.emplace(work());
        } catch (...) {
            out->error = std::current_exception();
        }
        return out;
    });
    std::shared_ptr<detail::Outcome<R>> out = co_await future;
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*out->value);
}

} // namespace worker
