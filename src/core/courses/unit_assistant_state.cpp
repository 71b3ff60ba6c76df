#include "core/courses/unit_assistant_state.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

#include <QPointer>

UnitAssistantState::UnitAssistantState(ApiClient& client, std::shared_ptr<const CourseUnit> unit, bool guest,
                                       QObject* parent)
    : QObject(parent), m_client(client), m_unit(std::move(unit)), m_guest(guest)
{
}

QString UnitAssistantState::defaultQuestion()
{
    return QStringLiteral("请解释本句的用法，并给出一个简短的例子。");
}

QString UnitAssistantState::savedText()
{
    return QStringLiteral("已保存到学习笔记");
}

void UnitAssistantState::startRequest()
{
    m_busy = true;
    m_error.reset();
    m_notice.reset();
    Q_EMIT changed();
}

QCoro::Task<void> UnitAssistantState::checkCapabilities()
{
    if (m_guest || m_aiAvailable || m_checking)
        co_return;
    m_checking = true;
    Q_EMIT changed();
    QPointer<UnitAssistantState> self(this);
    try {
        QCoro::Task<json::Document> asking = m_client.request(QString::fromLatin1(capabilitiesPath));
        const json::Document answer = co_await std::move(asking);
        if (!self)
            co_return;
        m_aiAvailable = json::isTrue(json::member(answer, "ai_available"));
    } catch (...) {
        if (!self)
            co_return;
        m_error = errorMessage(std::current_exception());
    }
    m_checking = false;
    Q_EMIT changed();
}

QCoro::Task<void> UnitAssistantState::ask(QString question)
{
    if (m_busy || m_aiAvailable != true || !m_unit)
        co_return;
    const QString text = text::trim(question);
    if (text.isEmpty())
        co_return;
    json::Writer fingerprint;
    fingerprint.beginArray().value(m_unit->id).value(m_unit->revision).value(text).endArray();
    const QString submissionId = m_ask.idFor(fingerprint.bytes());

    json::Writer body;
    body.beginObject()
        .field("submission_id", submissionId)
        .field("unit_id", m_unit->id)
        .field("unit_revision", m_unit->revision)
        .field("question", text)
        .endObject();
    startRequest();
    QPointer<UnitAssistantState> self(this);
    try {
        QCoro::Task<json::Document> sending = m_client.post(QString::fromLatin1(assistancePath), body.bytes(), {}, false);
        const json::Document answer = co_await std::move(sending);
        if (!self)
            co_return;
        if (!answer.IsObject())
            throw FormatError(QStringLiteral("服务返回的数据格式不正确"));
        const json::Value* id = json::member(answer, "id");
        m_answer = Answer{json::string(json::member(answer, "text")).value_or(QString()),
                          id ? json::serialize(*id) : QByteArrayLiteral("null")};
    } catch (...) {
        if (!self)
            co_return;
        m_error = errorMessage(std::current_exception()) + QStringLiteral("。相同问题重试会复用原请求。");
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> UnitAssistantState::saveNote(bool fromAnswer, QString note)
{
    if (m_busy || m_guest || !m_unit)
        co_return;
    const QString content = fromAnswer ? QString() : text::trim(note);
    if (fromAnswer ? !m_answer : content.isEmpty())
        co_return;
    std::optional<json::Document> requestId;
    if (fromAnswer)
        requestId = json::tryParse(m_answer->id);

    const auto writeFields = [&](json::Writer& w) {
        w.field("unit_id", m_unit->id).field("unit_revision", m_unit->revision).field("content", content);
        w.key("ai_request_id");
        if (requestId)
            w.value(*requestId);
        else
            w.null();
    };
    json::Writer fingerprint;
    fingerprint.beginObject();
    writeFields(fingerprint);
    fingerprint.endObject();
    const QString submissionId = m_note.idFor(fingerprint.bytes());
    json::Writer body;
    body.beginObject();
    writeFields(body);
    body.field("submission_id", submissionId).endObject();

    startRequest();
    QPointer<UnitAssistantState> self(this);
    try {
        QCoro::Task<json::Document> sending = m_client.post(QString::fromLatin1(notesPath), body.bytes(), {}, false);
        co_await std::move(sending);
        if (!self)
            co_return;
        m_notice = savedText();
        m_note.forget();
        if (!fromAnswer)
            Q_EMIT ownNoteSaved();
    } catch (...) {
        if (!self)
            co_return;
        m_error = errorMessage(std::current_exception()) + QStringLiteral("。可重试保存，不会重复生成笔记。");
    }
    m_busy = false;
    Q_EMIT changed();
}
