#pragma once

// The state of the unit assistant of one sentence unit: whether the service's AI is available,
// an explanation of the sentence, and saving the explanation or the learner's own note to the
// learning notes. The panel (gui/courses/unit_assistant) draws it and owns the text fields.
// Both writes are retryable: the same content sends the same submission id. The question keeps
// its id even after a success, so asking the same question again repeats the same request.

#include "core/courses/course_unit.h"
#include "core/courses/retryable_submission.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ApiClient;

class UnitAssistantState : public QObject {
    Q_OBJECT
public:
    struct Answer {
        QString text;
        QByteArray id;    // the explanation's request id as JSON ("null" when the answer has none)
    };

    static constexpr const char* capabilitiesPath = "/api/v1/learning/capabilities";
    static constexpr const char* assistancePath = "/api/v1/learning/unit-assistance";
    static constexpr const char* notesPath = "/api/v1/learning/notes";
    static QString defaultQuestion();   // "请解释本句的用法，并给出一个简短的例子。"
    static QString savedText();         // "已保存到学习笔记"

    // `client` must outlive the state.
    UnitAssistantState(ApiClient& client, std::shared_ptr<const CourseUnit> unit, bool guest, QObject* parent = nullptr);

    // Signed in only, while availability is unknown and no check runs.
    QCoro::Task<void> checkCapabilities();
    // Only while idle and with the AI available; a question of blanks sends nothing.
    QCoro::Task<void> ask(QString question);
    // The explanation (`fromAnswer`, once one arrived) or the learner's own note (not blank).
    QCoro::Task<void> saveNote(bool fromAnswer, QString note);

    bool guest() const { return m_guest; }
    bool busy() const { return m_busy; }
    bool checking() const { return m_checking; }
    const std::optional<bool>& aiAvailable() const { return m_aiAvailable; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& notice() const { return m_notice; }
    const std::optional<Answer>& answer() const { return m_answer; }
    const RetryableSubmission& askSubmission() const { return m_ask; }
    const RetryableSubmission& noteSubmission() const { return m_note; }

Q_SIGNALS:
    void changed();
    // The learner's own note was saved: its field empties.
    void ownNoteSaved();

private:
    void startRequest();

    ApiClient& m_client;
    std::shared_ptr<const CourseUnit> m_unit;
    bool m_guest;
    bool m_busy = false;
    bool m_checking = false;
    std::optional<bool> m_aiAvailable;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    std::optional<Answer> m_answer;
    RetryableSubmission m_ask;
    RetryableSubmission m_note;
};
