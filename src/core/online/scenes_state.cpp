/*
 * Holds what the scenes page shows and runs its requests, one action at a time. load() fetches the
 * lists and swaps them in together; create(), resume(), submit() and suggest() pass their request
 * to runAction(), which owns the busy flag, the action's error and the final notify(). Each action
 * rechecks the object, the generation and the scene serial after a wait, so a late answer does not
 * land in another scene. The version counters tell which part changed. A turn whose sending failed
 * stays in m_pendingTurn and goes out unchanged on the next submit().
 */
#include "core/online/scenes_state.h"

#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

#include <QPointer>

#include <algorithm>

namespace {

// Starts with the full stop that closes the error message it is appended to.
const QString retryNote = QStringLiteral("。未完成的轮次会使用原内容重试。");

} // namespace

void ScenesState::replaceInput(const QString& text)
{
    m_input = text;
    ++m_inputVersion;
}

// Leaves the version alone, so an observer can tell typing from a replacement and need not write
// the text back into the field.
void ScenesState::typeInput(const QString& text)
{
    m_input = text;
}

void ScenesState::chooseSuggestion(const QString& text)
{
    // A waiting turn is resent with its own text, not m_input, so a suggestion placed in the input
    // now would not be what submit() sends.
    if (m_busy || m_pendingTurn)
        return;
    replaceInput(text);
    notify();
}

void ScenesState::resetAccount()
{
    m_conversations.clear();
    m_scene.reset();
    m_conversation.reset();
    m_pendingTurn.reset();
    m_feedback.reset();
    m_feedbackSubmissionId.reset();
    m_feedbackRevision.reset();
    m_error.reset();
    m_actionError.reset();
    replaceInput(QString());
    m_aiAvailable = false;
    // runAction() returns without clearing the flag once its generation has passed, so it is
    // cleared here.
    m_busy = false;
    m_loading = false;
    // Makes sceneCurrent() false for actions begun before the reset. The public m_scenes are kept.
    ++m_sceneSerial;
    ++m_scenesVersion;
    ++m_areaVersion;
    ++m_conversationsVersion;
}

void ScenesState::start()
{
    if (m_started)
        return;
    // Set for a signed-in account too, although no load starts here then.
    m_started = true;
    if (!accountId())
        startTask(this, load());
}

QCoro::Task<void> ScenesState::load()
{
    ApiClient* client = api();
    if (!client)
        co_return;
    m_actionError.reset();
    // Choosing a scene does not touch a load: only a newer load or an account change does.
    Fetch fetch = [this, client, account = accountId()](Applies applies) -> QCoro::Task<Apply> {
        auto asking = scene_practice::fetchPublicScenes(*client);
        QList<SceneRecord> scenes = co_await std::move(asking);
        // Asked again before each further request, as the load may have been overtaken during the
        // wait; the empty Apply carries no changes.
        if (!applies())
            co_return Apply();
        bool available = false;
        QList<SceneSummary> conversations;
        if (account) {
            auto askingCapabilities = scene_practice::fetchAiAvailable(*this);
            available = co_await std::move(askingCapabilities);
            if (!applies())
                co_return Apply();
            auto askingOwn = scene_practice::fetchConversations(*this);
            conversations = co_await std::move(askingOwn);
        }
        // The fetched lists reach the members only here, after every request has succeeded, so a
        // failure part way leaves the earlier ones in place. For a guest this sets no assistant
        // and no conversations.
        co_return [this, scenes, available, conversations] {
            m_scenes = scenes;
            m_aiAvailable = available;
            m_conversations = conversations;
            ++m_scenesVersion;
            ++m_areaVersion;
            ++m_conversationsVersion;
        };
    };
    QCoro::Task<void> loading = runLoad(std::move(fetch));
    co_await std::move(loading);
}

void ScenesState::select(const SceneRecord& scene)
{
    if (m_busy)
        return;
    ++m_sceneSerial;
    m_scene = scene;
    m_conversation.reset();
    m_pendingTurn.reset();
    replaceInput(QString());
    m_error.reset();
    m_actionError.reset();
    m_feedback.reset();
    m_feedbackSubmissionId.reset();
    m_feedbackRevision.reset();
    ++m_scenesVersion;
    ++m_areaVersion;
    notify();
}

