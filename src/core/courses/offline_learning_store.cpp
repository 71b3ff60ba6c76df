/*
 * Keeps an account's downloaded courses and unsent practice answers in one JSON file, and the last
 * confirmed profile in another. An operation on these files queues a coroutine on m_chain, which
 * works out the path and hands the file work to worker::run; a change loads and checks the whole
 * document, edits it in memory and writes it back. As the chain runs one operation at a time, no
 * such read-change-write overlaps another. enqueue grades an answer locally and adds it as
 * pending; sync later sends the pending answers one by one and applies the service's grade to the
 * same course copy.
 */
#include "core/courses/offline_learning_store.h"

#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/worker.h"
#include "core/courses/course_answer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

using Shared = std::shared_ptr<json::Document>;

const QString kSignIn = QStringLiteral("请登录后使用离线课程");
const QString kUnreadable = QStringLiteral("离线存储无法读取，请保留待同步记录并重新登录");
const QString kTooLarge = QStringLiteral("本机下载文件过大，请清理下载后重试");

// Called inside the queued coroutines before a path is built, so an id of 0 or below never gets a
// file, and the caller meets the error when awaiting the task.
void requireUser(qint64 userId)
{
    if (userId < 1)
        throw StateError(kSignIn);
}

QString learningRole(qint64 userId)
{
    return QStringLiteral("learning-") + QString::number(userId);
}

// A store file as a JSON object, or none when the file does not exist.
std::optional<json::Document> readObject(const QString& path)
{
    auto file = atomic_file::read(path, OfflineLearningStore::maxFileBytes);
    if (file.status == atomic_file::ReadStatus::missing)
        return std::nullopt;
    if (file.status == atomic_file::ReadStatus::tooLarge)
        throw StateError(kTooLarge);
    auto doc = json::tryParse(file.data);
    if (!doc)
        throw FormatError(QStringLiteral("本机下载文件不是有效的数据"));
    // Valid JSON of another kind (a list, a number, a text) is a type error, not a format error.
    if (!doc->IsObject())
        throw TypeError(QStringLiteral("本机下载文件格式不正确"));
    return doc;
}

void writeObject(const QString& path, const json::Value& object, const atomic_file::FaultInjector& faults)
{
    atomic_file::write(path, json::serialize(object), faults);
}

// An absent key passes, but a present one must hold an integer. Later reads with value_or(0)
// therefore stand for absence only and do not hide a malformed value.
bool integerOrAbsent(const json::Value& object, std::string_view key)
{
    const json::Value* v = json::member(object, key);
    return !v || json::isInteger(*v);
}

// Dereferences every step without a test, so it may only be given entries that passed
// validCourseEntry or were built with the same shape.
qint64 courseIdOf(const json::Value& entry)
{
    return *json::integer(json::member(*json::member(*json::member(entry, "detail"), "course"), "id"));
}

// Entries are checked before anything of them is used: ids end up in request paths.
bool validCourseEntry(const json::Value& e)
{
    if (!e.IsObject() || !json::integer(json::member(e, "saved_at")))
        return false;
    const json::Value* detail = json::member(e, "detail");
    const json::Value* course = detail ? json::member(*detail, "course") : nullptr;
    return course && course->IsObject() && json::integer(json::member(*course, "id"));
}

// Any text passes as the state, because sync treats everything except "pending" as blocked. The
// fields inside the body are not checked here, which is why bodyText has a fallback.
bool validQueueEntry(const json::Value& e)
{
    if (!e.IsObject())
        return false;
    const json::Value* body = json::member(e, "body");
    return json::integer(json::member(e, "course")) && json::integer(json::member(e, "unit")) && body
        && body->IsObject() && json::string(json::member(e, "state")) && integerOrAbsent(e, "queued_at")
        && integerOrAbsent(e, "sequence");
}

