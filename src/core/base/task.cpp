/*
 * Logs an exception that escaped a task nobody awaits; rethrowing the stored pointer lets the
 * catch clauses sort it by type.
 */
#include "core/base/task.h"

#include <QDebug>

namespace task_detail {

void reportEscaped(const char* owner, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("Unhandled failure in work started by %s: %s", owner, e.what());
    } catch (...) {
        qWarning("Unhandled failure in work started by %s: an exception of unknown type", owner);
    }
}

} // namespace task_detail
