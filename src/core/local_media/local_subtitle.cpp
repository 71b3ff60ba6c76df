#include "core/local_media/local_subtitle.h"

#include "core/base/errors.h"
#include "core/base/text_util.h"

LocalSubtitle::LocalSubtitle(qint64 startMs, qint64 endMs, QString text, QString translation)
    : m_startMs(startMs), m_endMs(endMs), m_text(std::move(text)), m_translation(std::move(translation))
{
}

LocalSubtitle LocalSubtitle::fromJson(const json::Value& object)
{
    if (!object.IsObject())
        throw TypeError(QStringLiteral("本地字幕记录无效"));
    const auto start = json::integer(json::member(object, "startMs"));
    const auto end = json::integer(json::member(object, "endMs"));
    const auto text = json::string(json::member(object, "text"));
    const json::Value* translationValue = json::member(object, "translation");
    std::optional<QString> translation;
    if (!translationValue || translationValue->IsNull())
        translation = QString();
    else
        translation = json::string(translationValue);
    if (!start || *start < 0 || !end || *end <= *start || !text || text::trim(*text).isEmpty() || !translation)
        throw FormatError(QStringLiteral("本地字幕记录无效"));
    return LocalSubtitle(*start, *end, *text, *translation);
}

void LocalSubtitle::toJson(json::Writer& w) const
{
    w.beginObject()
        .field("startMs", m_startMs)
        .field("endMs", m_endMs)
        .field("text", m_text)
        .field("translation", m_translation)
        .endObject();
}

QByteArray LocalSubtitle::toJson() const
{
    json::Writer w;
    toJson(w);
    return w.bytes();
}

LocalSubtitle LocalSubtitle::copyWith(const Changes& c) const
{
    return LocalSubtitle(c.startMs.value_or(m_startMs), c.endMs.value_or(m_endMs), c.text.value_or(m_text),
                         c.translation.value_or(m_translation));
}