// The account document, or a new empty one. Anything that is not this account's version-1
// document is refused and left as it is.
json::Document loadAccount(const QString& path, qint64 userId)
{
    auto doc = readObject(path);
    // A missing file is an account with nothing stored, and nothing is written until an operation
    // changes it. "sequence" is left out on purpose of the new document: it is optional, and
    // enqueue adds it with the first answer.
    if (!doc) {
        json::Document fresh;
        fresh.SetObject();
        auto& a = fresh.GetAllocator();
        fresh.AddMember("version", 1, a);
        fresh.AddMember("identity", json::Value(int64_t(userId)), a);
        fresh.AddMember("courses", json::Value(rapidjson::kArrayType), a);
        fresh.AddMember("queue", json::Value(rapidjson::kArrayType), a);
        return fresh;
    }
    const json::Value* courses = json::member(*doc, "courses");
    const json::Value* queue = json::member(*doc, "queue");
    // A missing or non-integer "version" or "identity" is an empty optional, which equals no
    // number and so fails here too. The identity test refuses a document of another account lying
    // under this account's file name.
    bool ok = json::integer(json::member(*doc, "version")) == 1 && json::integer(json::member(*doc, "identity")) == userId
        && courses && courses->IsArray() && queue && queue->IsArray() && integerOrAbsent(*doc, "sequence");
    // The entries are walked only once both arrays are known to exist. One bad entry refuses the
    // whole document, so a later rewrite cannot drop answers that could not be understood.
    if (ok) {
        for (const auto& e : courses->GetArray())
            ok = ok && validCourseEntry(e);
        for (const auto& e : queue->GetArray())
            ok = ok && validQueueEntry(e);
    }
    if (!ok)
        throw StateError(kUnreadable);
    return std::move(*doc);
}

json::Value& coursesOf(json::Document& doc)
{
    return *json::member(doc, "courses");
}

json::Value& queueOf(json::Document& doc)
{
    return *json::member(doc, "queue");
}

// The pointer leads into the document's own array. It stays usable only until an entry is added to
// or erased from "courses".
json::Value* findCourse(json::Document& doc, qint64 courseId)
{
    for (auto& e : coursesOf(doc).GetArray()) {
        if (courseIdOf(e) == courseId)
            return &e;
    }
    return nullptr;
}

// The limit itself counts as expired: a copy saved at 1000 is valid at 604800999 and expired at
// 604801000. A saved time ahead of the clock gives a negative difference and counts as valid.
bool isExpired(qint64 savedAt, qint64 now)
{
    return now - savedAt >= OfflineLearningStore::validityMs;
}

// Replaces the entry's copy by the detail's offline form; "saved_at" stays.
void storeDetail(json::Value& entry, const CourseDetail& detail, json::Allocator& allocator)
{
    auto offline = json::parse(detail.toOfflineJson(), QStringLiteral("课程内容格式不正确"));
    // The parsed document and its memory end with this function, so the content is deep-copied
    // with the allocator of the account document.
    json::member(entry, "detail")->CopyFrom(offline, allocator);
}

qint64 orderKey(const json::Value& e, std::string_view key)
{
    return json::integer(json::member(e, key)).value_or(0);
}

// Orders by sequence, then by queue time. The pairs (2,100), (0,900), (1,500) become (0,900),
// (1,500), (2,100); an entry without a sequence counts as 0 and so precedes the numbered ones,
// which start at 1. Entries with equal pairs keep their order in the file. The values are moved
// out and back because rapidjson values cannot be copied plainly; their memory stays with the
// document throughout.
void sortQueue(json::Document& doc)
{
    auto& queue = queueOf(doc);
    std::vector<json::Value> items;
    items.reserve(queue.Size());
    for (auto& v : queue.GetArray())
        items.emplace_back(std::move(v));
    queue.Clear();
    std::stable_sort(items.begin(), items.end(), [](const json::Value& a, const json::Value& b) {
        const auto ka = std::pair(orderKey(a, "sequence"), orderKey(a, "queued_at"));
        const auto kb = std::pair(orderKey(b, "sequence"), orderKey(b, "queued_at"));
        return ka < kb;
    });
    for (auto& v : items)
        queue.PushBack(std::move(v), doc.GetAllocator());
}

