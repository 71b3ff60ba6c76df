/*
 * Wraps a derived page's fetch in the shared load steps, so the page supplies only the reading and
 * a closure that writes the result.
 */
#include "core/online/owned_page_state.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"

#include <QPointer>

OwnedPageState::OwnedPageState(QObject* parent) : QObject(parent) {}

OwnedPageState::~OwnedPageState()
{
    dispose();
}

void OwnedPageState::loadAccount()
{
    startTask(this, load());
}

QCoro::Task<void> OwnedPageState::runLoad(Fetch fetch)
{
    QPointer<OwnedPageState> self(this);
    const int generationAtStart = generation();
    const int serial = ++m_loadSerial;
    const Applies applies = [self, generationAtStart, serial] {
        return self && self->current(generationAtStart) && self->m_loadSerial == serial;
    };
    m_loading = true;
    m_error.reset();
    notify();
    Apply apply;
    std::exception_ptr failure;
    try {
        QCoro::Task<Apply> fetching = fetch(applies);
        apply = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // With two refreshes in a row, serials 1 and 2, the first stops here whether it succeeded or
    // failed, and the second ends the busy state.
    if (!applies())
        co_return;
    if (failure)
        m_error = loadErrorText(failure);
    else if (apply)
        apply();
    m_loading = false;
    notify();
}

QString OwnedPageState::loadErrorText(const std::exception_ptr& failure) const
{
    return errorMessage(failure);
}
