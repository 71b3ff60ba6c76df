#pragma once

// One thin layer over RapidJSON: strict readers and an order-keeping writer.
// RapidJSON keeps member order, tells 300 from 300.0 and validates UTF-8.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace json {

using Value = rapidjson::Value;
using Document = rapidjson::Document;
using Allocator = rapidjson::Document::AllocatorType;

// Parses any JSON text (top-level scalars too), refusing invalid UTF-8, a NUL byte anywhere,
// trailing content and nesting deeper than 512 arrays or objects. A whole UTF-8 byte-order mark
// at the start is skipped; part of one is refused. The parse is iterative: no input can exhaust
// the stack.
std::optional<Document> tryParse(const QByteArray& bytes);
// As tryParse, but parsing in place: the document's strings point into `bytes`, which the parse
// changes (a failed parse leaves it changed too). The document is valid only while `bytes` lives
// unchanged; a large text is not copied a second time.
std::optional<Document> tryParseInPlace(QByteArray& bytes);
// As tryParse, but fails with FormatError(failureMessage).
Document parse(const QByteArray& bytes, const QString& failureMessage);

// Member of an object, or nullptr when `object` is no object or lacks the key.
const Value* member(const Value& object, std::string_view key);
Value* member(Value& object, std::string_view key);

// An integer written without fraction or exponent: 300 is one, 300.0 and 3e2 are not.
bool isInteger(const Value& v);
std::optional<qint64> integer(const Value* v);
// Any JSON number, integer or not.
std::optional<double> number(const Value* v);
std::optional<QString> string(const Value* v);
bool isTrue(const Value* v);        // exactly the literal true
std::optional<bool> boolean(const Value* v);

QString toQString(const Value& stringValue);
Value makeString(const QString& s, Allocator& allocator);
Value makeString(std::string_view s, Allocator& allocator);

// Compact JSON text of a value, members in stored order.
QByteArray serialize(const Value& v);

// Streaming writer: keys come out in the order they are given; 1.0 is written as 1.0.
class Writer {
public:
    Writer();
    Writer& beginObject();
    Writer& endObject();
    Writer& beginArray();
    Writer& endArray();
    Writer& key(std::string_view k);
    Writer& key(const char* k) { return key(std::string_view(k)); }
    Writer& key(const QString& k);
    Writer& value(const QString& s);
    Writer& value(const char* s);
    Writer& value(std::string_view s);
    Writer& value(bool b);
    Writer& value(int i);
    Writer& value(qint64 i);
    Writer& value(long i) { return value(qint64(i)); }
    Writer& value(unsigned i) { return value(qint64(i)); }
    Writer& value(double d);
    Writer& value(const Value& v);
    Writer& null();
    template <typename T>
    Writer& field(std::string_view k, const T& v) { key(k); return value(v); }
    Writer& nullField(std::string_view k) { key(k); return null(); }

    // The text written so far; call once the top-level value is complete.
    QByteArray bytes() const;

private:
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

} // namespace json