QString bodyText(const json::Value& entry, std::string_view key)
{
    return json::string(json::member(*json::member(entry, "body"), key)).value_or(QString());
}

// Applies the service's verdict on an accepted answer to the account's copy of its course. A copy
// that cannot be read is left as it is: the answer has reached the account either way.
void applyAccepted(json::Document& doc, const json::Value& item, const json::Value& answer)
{
    json::Value* entry = findCourse(doc, *json::integer(json::member(item, "course")));
    if (!entry)
        return;
    const json::Value& body = *json::member(item, "body");
    // The grade is applied to a separate CourseDetail, and the entry is overwritten only by the
    // last step. An exception on the way therefore leaves the stored copy whole.
    try {
        CourseDetail detail = CourseDetail::fromJson(*json::member(*entry, "detail"));
        const std::optional<qint64> revision = json::integer(json::member(body, "unit_revision"));
        // The unit must match in both id and revision. An answer to a sentence that has since been
        // downloaded in another revision does not touch the newer copy.
        CourseUnit* unit = revision ? detail.findUnit(*json::integer(json::member(item, "unit")), *revision) : nullptr;
        if (!unit)
            return;
        if (const std::optional<PracticeMode> mode = practiceModeFromWire(bodyText(item, "mode")))
            unit->applyResult(*mode, UnitGrade::fromJson(answer), false);
        storeDetail(*entry, detail, doc.GetAllocator());
    } catch (const TypeError&) {
    } catch (const FormatError&) {
    }
}

// A file that does not exist counts as removed, so clearing an account twice is no error.
void removeFile(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileSystemError(QStringLiteral("无法删除本机下载文件"));
}

} // namespace

OfflineLearningStore::OfflineLearningStore(DirectoryProvider directory, Clock clock, atomic_file::FaultInjector writeFaults)
    : m_directory(std::move(directory))
    , m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentMSecsSinceEpoch))
    , m_writeFaults(std::move(writeFaults))
{
}

qint64 OfflineLearningStore::now() const
{
    return m_clock();
}

// The directory is asked for and created on every call, so even an operation that only reads makes
// it. The role "learning-42" gives "korrin-learning-42.json" in that directory.
QString OfflineLearningStore::filePath(const QString& role) const
{
    const QString dir = m_directory();
    if (!QDir().mkpath(dir))
        throw FileSystemError(QStringLiteral("无法创建本机数据目录"));
    return dir + QStringLiteral("/korrin-") + role + QStringLiteral(".json");
}

bool OfflineLearningStore::expired(const OfflineCourseEntry& entry) const
{
    return isExpired(entry.savedAt, now());
}

QCoro::Task<void> OfflineLearningStore::rememberIdentity(const json::Value& user)
{
    // The profile text is built during the call, before anything is queued, because `user` is a
    // reference that may be gone when the chain reaches this operation. A missing id is stored as
    // null, which clearIdentity will not match to an account.
    json::Writer w;
    w.beginObject().key("id");
    if (const json::Value* id = json::member(user, "id"))
        w.value(*id);
    else
        w.null();
    auto copyOr = [&](std::string_view key, const QString& fallback) {
        const json::Value* v = json::member(user, key);
        w.key(key);
        if (v && !v->IsNull())
            w.value(*v);
        else
            w.value(fallback);
    };
    copyOr("username", QStringLiteral("学习者"));
    copyOr("role", QStringLiteral("user"));
    w.endObject();
    return m_chain.run<void>([this, profile = w.bytes()]() -> QCoro::Task<void> {
        const QString path = filePath(QStringLiteral("offline-profile"));
        auto work = worker::run([path, profile, faults = m_writeFaults] { atomic_file::write(path, profile, faults); });
        co_await std::move(work);
    });
}

QCoro::Task<std::optional<QByteArray>> OfflineLearningStore::identity()
{
    return m_chain.run<std::optional<QByteArray>>([this]() -> QCoro::Task<std::optional<QByteArray>> {
        const QString path = filePath(QStringLiteral("offline-profile"));
        auto work = worker::run([path]() -> std::optional<QByteArray> {
            // The profile is only required to be a JSON object. Its fields are not checked here,
            // so the id may be null or of another kind.
            auto doc = readObject(path);
            if (!doc)
                return std::nullopt;
            return json::serialize(*doc);
        });
        co_return co_await std::move(work);
    });
}

