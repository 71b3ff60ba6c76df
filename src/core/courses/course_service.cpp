/*
 * Turns typed course calls into service requests and the JSON answers back into structs. Reads go
 * straight to the ApiClient, unauthenticated for a guest, while the POSTs all pass through write,
 * which picks its route by whether an account is pinned. pinTo therefore has to run before the
 * first write that should be bound to an account. The downloaded copy comes from the offline
 * store, which may be null.
 */
#include "core/courses/course_service.h"

#include "core/base/errors.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/api_client.h"

QCoro::Task<CourseCataloguePage> CourseService::catalogue(CourseCatalogueQuery query, bool guest)
{
    ApiRequestOptions options;
    options.authenticated = !guest;
    auto asking = m_api.request(query.path(guest), options);
    const json::Document answer = co_await std::move(asking);
    co_return CourseCataloguePage::fromJson(answer);
}

QCoro::Task<CourseDetail> CourseService::detail(qint64 courseId, bool guest)
{
    ApiRequestOptions options;
    options.authenticated = !guest;
    const QString path = (guest ? QStringLiteral("/api/v1/public/courses/%1") : QStringLiteral("/api/v1/courses/%1")).arg(courseId);
    auto asking = m_api.request(path, options);
    const json::Document answer = co_await std::move(asking);
    co_return CourseDetail::fromJson(answer);
}

void CourseService::pinTo(AccountBinding account)
{
    // Affects only writes started afterwards; a later call replaces the account.
    m_account = std::move(account);
}

QCoro::Task<json::Document> CourseService::write(QString path, QByteArray body)
{
    if (m_account) {
        auto requesting = accountRequest(*m_account, std::move(path), QByteArrayLiteral("POST"), std::move(body));
        co_return co_await std::move(requesting);
    }
    auto posting = m_api.post(std::move(path), std::move(body), {}, false);
    co_return co_await std::move(posting);
}

QCoro::Task<LessonProgress> CourseService::saveProgress(qint64 courseId, qint64 lessonId, qint64 positionSeconds, bool completed)
{
    json::Writer body;
    body.beginObject().field("position_seconds", positionSeconds).field("completed", completed).endObject();
    const QString path = QStringLiteral("/api/v1/courses/%1/lessons/%2/progress").arg(courseId).arg(lessonId);
    auto posting = write(path, body.bytes());
    const json::Document answer = co_await std::move(posting);
    // The object check comes first, so an array or a bare value ends as nullopt just like a
    // missing position, and both reach the throw below.
    const std::optional<qint64> stored = answer.IsObject() ? json::integer(json::member(answer, "position_seconds")) : std::nullopt;
    if (!stored)
        throw FormatError(QStringLiteral("进度保存的回应格式不正确"));
    // Only the position is strict: without a literal true, completed reads as false and raises no
    // error.
    co_return LessonProgress{*stored, json::isTrue(json::member(answer, "completed"))};
}

QCoro::Task<PracticeGrade> CourseService::submitAnswer(qint64 courseId, const CourseUnit& unit, PracticeAttempt attempt)
{
    // Copied before the wait because `unit` is a reference the caller may have let go by the time
    // the answer arrives. Nothing after the co_await may read `unit`.
    const QString sentence = unit.sentence;
    auto posting = write(PracticeAttempt::path(courseId, unit.id), attempt.toJson());
    const json::Document answer = co_await std::move(posting);
    co_return PracticeGrade::fromAnswer(answer, sentence);
}

QCoro::Task<bool> CourseService::setFavorite(qint64 courseId, bool favorite)
{
    json::Writer body;
    body.beginObject().field("favorite", favorite).endObject();
    auto posting = write(QStringLiteral("/api/v1/courses/%1/favorite").arg(courseId), body.bytes());
    const json::Document answer = co_await std::move(posting);
    // Gives the flag from the answer, not the one asked for; a non-object answer counts as false.
    co_return answer.IsObject() && json::isTrue(json::member(answer, "favorite"));
}

QCoro::Task<std::optional<CourseDetail>> CourseService::downloaded(qint64 userId, qint64 courseId)
{
    if (!m_offline)
        co_return std::nullopt;
    auto reading = m_offline->cached(userId, courseId);
    co_return co_await std::move(reading);
}

QCoro::Task<void> CourseService::download(qint64 userId, CourseDetail course)
{
    // Throws where downloaded would return nullopt, so a caller can't take an unsaved course for a
    // saved one.
    if (!m_offline)
        throw StateError(QStringLiteral("离线练习暂不可用"));
    auto saving = m_offline->saveCourse(userId, std::move(course));
    co_await std::move(saving);
}
