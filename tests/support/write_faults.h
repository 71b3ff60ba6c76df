#pragma once

#include "core/base/atomic_file.h"

#include <memory>
#include <mutex>

namespace test_support {

// A switchable fault for the atomic writes of the stores it is handed to (injector()). The
// stores write on worker threads, so the rule is read under a lock.
class WriteFaults {
public:
    // The seam to hand to a store; it follows later calls of set().
    atomic_file::FaultInjector injector() const
    {
        return [state = m_state](atomic_file::Step step) {
            // Called under the lock, so a rule may keep state of its own.
            const std::lock_guard lock(state->mutex);
            return state->rule && state->rule(step);
        };
    }
    // Writes fail at every step for which `rule` answers true; an empty rule lets them succeed.
    void set(atomic_file::FaultInjector rule)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->rule = std::move(rule);
    }
    void clear() { set({}); }

private:
    struct State {
        std::mutex mutex;
        atomic_file::FaultInjector rule;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace test_support
