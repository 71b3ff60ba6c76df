#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>

#include <functional>
#include <optional>

class QObject;

// "Load once, share the result": the first call starts the load, every later call gets the same
// future, and a reload starts a new one. The future finishes when its load ends, whatever the
// outcome; a load keeps its outcome in its owner's fields and never fails its waiters.
class SharedLoad {
public:
    // The load asked for last; starts `load` on behalf of `owner` when none was asked yet or
    // `reload` is set.
    QFuture<void> get(QObject* owner, const std::function<QCoro::Task<void>()>& load, bool reload);

    // The last load asked for; empty before the first.
    const std::optional<QFuture<void>>& future() const { return m_future; }

private:
    std::optional<QFuture<void>> m_future;
};