QCoro::Task<void> OfflineLearningStore::clearIdentity(qint64 userId)
{
    return m_chain.run<void>([this, userId]() -> QCoro::Task<void> {
        requireUser(userId);
        const QString learning = filePath(learningRole(userId));
        const QString profile = filePath(QStringLiteral("offline-profile"));
        auto work = worker::run([learning, profile, userId] {
            // The learning file is deleted without being loaded, so one that loadAccount refuses
            // can still be cleared. Unsent answers go with it. If reading the profile then throws,
            // the learning file is already gone.
            removeFile(learning);
            auto doc = readObject(profile);
            if (doc && json::integer(json::member(*doc, "id")) == userId)
                removeFile(profile);
        });
        co_await std::move(work);
    });
}

QCoro::Task<QList<OfflineCourseEntry>> OfflineLearningStore::courses(qint64 userId)
{
    return m_chain.run<QList<OfflineCourseEntry>>([this, userId]() -> QCoro::Task<QList<OfflineCourseEntry>> {
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        auto work = worker::run([path, userId] {
            auto doc = loadAccount(path, userId);
            QList<OfflineCourseEntry> list;
            // Expired courses are listed as well; `expired` tells them apart. The title is not
            // part of the entry check, so it may come out empty.
            for (const auto& e : coursesOf(doc).GetArray()) {
                const json::Value& course = *json::member(*json::member(e, "detail"), "course");
                list.append({*json::integer(json::member(e, "saved_at")), courseIdOf(e),
                             json::string(json::member(course, "title")).value_or(QString())});
            }
            return list;
        });
        co_return co_await std::move(work);
    });
}

QCoro::Task<std::optional<CourseDetail>> OfflineLearningStore::cached(qint64 userId, qint64 courseId)
{
    return m_chain.run<std::optional<CourseDetail>>([this, userId, courseId]() -> QCoro::Task<std::optional<CourseDetail>> {
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        const qint64 time = now();
        auto work = worker::run([path, userId, courseId, time]() -> std::optional<CourseDetail> {
            auto doc = loadAccount(path, userId);
            const json::Value* entry = findCourse(doc, courseId);
            // An expired copy is reported as none but stays in the file, where it still counts
            // towards maxCourses until it is removed or saved again.
            if (!entry || isExpired(*json::integer(json::member(*entry, "saved_at")), time))
                return std::nullopt;
            return CourseDetail::fromJson(*json::member(*entry, "detail"));
        });
        co_return co_await std::move(work);
    });
}

QCoro::Task<void> OfflineLearningStore::saveCourse(qint64 userId, CourseDetail course)
{
    // The course is taken as it is now; the page may go on changing it meanwhile.
    const bool paid = course.priceCents() > 0;
    const qint64 courseId = course.id();
    const QByteArray offline = course.toOfflineJson();
    return m_chain.run<void>([this, userId, paid, courseId, offline]() -> QCoro::Task<void> {
        // A paid course is refused before any file is touched.
        if (paid)
            throw StateError(QStringLiteral("付费课程暂不提供离线下载"));
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        const qint64 time = now();
        auto work = worker::run([path, userId, courseId, offline, time, faults = m_writeFaults] {
            auto doc = loadAccount(path, userId);
            auto& a = doc.GetAllocator();
            json::Value* existing = findCourse(doc, courseId);
            // The limit applies to new courses only, so a stored course can be renewed even when
            // ten are present.
            if (!existing && coursesOf(doc).Size() >= unsigned(maxCourses))
                throw StateError(QStringLiteral("最多下载10门课程，请先清理下载"));
            // Measures the bytes of the offline JSON, not its characters; exactly 1048576 bytes
            // still pass.
            if (offline.size() > maxCourseBytes)
                throw StateError(QStringLiteral("课程文字超过本机下载大小限制"));
            auto detail = json::parse(offline, QStringLiteral("课程内容格式不正确"));
            json::Value entry(rapidjson::kObjectType);
            entry.AddMember("saved_at", json::Value(int64_t(time)), a);
            entry.AddMember("detail", json::Value(detail, a), a);
            // Renewing replaces the whole copy, including results graded on this device, and keeps
            // its place in the list. Queued answers are not touched. `existing` is still valid
            // because the array has not changed since the lookup.
            if (existing)
                *existing = std::move(entry);
            else
                coursesOf(doc).PushBack(std::move(entry), a);
            writeObject(path, doc, faults);
        });
        co_await std::move(work);
    });
}

