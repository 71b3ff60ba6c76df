#pragma once

// "讲解与学习笔记": the expandable panel of one sentence unit in the course practice. A guest is
// offered the sign-in; a signed-in learner asks the service's AI about the sentence and saves
// the explanation or a note of their own. Closed at first; expanding it checks whether the AI
// is available. The practice makes a new panel for every unit, mode and attempt.

#include "core/courses/unit_assistant_state.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class UnitAssistant : public QWidget {
    Q_OBJECT
public:
    static constexpr int questionLimit = 1000;
    static constexpr int noteLimit = 10000;

    // `onLogin` leads to the sign-in page (the course page's sign-in action).
    UnitAssistant(ApiClient& client, std::shared_ptr<const CourseUnit> unit, bool guest, std::function<void()> onLogin,
                  QWidget* parent = nullptr);

    UnitAssistantState& state() const { return *m_state; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    void render();
    void ask();
    void save(bool fromAnswer);

    UnitAssistantState* m_state;
    std::function<void()> m_onLogin;
    bool m_expanded = false;

    QToolButton* m_header = nullptr;
    QWidget* m_body = nullptr;
    QPushButton* m_login = nullptr;
    QWidget* m_member = nullptr;
    QProgressBar* m_checking = nullptr;
    QLabel* m_unavailable = nullptr;
    QPushButton* m_recheck = nullptr;
    QWidget* m_askArea = nullptr;
    QPlainTextEdit* m_question = nullptr;
    QPushButton* m_askButton = nullptr;
    QWidget* m_answerArea = nullptr;
    QLabel* m_answer = nullptr;
    QPushButton* m_saveAnswer = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_saveNote = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_notice = nullptr;
};
