#pragma once

// The scenes page's state: the public scenes, whether the account has the assistant, its
// conversations, the chosen scene with its conversation, the learner's expression in progress
// (a turn not yet accepted is resent unchanged), the suggestion, and one action at a time.

#include "core/online/owned_page_state.h"
#include "core/online/scene_practice.h"

#include <functional>
#include <optional>

class ScenesState : public OwnedPageState {
    Q_OBJECT
public:
    using OwnedPageState::OwnedPageState;

    const QList<SceneRecord>& scenes() const { return m_scenes; }
    const QList<SceneSummary>& conversations() const { return m_conversations; }
    const std::optional<SceneRecord>& scene() const { return m_scene; }
    const std::optional<SceneConversation>& conversation() const { return m_conversation; }
    const std::optional<ScenePendingTurn>& pendingTurn() const { return m_pendingTurn; }
    const std::optional<QString>& feedback() const { return m_feedback; }
    // The failure of the last conversation action, with the retry note (a load's is `error()`).
    const std::optional<QString>& actionError() const { return m_actionError; }
    bool aiAvailable() const { return m_aiAvailable; }
    bool busy() const { return m_busy; }
    // The learner's expression; `inputVersion` moves on when the state itself replaces it.
    const QString& input() const { return m_input; }
    int inputVersion() const { return m_inputVersion; }
    // Moves on with every scene choice: the card and the results of the previous scene's work.
    int sceneSerial() const { return m_sceneSerial; }
    // Move on whenever the scene list, the chosen scene's area or the conversations change.
    int scenesVersion() const { return m_scenesVersion; }
    int areaVersion() const { return m_areaVersion; }
    int conversationsVersion() const { return m_conversationsVersion; }

    // After the first account check: a guest gets no load from it, so the public scenes load
    // once here.
    void start();
    QCoro::Task<void> load() override;
    void select(const SceneRecord& scene);
    // The learner typed; nothing is drawn again.
    void typeInput(const QString& text);
    // A suggestion chip: it becomes the expression unless a turn waits to be resent.
    void chooseSuggestion(const QString& text);
    QCoro::Task<void> create();
    QCoro::Task<void> resume(SceneSummary summary);
    QCoro::Task<void> submit();
    QCoro::Task<void> suggest();

protected:
    void resetAccount() override;

private:
    // Runs one conversation action with the busy flag and the retry note on failure.
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>(int sceneSerial)> action);
    bool sceneCurrent(int generation, int sceneSerial) const { return current(generation) && sceneSerial == m_sceneSerial; }
    void replaceInput(const QString& text);

    QList<SceneRecord> m_scenes;
    QList<SceneSummary> m_conversations;
    std::optional<SceneRecord> m_scene;
    std::optional<SceneConversation> m_conversation;
    std::optional<ScenePendingTurn> m_pendingTurn;
    std::optional<QString> m_feedback;
    std::optional<QString> m_actionError;
    std::optional<QString> m_feedbackSubmissionId;
    std::optional<qint64> m_feedbackRevision;
    QString m_input;
    int m_inputVersion = 0;
    bool m_aiAvailable = false;
    bool m_busy = false;
    bool m_started = false;
    int m_sceneSerial = 0;
    int m_scenesVersion = 0;
    int m_areaVersion = 0;
    int m_conversationsVersion = 0;
};
