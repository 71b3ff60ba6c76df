#pragma once

// Strict readers shared by the course records: a missing or mistyped required key is a
// TypeError, never a silent default.

#include "core/base/errors.h"
#include "core/base/json.h"

#include <optional>

namespace course_json {

inline QString formatMessage()
{
    return QStringLiteral("课程内容格式不正确");
}

[[noreturn]] inline void fail()
{
    throw TypeError(formatMessage());
}

inline const json::Value& requireObject(const json::Value& v)
{
    if (!v.IsObject())
        fail();
    return v;
}

inline qint64 requireInteger(const json::Value& object, std::string_view key)
{
    auto v = json::integer(json::member(object, key));
    if (!v)
        fail();
    return *v;
}

inline QString requireString(const json::Value& object, std::string_view key)
{
    auto v = json::string(json::member(object, key));
    if (!v)
        fail();
    return *v;
}

// Absent or null gives the default; any other non-integer is a type error.
inline qint64 integerOr(const json::Value& object, std::string_view key, qint64 fallback)
{
    const json::Value* v = json::member(object, key);
    if (!v || v->IsNull())
        return fallback;
    auto i = json::integer(v);
    if (!i)
        fail();
    return *i;
}

inline std::optional<double> optionalNumber(const json::Value& object, std::string_view key)
{
    const json::Value* v = json::member(object, key);
    if (!v || v->IsNull())
        return std::nullopt;
    auto n = json::number(v);
    if (!n)
        fail();
    return n;
}

// A list, or an empty one for absent or null when `nullIsEmpty`.
inline const json::Value* list(const json::Value& object, std::string_view key, bool nullIsEmpty)
{
    const json::Value* v = json::member(object, key);
    if ((!v || v->IsNull()) && nullIsEmpty)
        return nullptr;
    if (!v || !v->IsArray())
        fail();
    return v;
}

} // namespace course_json