QCoro::Task<void> OfflineLearningStore::removeCourse(qint64 userId, qint64 courseId)
{
    return m_chain.run<void>([this, userId, courseId]() -> QCoro::Task<void> {
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        auto work = worker::run([path, userId, courseId, faults = m_writeFaults] {
            auto doc = loadAccount(path, userId);
            auto& courses = coursesOf(doc);
            // Erase returns the element after the removed one, so the iterator advances only past
            // entries that stay. Removing an unknown course is no error. Queued answers of the
            // course remain, and sync can still send them since each carries its own body.
            for (auto it = courses.Begin(); it != courses.End();) {
                if (courseIdOf(*it) == courseId)
                    it = courses.Erase(it);
                else
                    ++it;
            }
            writeObject(path, doc, faults);
        });
        co_await std::move(work);
    });
}

QCoro::Task<QList<OfflineQueuedAttempt>> OfflineLearningStore::queue(qint64 userId)
{
    return m_chain.run<QList<OfflineQueuedAttempt>>([this, userId]() -> QCoro::Task<QList<OfflineQueuedAttempt>> {
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        auto work = worker::run([path, userId] {
            auto doc = loadAccount(path, userId);
            // Sorted in memory only; the file keeps its order.
            sortQueue(doc);
            QList<OfflineQueuedAttempt> list;
            for (const auto& e : queueOf(doc).GetArray()) {
                list.append({*json::integer(json::member(e, "course")), *json::integer(json::member(e, "unit")),
                             json::serialize(*json::member(e, "body")), bodyText(e, "mode"), bodyText(e, "submission_id"),
                             orderKey(e, "queued_at"), orderKey(e, "sequence"), *json::string(json::member(e, "state"))});
            }
            return list;
        });
        co_return co_await std::move(work);
    });
}

QCoro::Task<void> OfflineLearningStore::discard(qint64 userId, QString submissionId)
{
    return m_chain.run<void>([this, userId, submissionId]() -> QCoro::Task<void> {
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        auto work = worker::run([path, userId, submissionId, faults = m_writeFaults] {
            auto doc = loadAccount(path, userId);
            auto& queue = queueOf(doc);
            for (auto it = queue.Begin(); it != queue.End();) {
                // Matches in any state, so a conflicting or unavailable answer can be dropped too.
                // An entry without a submission id never matches, not even an empty text. The
                // grade the answer left in the course copy stays.
                if (json::string(json::member(*json::member(*it, "body"), "submission_id")) == submissionId)
                    it = queue.Erase(it);
                else
                    ++it;
            }
            writeObject(path, doc, faults);
        });
        co_await std::move(work);
    });
}

