#pragma once

// "逐句学习": the practice panel under a lesson. One column; its controls sit in rows that wrap.
// It draws CoursePracticeState and renews the sentence card and the unit assistant whenever the
// unit, the mode or the attempt changes.

#include "core/courses/course_practice_state.h"
#include "core/courses/sentence_listening.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class FlowLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SentenceListeningCard;
class UnitAssistant;

class CoursePractice : public QWidget {
    Q_OBJECT
public:
    CoursePractice(CoursePracticeConfig config, SentenceListeningEnvironment listening, QWidget* parent = nullptr);
    ~CoursePractice() override;

    CoursePracticeState& state() const { return *m_state; }

    // For the course page: the current sentence card's audio.
    QCoro::Task<void> stopAudio();
    bool audioPlaying() const;
    SentenceListeningCard* listeningCard() const;
    UnitAssistant* assistant() const;

private:
    void render();
    void renewCard();
    void renewAssistant(bool wanted);
    void rebuildWords();
    // After a correct answer the focus goes on to the next sentence (or "再练本句"), only once
    // that control shows in the page's view.
    void handOverFocus();
    QCoro::Task<bool> askLookup(WordLookupPrompt prompt);

    CoursePracticeState* m_state;
    SentenceListeningEnvironment m_listening;
    QString m_cardKey;
    QString m_assistantKey;
    QString m_wordsKey;

    QList<QPushButton*> m_modeChips;
    QLabel* m_position = nullptr;
    QPushButton* m_reviewToggle = nullptr;
    QLabel* m_reviewCleared = nullptr;
    QLabel* m_listenFirst = nullptr;
    QLabel* m_translation = nullptr;
    QWidget* m_readingWords = nullptr;
    FlowLayout* m_readingFlow = nullptr;
    QVBoxLayout* m_cardHolder = nullptr;
    QPointer<SentenceListeningCard> m_card;
    QLineEdit* m_answer = nullptr;
    QWidget* m_orderArea = nullptr;
    QWidget* m_chosenBox = nullptr;
    FlowLayout* m_chosenFlow = nullptr;
    QLabel* m_chosenEmpty = nullptr;
    QWidget* m_bank = nullptr;
    FlowLayout* m_bankFlow = nullptr;
    QLabel* m_reference = nullptr;
    QWidget* m_submitRow = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_hint = nullptr;
    QPushButton* m_showReference = nullptr;
    QWidget* m_resultCard = nullptr;
    QWidget* m_navigation = nullptr;
    // A result (not busy) was shown by the last render.
    bool m_resultShown = false;
    QLabel* m_verdict = nullptr;
    QLabel* m_resultReference = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_collect = nullptr;
    QPushButton* m_again = nullptr;
    QVBoxLayout* m_assistantHolder = nullptr;
    QPointer<UnitAssistant> m_assistant;
};
