#include "core/base/json.h"

#include "core/base/errors.h"
#include "core/base/text_util.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace json {

namespace {

// Deeper nesting than any of our files or answers uses. The parse itself is iterative, but
// writing, copying and validating a value walk it recursively, so the depth has to stay bounded.
constexpr unsigned kMaxDepth = 512;

// Hands the parser's events to the document, refusing input nested deeper than kMaxDepth.
class DepthLimit {
public:
    explicit DepthLimit(Document& doc) : m_doc(doc) {}
    bool Null() { return m_doc.Null(); }
    bool Bool(bool b) { return m_doc.Bool(b); }
    bool Int(int i) { return m_doc.Int(i); }
    bool Uint(unsigned i) { return m_doc.Uint(i); }
    bool Int64(int64_t i) { return m_doc.Int64(i); }
    bool Uint64(uint64_t i) { return m_doc.Uint64(i); }
    bool Double(double d) { return m_doc.Double(d); }
    // Numbers arrive as their text (the parser has checked its form) and are converted here.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return number(s, s + n); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return noSurrogate(s, n) && m_doc.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return noSurrogate(s, n) && m_doc.Key(s, n, copy); }
    bool StartObject() { return enter() && m_doc.StartObject(); }
    bool StartArray() { return enter() && m_doc.StartArray(); }
    bool EndObject(rapidjson::SizeType n) { --m_depth; return m_doc.EndObject(n); }
    bool EndArray(rapidjson::SizeType n) { --m_depth; return m_doc.EndArray(n); }

private:
    bool enter() { return ++m_depth <= kMaxDepth; }

    // The parser turns a lone low surrogate escape ("\udd66") into bytes that are no UTF-8;
    // such a value, written back, would make its file unreadable.
    static bool noSurrogate(const char* s, rapidjson::SizeType n)
    {
        for (rapidjson::SizeType i = 0; i + 1 < n; ++i) {
            if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0)
                return false;
        }
        return true;
    }

    // An integer that fits 64 bits stays an integer, any other number becomes the nearest
    // double, so a written double reads back as itself (the parser's own conversion is off by
    // a little for long fractions, and its exact mode misreads zeros such as 0e-166).
    bool number(const char* begin, const char* end)
    {
        if (std::find_if(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*begin == '-') {
                int64_t i = 0;
                if (const auto r = std::from_chars(begin, end, i); r.ec == std::errc() && r.ptr == end)
                    return m_doc.Int64(i);
            } else {
                uint64_t u = 0;
                if (const auto r = std::from_chars(begin, end, u); r.ec == std::errc() && r.ptr == end)
                    return m_doc.Uint64(u);
            }
        }
        double d = 0;
        const auto r = std::from_chars(begin, end, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small for a double reads as zero; too large is refused.
            long double wide = 0;
            const auto w = std::from_chars(begin, end, wide);
            if (w.ec != std::errc() || std::fabs(wide) > std::numeric_limits<double>::max())
                return false;
            d = std::signbit(wide) ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || r.ptr != end) {
            return false;
        }
        return m_doc.Double(d);
    }

    Document& m_doc;
    unsigned m_depth = 0;
};

// The parse both readers share: `Stream` reads the text, `extraFlags` says how.
template <unsigned extraFlags, typename Stream>
std::optional<Document> parseStream(Stream& stream)
{
    Document doc;
    bool ok = false;
    auto generate = [&](Document& target) {
        DepthLimit handler(target);
        rapidjson::Reader reader;
        constexpr unsigned flags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag
            | rapidjson::kParseNumbersAsStringsFlag | extraFlags;
        ok = !reader.Parse<flags>(stream, handler).IsError();
        return ok;
    };
    doc.Populate(generate);
    if (!ok)
        return std::nullopt;
    return doc;
}

// Where the text starts: after a whole UTF-8 byte-order mark. Part of one is not skipped (the
// parser would skip its bytes one at a time). None when the text holds a NUL, which would end it
// early for the parser and hide whatever follows.
std::optional<qsizetype> textStart(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    return bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

} // namespace

std::optional<Document> tryParse(const QByteArray& bytes)
{
    const auto start = textStart(bytes);
    if (!start)
        return std::nullopt;
    rapidjson::MemoryStream stream(bytes.constData() + *start, size_t(bytes.size() - *start));
    return parseStream<0>(stream);
}

