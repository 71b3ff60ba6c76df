/*
 * Keeps subtitle cues in two forms: a single cue with its own strings, and a list packed into a
 * table of offsets plus one UTF-8 buffer. Appending writes a cue's text and translation at the end
 * of the buffer and records where each begins; the accessors slice the buffer by those offsets and
 * decode on demand. Copies of a list share their data, so in-place changes call detach first. Cues
 * from JSON are validated on entry, while cues appended directly are taken as given.
 */
#include "core/local_media/local_subtitle.h"

#include "core/base/errors.h"
#include "core/base/text_util.h"

#include <limits>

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
    // An absent or null translation is a valid empty one; a value of another type leaves the
    // optional unset and is refused below.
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
    // An unset field keeps the current value, but a set empty string replaces it, which is how a
    // translation can be cleared.
    return LocalSubtitle(c.startMs.value_or(m_startMs), c.endMs.value_or(m_endMs), c.text.value_or(m_text),
                         c.translation.value_or(m_translation));
}

// ---- LocalSubtitleList

namespace {

const QString kCueInvalid = QStringLiteral("本地字幕记录无效");

bool fits32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// Blank as text::trim sees it. Printable ASCII, the common case, settles it without decoding.
bool blankUtf8(QByteArrayView utf8)
{
    for (const char c : utf8) {
        // Bytes of multi-byte characters fail this test whether char is signed (negative) or
        // unsigned (above 0x7F), so text without printable ASCII goes on to the full decode, which
        // also recognises non-ASCII white space.
        if (c > ' ' && c < 0x7F)
            return false;
    }
    return text::trim(text::fromUtf8(utf8)).isEmpty();
}

QByteArrayView utf8Of(const json::Value& v)
{
    return QByteArrayView(v.GetString(), qsizetype(v.GetStringLength()));
}

} // namespace

LocalSubtitleList::LocalSubtitleList(const QList<LocalSubtitle>& cues)
{
    // Returning before reserve leaves the data pointer null, so an empty list allocates nothing.
    if (cues.isEmpty())
        return;
    reserve(cues.size());
    for (const LocalSubtitle& cue : cues)
        append(cue);
    squeeze();
}

LocalSubtitleList::LocalSubtitleList(std::initializer_list<LocalSubtitle> cues)
{
    if (cues.size() == 0)
        return;
    reserve(qsizetype(cues.size()));
    for (const LocalSubtitle& cue : cues)
        append(cue);
    squeeze();
}

// Gives data that this list alone owns: created on first use, copied when another list shares it.
// Writing without this call would change the other lists too.
LocalSubtitleList::Data& LocalSubtitleList::detach()
{
    if (!d)
        d = std::make_shared<Data>();
    else if (d.use_count() > 1)
        d = std::make_shared<Data>(*d);
    return *d;
}

qsizetype LocalSubtitleList::textEnd(qsizetype i) const
{
    // A text has no stored length, so a cue ends where the next one begins, and the last cue ends
    // with the buffer.
    return i + 1 < size() ? qsizetype(d->cues[size_t(i + 1)].textAt) : qsizetype(d->texts.size());
}

qint64 LocalSubtitleList::startMs(qsizetype i) const
{
    // When wideTimes is in use it holds two entries per cue, start at 2i and end at 2i + 1, and
    // the 32-bit fields are not read.
    return d->wideTimes.empty() ? d->cues[size_t(i)].startMs : d->wideTimes[size_t(2 * i)];
}

qint64 LocalSubtitleList::endMs(qsizetype i) const
{
    return d->wideTimes.empty() ? d->cues[size_t(i)].endMs : d->wideTimes[size_t(2 * i + 1)];
}

QByteArrayView LocalSubtitleList::textUtf8(qsizetype i) const
{
    const Cue& c = d->cues[size_t(i)];
    return QByteArrayView(d->texts.data() + c.textAt, qsizetype(c.translationAt - c.textAt));
}

QByteArrayView LocalSubtitleList::translationUtf8(qsizetype i) const
{
    const Cue& c = d->cues[size_t(i)];
    return QByteArrayView(d->texts.data() + c.translationAt, textEnd(i) - qsizetype(c.translationAt));
}

QString LocalSubtitleList::text(qsizetype i) const
{
    return text::fromUtf8(textUtf8(i));
}

QString LocalSubtitleList::translation(qsizetype i) const
{
    return text::fromUtf8(translationUtf8(i));
}

LocalSubtitle LocalSubtitleList::at(qsizetype i) const
{
    // The assertion exists in debug builds alone, and the accessors below index unchecked; value()
    // is the one to call with an index that may be out of range.
    Q_ASSERT(i >= 0 && i < size());
    return LocalSubtitle(startMs(i), endMs(i), text(i), translation(i));
}

QList<LocalSubtitle> LocalSubtitleList::toList() const
{
    QList<LocalSubtitle> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}

void LocalSubtitleList::reserve(qsizetype cues, qsizetype textBytes)
{
    Data& data = detach();
    data.cues.reserve(size_t(cues));
    if (textBytes > 0)
        data.texts.reserve(size_t(textBytes));
}

void LocalSubtitleList::append(const LocalSubtitle& cue)
{
    append(cue.startMs(), cue.endMs(), cue.text().toUtf8(), cue.translation().toUtf8());
}