QCoro::Task<void> OfflineLearningStore::enqueue(qint64 userId, qint64 courseId, qint64 unitId, PracticeAttempt attempt)
{
    return m_chain.run<void>([this, userId, courseId, unitId, attempt]() -> QCoro::Task<void> {
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        const qint64 time = now();
        auto work = worker::run([path, userId, courseId, unitId, attempt, time, faults = m_writeFaults] {
            auto doc = loadAccount(path, userId);
            auto& a = doc.GetAllocator();
            const QByteArray body = attempt.toJson();

            // The repeat test comes before the limit and expiry tests, so repeating an answer
            // already queued succeeds even with 1000 waiting or an expired copy. The body is
            // compared byte for byte; the same submission id with another course, unit or body is
            // a conflict.
            for (const auto& e : queueOf(doc).GetArray()) {
                if (json::string(json::member(*json::member(e, "body"), "submission_id")) != attempt.submissionId)
                    continue;
                if (json::integer(json::member(e, "course")) == courseId && json::integer(json::member(e, "unit")) == unitId
                    && json::serialize(*json::member(e, "body")) == body)
                    return;
                throw StateError(QStringLiteral("离线提交内容发生冲突"));
            }
            if (queueOf(doc).Size() >= unsigned(maxQueued))
                throw StateError(QStringLiteral("待同步练习已达到1000条，请先联网同步"));

            json::Value* entry = findCourse(doc, courseId);
            if (!entry || isExpired(*json::integer(json::member(*entry, "saved_at")), time))
                throw StateError(QStringLiteral("课程下载已过期，请联网重新保存"));
            CourseDetail detail = CourseDetail::fromJson(*json::member(*entry, "detail"));
            // The answer must belong to the very revision that was downloaded, because the grade
            // below compares it with that revision's sentence.
            CourseUnit* unit = detail.findUnit(unitId, attempt.unitRevision);
            if (!unit)
                throw StateError(QStringLiteral("句子版本与下载内容不同，请重新下载"));

            // Graded as the online practice grades locally, so both agree on what counts.
            UnitGrade grade;
            grade.correct = normalizeCourseAnswer(attempt.answer) == normalizeCourseAnswer(unit->sentence);
            grade.usedHint = attempt.usedHint;
            // The new result, the counter and the queued answer exist only in memory until the
            // single write at the end. They reach the file together, and an exception before that
            // leaves the file as it was.
            unit->applyResult(attempt.mode, grade);
            storeDetail(*entry, detail, a);

            // The counter belongs to the document, not to the queue, so numbers are not reused
            // after answers leave: without a counter the answer gets 1, after a stored 7 it gets
            // 8. Since sorting looks at the sequence first, the order holds even if the device
            // clock is set back.
            const qint64 sequence = json::integer(json::member(doc, "sequence")).value_or(0) + 1;
            if (json::Value* s = json::member(doc, "sequence"))
                s->SetInt64(sequence);
            else
                doc.AddMember("sequence", json::Value(int64_t(sequence)), a);

            json::Value queued(rapidjson::kObjectType);
            queued.AddMember("course", json::Value(int64_t(courseId)), a);
            queued.AddMember("unit", json::Value(int64_t(unitId)), a);
            // The parsed body is a temporary with its own memory, hence the deep copy into the
            // document's allocator.
            queued.AddMember("body", json::Value(json::parse(body, QStringLiteral("课程内容格式不正确")), a), a);
            queued.AddMember("queued_at", json::Value(int64_t(time)), a);
            queued.AddMember("sequence", json::Value(int64_t(sequence)), a);
            queued.AddMember("state", "pending", a);
            queueOf(doc).PushBack(std::move(queued), a);
            writeObject(path, doc, faults);
        });
        co_await std::move(work);
    });
}