std::optional<Document> tryParseInPlace(QByteArray& bytes)
{
    const auto start = textStart(bytes);
    if (!start)
        return std::nullopt;
    // The in-place stream stops at the terminating NUL every QByteArray has.
    rapidjson::InsituStringStream stream(bytes.data() + *start);
    return parseStream<rapidjson::kParseInsituFlag>(stream);
}

Document parse(const QByteArray& bytes, const QString& failureMessage)
{
    auto doc = tryParse(bytes);
    if (!doc)
        throw FormatError(failureMessage);
    return std::move(*doc);
}

const Value* member(const Value& object, std::string_view key)
{
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(Value(rapidjson::StringRef(key.data(), rapidjson::SizeType(key.size()))));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

Value* member(Value& object, std::string_view key)
{
    return const_cast<Value*>(member(static_cast<const Value&>(object), key));
}

bool isInteger(const Value& v)
{
    return v.IsInt64() || v.IsUint64();
}

std::optional<qint64> integer(const Value* v)
{
    if (!v || !v->IsInt64())
        return std::nullopt;
    return v->GetInt64();
}

std::optional<double> number(const Value* v)
{
    if (!v || !v->IsNumber())
        return std::nullopt;
    return v->GetDouble();
}

std::optional<QString> string(const Value* v)
{
    if (!v || !v->IsString())
        return std::nullopt;
    return toQString(*v);
}

bool isTrue(const Value* v)
{
    return v && v->IsTrue();
}

std::optional<bool> boolean(const Value* v)
{
    if (!v || !v->IsBool())
        return std::nullopt;
    return v->GetBool();
}

QString toQString(const Value& v)
{
    // A leading U+FEFF in a value is text and must stay.
    return text::fromUtf8(QByteArrayView(v.GetString(), qsizetype(v.GetStringLength())));
}

Value makeString(const QString& s, Allocator& allocator)
{
    const QByteArray utf8 = s.toUtf8();
    return Value(utf8.constData(), rapidjson::SizeType(utf8.size()), allocator);
}

Value makeString(std::string_view s, Allocator& allocator)
{
    return Value(s.data(), rapidjson::SizeType(s.size()), allocator);
}

QByteArray serialize(const Value& v)
{
    Writer w;
    w.value(v);
    return w.bytes();
}

Writer::Writer() : m_writer(m_buffer) {}

Writer& Writer::beginObject() { m_writer.StartObject(); return *this; }
Writer& Writer::endObject() { m_writer.EndObject(); return *this; }
Writer& Writer::beginArray() { m_writer.StartArray(); return *this; }
Writer& Writer::endArray() { m_writer.EndArray(); return *this; }

Writer& Writer::key(std::string_view k)
{
    m_writer.Key(k.data(), rapidjson::SizeType(k.size()));
    return *this;
}

Writer& Writer::key(const QString& k)
{
    const QByteArray utf8 = k.toUtf8();
    m_writer.Key(utf8.constData(), rapidjson::SizeType(utf8.size()), true);
    return *this;
}

Writer& Writer::value(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    m_writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()), true);
    return *this;
}

Writer& Writer::value(const char* s) { return value(std::string_view(s)); }

Writer& Writer::value(std::string_view s)
{
    m_writer.String(s.data(), rapidjson::SizeType(s.size()), true);
    return *this;
}

Writer& Writer::value(bool b) { m_writer.Bool(b); return *this; }
Writer& Writer::value(int i) { m_writer.Int(i); return *this; }
Writer& Writer::value(qint64 i) { m_writer.Int64(i); return *this; }

Writer& Writer::value(double d)
{
    // JSON has no NaN or infinity; a caller that lets one through gets null rather than broken text.
    if (!std::isfinite(d))
        m_writer.Null();
    else
        m_writer.Double(d);
    return *this;
}

Writer& Writer::value(const Value& v) { v.Accept(m_writer); return *this; }
Writer& Writer::null() { m_writer.Null(); return *this; }

QByteArray Writer::bytes() const
{
    return QByteArray(m_buffer.GetString(), qsizetype(m_buffer.GetSize()));
}

} // namespace json
