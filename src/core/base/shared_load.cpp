#include "core/base/shared_load.h"

#include "core/base/task.h"

#include <QPromise>

#include <memory>

namespace {

// Drives one load to its end and settles the shared future; nobody awaits this task.
QCoro::Task<void> settle(QCoro::Task<void> load, std::shared_ptr<QPromise<void>> done)
{
    try {
        co_await std::move(load);
    } catch (...) {
        // The waiters learn the outcome from the owner, not from the future.
    }
    done->finish();
}

} // namespace

QFuture<void> SharedLoad::get(QObject* owner, const std::function<QCoro::Task<void>()>& load, bool reload)
{
    if (m_future && !reload)
        return *m_future;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // Set before the load starts: a load that ends at once finds its future in place.
    m_future = done->future();
    startTask(owner, settle(load(), done));
    return *m_future;
}
