// libFuzzer target for the service's answers: the first byte picks a status, the rest is the
// body. The body is decoded as the client decodes it and, when it is an object, read as a course
// the way the course pages and the offline store read one. Checks that only the documented
// failures escape and that a course read once writes an offline form that reads back the same.
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/courses/course_detail.h"
#include "core/session/api_answer.h"
#include "core/session/api_exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "answer fuzz check failed: %s\n", what);
        std::abort();
    }
}

void readCourse(const json::Value& value)
{
    try {
        const CourseDetail first = CourseDetail::fromJson(value);
        const QByteArray offline = first.toOfflineJson();
        const auto reread = json::tryParse(offline);
        check(reread.has_value(), "offline form is no JSON");
        const CourseDetail second = CourseDetail::fromJson(*reread);
        check(second.toOfflineJson() == offline, "offline form changed on the way back");
        check(second.lessons().size() == first.lessons().size(), "lessons lost on the way back");
    } catch (const TypeError& e) {
        check(!e.message().isEmpty(), "empty failure text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 204, 400, 401, 404, 409, 500};
    const int status = statuses[data[0] % (sizeof statuses / sizeof *statuses)];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    json::Document value = api_answer::value(body);
    // Whatever was read writes as JSON that reads back to the same text.
    const QByteArray text = json::serialize(value);
    const auto again = json::tryParse(text);
    check(again.has_value(), "decoded value writes no JSON");
    check(json::serialize(*again) == text, "decoded value changed on the way back");
    try {
        const json::Document accepted = api_answer::accept(status, std::move(value));
        check(status >= 200 && status <= 299, "failure status accepted");
        if (accepted.IsObject())
            readCourse(accepted);
    } catch (const ApiException& e) {
        check(status < 200 || status > 299, "success status refused");
        check(!e.userMessage().isEmpty(), "empty failure text");
    }
    return 0;
}
