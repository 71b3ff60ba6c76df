#pragma once

// The learning engine without its page: a fake host in the page's place, over a real media
// store in a temporary directory, a fake player and a clock the test moves by hand.

#include "core/appearance/appearance_settings.h"
#include "support/fake_learning_host.h"
#include "support/learning_setup.h"

#include <QtTest>

namespace learning_test {

using test_support::FakeLearningHost;

class EngineFixture : public LearningSetup {
public:
    using LearningSetup::LearningSetup;

    ~EngineFixture()
    {
        for (const QPointer<LocalMediaLearningState>& state : std::as_const(m_states))
            if (state)
                close(state);
        // The engines end their last saves before the store and the clock they use go away.
        statesGone();
        m_services.writeFaults.clear();
    }

    // Starts the engine for a seeded item, as the page does when first shown; waits until it is
    // ready unless told not to.
    LocalMediaLearningState* open(const ItemSpec& spec = {}, bool waitReady = true)
    {
        return openItem(item(spec), waitReady);
    }

    LocalMediaLearningState* openItem(const LocalMediaItem& stored, bool waitReady = true)
    {
        return start(seedItem(stored), waitReady);
    }

    // Another screen on the item as the store holds it now, as a second library opens it.
    LocalMediaLearningState* openAgain(bool waitReady = true) { return start(stored(), waitReady); }

    LocalMediaLearningState* start(const LocalMediaItem& it, bool waitReady)
    {
        auto* state = new LocalMediaLearningState(it, store(), LocalMediaLayout::classic,
                                                  [this](LocalMediaLayout l) { layoutsReported << l; },
                                                  engineEnvironment(), host);
        m_states << state;
        // A finished leave closes the screen.
        QObject::connect(state, &LocalMediaLearningState::closeRequested, state, [this, state] { close(state); });
        state->start(appearance);
        if (waitReady && !spinUntil([state] { return state->fields().ready; }, kWaitMs))
            qWarning("the learning engine did not become ready");
        return state;
    }

    // The screen goes away, as the page's destructor does it.
    void close(LocalMediaLearningState* state) { state->detachHost(); }

    FakeLearningHost host;
    // The program's appearance handed to the engine at its start; none by default.
    AppearanceSettings* appearance = nullptr;
    QList<LocalMediaLayout> layoutsReported;
};

} // namespace learning_test