void LocalSubtitleList::append(qint64 startMs, qint64 endMs, QByteArrayView textUtf8, QByteArrayView translationUtf8)
{
    Data& data = detach();
    // Offsets are 32 bits wide, so the buffer must stay within that range. Checking before
    // anything is written leaves the cues unchanged when this throws.
    if (data.texts.size() + size_t(textUtf8.size() + translationUtf8.size()) > std::numeric_limits<quint32>::max())
        throw FormatError(kCueInvalid);
    // Once wide, a list stays wide for later cues, even those whose times would fit. If the third
    // cue is the first too large, the two earlier ones move over as four entries and its own two
    // follow.
    const bool wide = !data.wideTimes.empty() || !fits32(startMs) || !fits32(endMs);
    if (wide && data.wideTimes.empty()) {
        // The first time that does not fit: the times so far move over.
        data.wideTimes.reserve(2 * data.cues.capacity() + 2);
        for (const Cue& c : data.cues) {
            data.wideTimes.push_back(c.startMs);
            data.wideTimes.push_back(c.endMs);
        }
    }
    // The text offset is the buffer size before the text is added, the translation offset the size
    // after it. With 10 bytes present, "Hi" and a 6-byte translation give offsets 10 and 12 and a
    // buffer of 18 bytes.
    Cue c{wide ? 0 : qint32(startMs), wide ? 0 : qint32(endMs), quint32(data.texts.size()), 0};
    data.texts.append(textUtf8.data(), size_t(textUtf8.size()));
    c.translationAt = quint32(data.texts.size());
    data.texts.append(translationUtf8.data(), size_t(translationUtf8.size()));
    data.cues.push_back(c);
    if (wide) {
        data.wideTimes.push_back(startMs);
        data.wideTimes.push_back(endMs);
    }
}

void LocalSubtitleList::append(const LocalSubtitleList& other, qsizetype from, qsizetype to)
{
    // Texts are copied as UTF-8 without decoding. The range is not checked, so it must lie within
    // the other list.
    for (qsizetype i = from; i < to; ++i)
        append(other.startMs(i), other.endMs(i), other.textUtf8(i), other.translationUtf8(i));
}

void LocalSubtitleList::replace(qsizetype i, const LocalSubtitle& cue)
{
    // Texts lie back to back, so one of a different length would shift the offsets of all later
    // cues; building a new list recomputes them. This list is assigned last and stays as it was if
    // an append throws.
    LocalSubtitleList next;
    next.reserve(size());
    next.append(*this, 0, i);
    next.append(cue);
    next.append(*this, i + 1, size());
    next.squeeze();
    *this = std::move(next);
}

void LocalSubtitleList::appendJson(const json::Value& object)
{
    if (!object.IsObject())
        throw TypeError(kCueInvalid);
    const auto start = json::integer(json::member(object, "startMs"));
    const auto end = json::integer(json::member(object, "endMs"));
    const json::Value* text = json::member(object, "text");
    const json::Value* translation = json::member(object, "translation");
    const bool noTranslation = !translation || translation->IsNull();
    // The same rules as LocalSubtitle::fromJson, tested on the parsed bytes so that loading a list
    // makes no QString for ordinary cues. Equal start and end times are refused.
    if (!start || *start < 0 || !end || *end <= *start || !text || !text->IsString() || blankUtf8(utf8Of(*text))
        || (!noTranslation && !translation->IsString()))
        throw FormatError(kCueInvalid);
    // A null translation is stored as empty, so writeJson later gives it back as an empty string.
    append(*start, *end, utf8Of(*text), noTranslation ? QByteArrayView() : utf8Of(*translation));
}

void LocalSubtitleList::writeJson(json::Writer& w) const
{
    w.beginArray();
    for (qsizetype i = 0; i < size(); ++i) {
        const QByteArrayView text = textUtf8(i);
        const QByteArrayView translation = translationUtf8(i);
        // Keys match LocalSubtitle::toJson, so either reader accepts the result. Lengths are
        // passed explicitly because the texts in the buffer have no terminator between them.
        w.beginObject()
            .field("startMs", startMs(i))
            .field("endMs", endMs(i))
            .field("text", std::string_view(text.data(), size_t(text.size())))
            .field("translation", std::string_view(translation.data(), size_t(translation.size())))
            .endObject();
    }
    w.endArray();
}

void LocalSubtitleList::squeeze()
{
    // Leaving before detach matters: a shared list that is already tight is not copied for
    // nothing.
    if (!d || (d->cues.capacity() == d->cues.size() && d->texts.capacity() == d->texts.size()))
        return;
    Data& data = detach();
    data.cues.shrink_to_fit();
    data.wideTimes.shrink_to_fit();
    data.texts.shrink_to_fit();
}

bool operator==(const LocalSubtitleList& a, const LocalSubtitleList& b)
{
    // Also covers two lists without data. A list without data and one whose data holds no cues are
    // equal as well, through the size comparison and the empty loop.
    if (a.d == b.d)
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.startMs(i) != b.startMs(i) || a.endMs(i) != b.endMs(i) || a.textUtf8(i) != b.textUtf8(i)
            || a.translationUtf8(i) != b.translationUtf8(i))
            return false;
    }
    return true;
}