// The whole run, network requests included, is one operation on the chain. Other queued operations
// wait until it ends, which is what allows the document to stay in memory between the awaits.
// `client` must live until the task has finished.
QCoro::Task<OfflineSyncResult> OfflineLearningStore::sync(qint64 userId, ApiClient* client, std::function<bool()> isCurrent)
{
    return m_chain.run<OfflineSyncResult>([this, userId, client, isCurrent]() -> QCoro::Task<OfflineSyncResult> {
        const QString sameAccount = QStringLiteral("请使用原账号登录后同步");
        const QString switched = QStringLiteral("账号已切换，请重新开始同步");
        const QString unrecognised = QStringLiteral("服务返回的内容无法识别");
        requireUser(userId);
        const QString path = filePath(learningRole(userId));
        auto load = worker::run([path, userId] {
            // Shared because the coroutine and the write lambdas use the same document, which
            // cannot be copied. Each write is awaited before the document is touched again. The
            // sorted order is what later writes store.
            auto d = std::make_shared<json::Document>(loadAccount(path, userId));
            sortQueue(*d);
            return d;
        });
        const Shared doc = co_await std::move(load);

        // One token for the whole run, and the service must confirm it is this account's. It is
        // never refreshed here: the sync's requests carry it themselves.
        auto readToken = [client] { return client->tokens().readAccessToken(); };
        auto firstRead = readToken();
        const std::optional<QString> token = co_await std::move(firstRead);
        if (!token || token->isEmpty() || !isCurrent())
            throw StateError(sameAccount);
        ApiRequestOptions options;
        options.authenticated = false;
        options.retry = false;
        options.extraHeaders = {{QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token->toUtf8()}};
        auto whoAmI = client->request(QStringLiteral("/api/v1/me"), options);
        const json::Document me = co_await std::move(whoAmI);
        if (!me.IsObject())
            throw FormatError(unrecognised);
        // The token is read again because the account may have changed while the request was under
        // way. Going on needs the confirmed id, a caller that is still current and an unchanged
        // token.
        auto recheck = readToken();
        const std::optional<QString> tokenAfter = co_await std::move(recheck);
        if (json::integer(json::member(me, "id")) != userId || !isCurrent() || tokenAfter != token)
            throw StateError(sameAccount);

        OfflineSyncResult result;
        // The count is taken before the loop, as accepted answers shrink the queue. With A, B and
        // C pending and B refused: A is erased at index 0, B is then at 0 and moves the index to
        // 1, C is at 1 and is erased. The result is 2 saved and 1 blocked.
        const rapidjson::SizeType count = queueOf(*doc).Size();
        rapidjson::SizeType index = 0;   // position in the document; accepted answers leave it
        for (rapidjson::SizeType n = 0; n < count; ++n) {
            auto reread = readToken();
            const std::optional<QString> tokenNow = co_await std::move(reread);
            if (!isCurrent() || tokenNow != token)
                throw StateError(switched);
            json::Value& item = queueOf(*doc)[index];
            // An answer refused in an earlier run is counted again but neither sent nor changed.
            // It stays until it is discarded.
            if (json::string(json::member(item, "state")) != QStringLiteral("pending")) {
                ++result.blocked;
                ++index;
                continue;
            }
            // The ids were checked to be integers when the document was loaded.
            const QString attemptPath = PracticeAttempt::path(*json::integer(json::member(item, "course")),
                                                              *json::integer(json::member(item, "unit")));
            ApiRequestOptions post = options;
            post.method = "POST";
            post.body = json::serialize(*json::member(item, "body"));

            std::optional<json::Document> answer;
            int refused = 0;
            try {
                auto send = client->request(attemptPath, post);
                json::Document received = co_await std::move(send);
                answer.emplace(std::move(received));
            } catch (const ApiException& e) {
                // These three codes are taken as a verdict on this one answer, so the run goes on
                // with the next. Any other failure ends the sync and leaves the answer pending, to
                // be sent next time with the same submission id.
                if (e.statusCode() != 403 && e.statusCode() != 404 && e.statusCode() != 409)
                    throw;
                refused = e.statusCode();
            }
            if (answer) {
                if (!answer->IsObject())
                    throw FormatError(unrecognised);
                // Must come before the erase: `item` refers to a place in the queue array, and
                // erasing shifts the following entries into it.
                applyAccepted(*doc, item, *answer);
                queueOf(*doc).Erase(queueOf(*doc).Begin() + index);
                ++result.saved;
            } else {
                // StringRef stores only a pointer, which is fine for these literals as they live
                // as long as the program. 409 becomes "conflict", 403 and 404 become
                // "unavailable".
                json::member(item, "state")->SetString(rapidjson::StringRef(refused == 409 ? "conflict" : "unavailable"));
                ++result.blocked;
                ++index;
            }
            // Written before the next answer is sent. If the run breaks off here, only the answer
            // just handled can still be pending in the file and be sent again.
            auto write = worker::run([path, doc, faults = m_writeFaults] { writeObject(path, *doc, faults); });
            co_await std::move(write);
        }
        co_return result;
    });
}
