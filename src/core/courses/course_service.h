#pragma once

// The learning service's course requests, typed: the catalogue's pages, one course, a lesson's
// progress and the favourite flag; and the course's downloaded copy in the offline store.
// Failures come through as ApiClient and the store report them (ApiException, NetworkError,
// StateError with the store's own sentence ...); a malformed answer is a FormatError.
//
// A caller keeps the service alive while it awaits one of its calls; the calls use it only
// until their first wait.

#include "core/courses/course_catalogue.h"
#include "core/courses/course_detail.h"
#include "core/courses/practice_attempt.h"
#include "core/session/account_request.h"

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;
class OfflineLearningStore;

// A lesson's progress as the service stored it.
struct LessonProgress {
    qint64 positionSeconds = 0;
    bool completed = false;
};

class CourseService {
public:
    // Without a store there is no downloaded copy, and a download is refused.
    explicit CourseService(ApiClient& api, OfflineLearningStore* offline = nullptr) : m_api(api), m_offline(offline) {}

    ApiClient& api() const { return m_api; }

    // One page of the catalogue; a guest's request goes without authentication.
    QCoro::Task<CourseCataloguePage> catalogue(CourseCatalogueQuery query, bool guest);
    // GET /api/v1/public/courses/{id} without authentication for a guest, else /api/v1/courses/{id}.
    QCoro::Task<CourseDetail> detail(qint64 courseId, bool guest);
    // The writes below go for this account (accountRequest): an expired token is renewed once and
    // the write repeated unchanged, while the account is still the one signed in. Without an
    // account a write is not repeated after a 401.
    void pinTo(AccountBinding account);

    // POST /api/v1/courses/{id}/lessons/{lesson}/progress. An answer without an integer
    // "position_seconds" is a FormatError.
    QCoro::Task<LessonProgress> saveProgress(qint64 courseId, qint64 lessonId, qint64 positionSeconds, bool completed);
    // POST /api/v1/courses/{id}/units/{unit}/attempts: the answer graded by the service.
    QCoro::Task<PracticeGrade> submitAnswer(qint64 courseId, const CourseUnit& unit, PracticeAttempt attempt);
    // POST /api/v1/courses/{id}/favorite; the flag the service answers with.
    QCoro::Task<bool> setFavorite(qint64 courseId, bool favorite);
    // The user's downloaded copy of the course while it is valid.
    QCoro::Task<std::optional<CourseDetail>> downloaded(qint64 userId, qint64 courseId);
    // Keeps the course's text on the device for offline practice.
    QCoro::Task<void> download(qint64 userId, CourseDetail course);

private:
    QCoro::Task<json::Document> write(QString path, QByteArray body);

    ApiClient& m_api;
    OfflineLearningStore* m_offline;
    std::optional<AccountBinding> m_account;
};
