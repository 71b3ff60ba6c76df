#pragma once

// Scene speaking practice: the public scenes for everyone; for a signed-in learner whose account
// has the assistant, written conversations in a scene, turn by turn, with suggestions on the
// learner's expressions. The current line is heard and repeated with the listening card in
// device-voice mode.

#include "core/courses/sentence_listening.h"
#include "core/online/scenes_state.h"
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

    ScenesState& state() const { return *m_state; }
    SentenceListeningCard* listeningCard() const;

protected:
    void accountChecked() override;
    void render() override;

private:
    void build();
    void rebuildScenes();
    void rebuildSceneArea();
    void rebuildConversations();
    void renewCard();
    void setInput(const QString& text);

    ScenesState* m_state;
    std::optional<SentenceListeningEnvironment> m_listening;
    int m_shownScenes = -1;
    int m_shownArea = -1;
    int m_shownConversations = -1;
    int m_shownInput = 0;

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
    QLabel* m_actionErrorLabel;
    QLabel* m_feedbackLabel;
    QWidget* m_busyBar;
    QToolButton* m_conversationsToggle;
    owned_page::Rows* m_conversationRows;
};