QCoro::Task<void> ScenesState::runAction(std::function<QCoro::Task<void>(int sceneSerial)> action)
{
    if (m_busy)
        co_return;
    QPointer<ScenesState> self(this);
    const int g = generation();
    const int scene = m_sceneSerial;
    // Set before the first wait, so a second action started meanwhile returns at the check above.
    m_busy = true;
    m_error.reset();
    m_actionError.reset();
    notify();
    std::exception_ptr failure;
    try {
        // The action's captures live in the std::function, not in the coroutine it returns. Taking
        // it by value keeps them in this frame until the wait is over; a reference to a caller's
        // temporary could dangle.
        auto running = action(scene);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // No member may be touched before this check: during the wait the object may have been
    // destroyed or its generation may have moved on.
    if (!self || !current(g))
        co_return;
    if (failure)
        m_actionError = errorMessage(failure) + retryNote;
    m_busy = false;
    ++m_areaVersion;
    notify();
}

QCoro::Task<void> ScenesState::create()
{
    if (!m_scene || !m_aiAvailable || !accountId())
        co_return;
    const QString key = m_scene->key;
    QPointer<ScenesState> self(this);
    const int g = generation();
    std::function<QCoro::Task<void>(int)> action = [self, g, key](int scene) -> QCoro::Task<void> {
        auto creating = scene_practice::createConversation(*self, key);
        SceneConversation conversation = co_await std::move(creating);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversation = std::move(conversation);
        ++self->m_areaVersion;
        // The new conversation is already stored, so it stays open even if this listing fails and
        // the error is shown.
        auto listing = scene_practice::fetchConversations(*self);
        QList<SceneSummary> own = co_await std::move(listing);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversations = std::move(own);
        ++self->m_conversationsVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}

QCoro::Task<void> ScenesState::resume(SceneSummary summary)
{
    if (m_busy)
        co_return;
    const auto found = std::find_if(m_scenes.cbegin(), m_scenes.cend(), [&](const SceneRecord& s) { return s.key == summary.sceneKey; });
    if (found == m_scenes.cend())
        co_return;
    // Comes before runAction(), which records the serial that select() advances and sets the busy
    // flag that would make select() return.
    select(*found);
    QPointer<ScenesState> self(this);
    const int g = generation();
    const QString id = summary.id;
    std::function<QCoro::Task<void>(int)> action = [self, g, id](int scene) -> QCoro::Task<void> {
        auto reading = scene_practice::fetchConversation(*self, id);
        SceneConversation conversation = co_await std::move(reading);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversation = std::move(conversation);
        if (const auto unfinished = self->m_conversation->unfinishedTurn()) {
            self->replaceInput(unfinished->text);
            // The next submit() then resends this turn under its original id instead of making a
            // new one.
            self->m_pendingTurn = unfinished;
        }
        ++self->m_areaVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}

QCoro::Task<void> ScenesState::submit()
{
    const QString text = text::trim(m_input);
    if (m_busy || !m_conversation || text.isEmpty() || !m_aiAvailable)
        co_return;
    // Stored before sending so that it survives a failure: if sending at revision 3 fails, the
    // next submit() repeats the same id, revision 3 and text, even if the input was edited
    // meanwhile.
    if (!m_pendingTurn)
        m_pendingTurn = ScenePendingTurn{newRequestId(), m_conversation->revision, text};
    const ScenePendingTurn turn = *m_pendingTurn;
    const QString session = m_conversation->sessionId;
    QPointer<ScenesState> self(this);
    const int g = generation();
    std::function<QCoro::Task<void>(int)> action = [self, g, turn, session](int scene) -> QCoro::Task<void> {
        auto sending = scene_practice::sendTurn(*self, session, turn);
        SceneConversation conversation = co_await std::move(sending);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversation = std::move(conversation);
        self->m_pendingTurn.reset();
        self->replaceInput(QString());
        self->m_feedback.reset();
        self->m_feedbackSubmissionId.reset();
        self->m_feedbackRevision.reset();
        ++self->m_areaVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}

QCoro::Task<void> ScenesState::suggest()
{
    if (m_busy || !m_conversation || !m_aiAvailable)
        co_return;
    const qint64 revision = m_conversation->revision;
    // Requests at one revision share an id: two at revision 4 send the same one, and revision 5
    // gets a new one. The id and the revision are set and reset together, so the dereference below
    // has a value.
    if (m_feedbackRevision != revision) {
        m_feedbackRevision = revision;
        m_feedbackSubmissionId = newRequestId();
    }
    const QString submissionId = *m_feedbackSubmissionId;
    const QString session = m_conversation->sessionId;
    QPointer<ScenesState> self(this);
    const int g = generation();
    std::function<QCoro::Task<void>(int)> action = [self, g, revision, submissionId, session](int scene) -> QCoro::Task<void> {
        auto asking = scene_practice::fetchFeedback(*self, session, revision, submissionId);
        QString feedback = co_await std::move(asking);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_feedback = std::move(feedback);
        ++self->m_areaVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}
