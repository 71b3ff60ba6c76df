#pragma once

// Scene speaking practice: the public scenes for everyone; for a signed-in learner whose account
// has the assistant, written conversations in a scene, turn by turn, with suggestions on the
// learner's expressions. The current line is heard and repeated with the listening card in
// device-voice mode.

#include "core/courses/sentence_listening.h"
#include "core/online/scene_practice.h"
#include "gui/online/owned_learning_page.h"

#include <QPointer>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class SentenceListeningCard;

class ScenesPage : public OwnedLearningPage {
    Q_OBJECT
public:
    static constexpr int maxInput = 1000;

    // The listening card uses the registry's speech and recorder services.
    explicit ScenesPage(QWidget* parent = nullptr);
    ScenesPage(SentenceListeningEnvironment listening, QWidget* parent = nullptr);
    ~ScenesPage() override;

    const QList<SceneRecord>& scenes() const { return m_scenes; }
    const QList<SceneSummary>& conversations() const { return m_conversations; }
    const std::optional<SceneRecord>& scene() const { return m_scene; }
    const std::optional<SceneConversation>& conversation() const { return m_conversation; }
    const std::optional<ScenePendingTurn>& pendingTurn() const { return m_pendingTurn; }
    const std::optional<QString>& feedback() const { return m_feedback; }
    bool aiAvailable() const { return m_aiAvailable; }
    bool busy() const { return m_busy; }
    SentenceListeningCard* listeningCard() const;

    QCoro::Task<void> load() override;
    void select(const SceneRecord& scene);
    QCoro::Task<void> create();
    QCoro::Task<void> resume(SceneSummary summary);
    QCoro::Task<void> submit();
    QCoro::Task<void> suggest();

protected:
    void resetAccount() override;
    void accountChecked() override;
    void render() override;

private:
    void build();
    // Runs one conversation action with the busy flag and the retry note on failure.
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>(int sceneSerial)> action);
    bool sceneCurrent(int generation, int sceneSerial) const { return current(generation) && sceneSerial == m_sceneSerial; }
    void rebuildScenes();
    void rebuildSceneArea();
    void rebuildConversations();
    void renewCard();
    QString input() const;
    void setInput(const QString& text);

    std::optional<SentenceListeningEnvironment> m_listening;
    QList<SceneRecord> m_scenes;
    QList<SceneSummary> m_conversations;
    std::optional<SceneRecord> m_scene;
    std::optional<SceneConversation> m_conversation;
    std::optional<ScenePendingTurn> m_pendingTurn;
    std::optional<QString> m_feedback;
    std::optional<QString> m_feedbackSubmissionId;
    std::optional<qint64> m_feedbackRevision;
    bool m_aiAvailable = false;
    bool m_busy = false;
    bool m_started = false;
    // Moves on with every scene choice: the card and the results of the previous scene's work.
    int m_sceneSerial = 0;
    int m_scenesVersion = 0;
    int m_shownScenes = -1;
    int m_areaVersion = 0;
    int m_shownArea = -1;
    int m_conversationsVersion = 0;
    int m_shownConversations = -1;

    QWidget* m_progress;
    QLabel* m_errorLabel;
    owned_page::Rows* m_sceneRows;
    QWidget* m_sceneArea;
    QLabel* m_sceneTitle;
    owned_page::Rows* m_chips;
    QLabel* m_line;
    QWidget* m_cardHolder;
    QPointer<SentenceListeningCard> m_card;
    QString m_cardKey;
    QLabel* m_aiNote;
    QPushButton* m_start;
    owned_page::Rows* m_turns;
    QPlainTextEdit* m_input;
    QLabel* m_counter;
    QWidget* m_sendRow;
    QPushButton* m_send;
    QPushButton* m_suggest;
    QLabel* m_feedbackLabel;
    QWidget* m_busyBar;
    QToolButton* m_conversationsToggle;
    owned_page::Rows* m_conversationRows;
};
