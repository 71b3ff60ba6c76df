/*
 * Reads JSON members leniently, turning absent or unexpected values into an empty text, zero or a
 * null pointer, while requireMap() and unrecognised() throw for an answer of the wrong shape.
 */
#include "core/online/learning_json.h"

#include "core/base/errors.h"

#include <cmath>

namespace learning_json {

QString text(const json::Value* value)
{
    if (!value)
        return {};
    if (value->IsString())
        return json::toQString(*value);
    // Integers go first because QString::number on a double keeps six significant digits: 1234567
    // would come out as "1.23457e+06".
    if (json::isInteger(*value))
        return QString::number(*json::integer(value));
    if (value->IsNumber())
        return QString::number(value->GetDouble());
    if (value->IsBool())
        return value->GetBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

std::optional<QString> optionalText(const json::Value& object, std::string_view key)
{
    const json::Value* value = json::member(object, key);
    // Null counts as absent, but an empty string is present and gives an empty text, not none.
    if (!value || value->IsNull())
        return std::nullopt;
    return text(value);
}

qint64 whole(const json::Value& object, std::string_view key)
{
    const json::Value* value = json::member(object, key);
    if (const auto i = json::integer(value))
        return *i;
    // The cut goes towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (const auto d = json::number(value); d && std::isfinite(*d))
        return qint64(std::trunc(*d));
    return 0;
}

const json::Value* list(const json::Value& object, std::string_view key)
{
    const json::Value* value = json::member(object, key);
    return value && value->IsArray() ? value : nullptr;
}

void unrecognised()
{
    throw FormatError(QStringLiteral("服务返回的数据格式不正确"));
}

const json::Value& requireMap(const json::Value& answer)
{
    if (!answer.IsObject())
        unrecognised();
    return answer;
}

} // namespace learning_json
