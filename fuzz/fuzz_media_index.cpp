// libFuzzer target for the media index records: the bytes are read as the index file's JSON, and
// every object in them as a media item and as the library record. Checks that only format and
// type failures escape, and that a record read once writes text that reads back to the same
// record and the same text.
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/local_media/local_media_item.h"
#include "core/local_media/local_media_library.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "media index fuzz check failed: %s\n", what);
        std::abort();
    }
}

template <typename Record>
void readRecord(const json::Value& value)
{
    try {
        const Record first = Record::fromJson(value);
        const QByteArray text = first.toJson();
        const auto reread = json::tryParse(text);
        check(reread.has_value(), "written record is no JSON");
        const Record second = Record::fromJson(*reread);
        check(second == first, "record changed on the way back");
        check(second.toJson() == text, "written text changed on the way back");
    } catch (const FormatError& e) {
        check(!e.message().isEmpty(), "empty failure text");
    } catch (const TypeError& e) {
        check(!e.message().isEmpty(), "empty failure text");
    }
}

void readAny(const json::Value& value)
{
    readRecord<LocalMediaItem>(value);
    readRecord<LocalMediaLibrary>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto doc = json::tryParse(bytes);
    if (!doc)
        return 0;
    readAny(*doc);
    // The index itself: {"version":1,"items":[...],"library":{...}}.
    if (const json::Value* items = json::member(*doc, "items"); items && items->IsArray()) {
        for (const auto& item : items->GetArray())
            readAny(item);
    }
    if (const json::Value* library = json::member(*doc, "library"))
        readAny(*library);
    return 0;
}
