/*
 * Turns a media record into JSON and back, and derives changed copies of it. An item holds its
 * data in one constant Fields object, so a change goes through copyWith, which copies the fields,
 * applies the given values and builds a new item. fromJson reads the scalars first, then the cue
 * list, whose length decides which per-cue indexes are kept; indexes outside it are dropped, while
 * invalid scalars refuse the record. toJson writes the keys that fromJson reads, and roundTrip
 * passes an item through both.
 */
#include "core/local_media/local_media_item.h"

#include "core/base/errors.h"
#include "core/base/text_util.h"

#include <cmath>

QString localDefaultAlbum()
{
    return QStringLiteral("默认专辑");
}

namespace {

const QString kItemInvalid = QStringLiteral("本地媒体记录无效");

// A missing key and an explicit null mean the same; toJson relies on this when it writes null for
// an unset legacySourceKey or selectedSubtitle.
bool absentOrNull(const json::Value* v)
{
    return !v || v->IsNull();
}

// The cue index a map key names, when it is a decimal integer within the cue list.
std::optional<int> cueKey(const json::Value& key, int cueCount)
{
    // An optional sign and leading zeros are accepted: "+3" and "03" both give 3. An empty key or
    // a lone sign has no digits and gives nothing.
    const char* s = key.GetString();
    const rapidjson::SizeType n = key.GetStringLength();
    rapidjson::SizeType i = 0;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    if (i == n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        // With 20 cues, "21" stops here, "20" passes and is refused by the range test after the
        // loop, and "19" is returned.
        value = value * 10 + (s[i] - '0');
        if (value > cueCount)
            return std::nullopt; // also keeps long digit runs from overflowing
    }
    // "-0" is still index 0; other negative numbers name no cue.
    if (negative && value != 0)
        return std::nullopt;
    if (value >= cueCount)
        return std::nullopt;
    return int(value);
}

std::optional<int> cueIndex(qint64 value, int cueCount)
{
    // Compared at 64 bits before the cast; narrowing 4294967296 first would turn it into 0.
    if (value < 0 || value >= cueCount)
        return std::nullopt;
    return int(value);
}

bool isDayKey(const json::Value& key)
{
    // Checks the pattern alone, not the calendar. The terminator is taken off the size, so a key
    // needs exactly 10 characters, and the length test keeps the loop within the key.
    static constexpr char shape[] = "dddd-dd-dd";
    if (key.GetStringLength() != sizeof(shape) - 1)
        return false;
    const char* s = key.GetString();
    for (size_t i = 0; i < sizeof(shape) - 1; ++i) {
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != '-')
            return false;
    }
    return true;
}

// A list or object in the wrong place is a type failure, not a format error.
const json::Value* optionalObject(const json::Value& object, std::string_view key)
{
    const json::Value* v = json::member(object, key);
    if (absentOrNull(v))
        return nullptr;
    if (!v->IsObject())
        throw TypeError(QStringLiteral("本地媒体记录无效"));
    return v;
}

// An element that is not an integer refuses the whole record, but an integer outside the cue list
// is dropped: with 3 cues, [0, 2, 7] gives 0 and 2.
LocalCueSet readCueSet(const json::Value& object, std::string_view key, int cueCount)
{
    LocalCueSet out;
    const json::Value* v = json::member(object, key);
    if (absentOrNull(v))
        return out;
    if (!v->IsArray())
        throw TypeError(kItemInvalid);
    out.reserve(qsizetype(v->Size()));
    for (const auto& element : v->GetArray()) {
        const auto n = json::integer(&element);
        if (!n)
            throw TypeError(kItemInvalid);
        if (const auto index = cueIndex(*n, cueCount))
            out.insert(*index);
    }
    return out;
}

LocalCueTimes readCueTimes(const json::Value& object, std::string_view key, int cueCount)
{
    LocalCueTimes out;
    const json::Value* v = optionalObject(object, key);
    if (!v)
        return out;
    out.reserve(qsizetype(v->MemberCount()));
    for (const auto& m : v->GetObject()) {
        // More lenient than readCueSet: an entry with a bad key, a non-integer or a negative value
        // is skipped and the others stay.
        const auto index = cueKey(m.name, cueCount);
        const auto value = json::integer(&m.value);
        if (index && value && *value >= 0)
            out.insert(*index, *value);
    }
    return out;
}

// Expects v to be null or an object, as optionalObject returns it, because GetObject must not be
// used on another type.
LocalCueTexts readCueTexts(const json::Value* v, int cueCount)
{
    LocalCueTexts out;
    if (!v)
        return out;
    for (const auto& m : v->GetObject()) {
        const auto index = cueKey(m.name, cueCount);
        if (index && m.value.IsString())
            out.insert(*index, json::toQString(m.value));
    }
    return out;
}

void writeCueSet(json::Writer& w, std::string_view key, const LocalCueSet& set)
{
    w.key(key).beginArray();
    // Sorted, so equal sets are written alike whatever the order of insertion.
    for (int index : set.sorted())
        w.value(index);
    w.endArray();
}

template <typename V>
void writeCueMap(json::Writer& w, std::string_view key, const OrderedMap<int, V>& map)
{
    w.key(key).beginObject();
    for (const auto& [index, value] : map) {
        // JSON keys are strings, so the index is written in decimal, the form cueKey reads. An int
        // takes at most 11 characters with its sign, plus the terminator.
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", index);
        w.key(std::string_view(digits, size_t(n)));
        if constexpr (std::is_same_v<V, LocalSentenceHistory>)
            value.toJson(w);
        else
            w.value(value);
    }
    w.endObject();
}

// Without a change the target stays. A change that holds an empty value does replace it, which is
// how a text or list is cleared.
template <typename T>
void keepOr(T& target, const std::optional<T>& change)
{
    if (change)
        target = *change;
}

} // namespace

LocalMediaItem LocalMediaItem::fromJson(const json::Value& object)
{
    if (!object.IsObject())
        throw TypeError(kItemInvalid);

    // 1. Scalars, checked together.
    Fields f;
    // Bad scalars clear this flag instead of throwing, so they all end in the same FormatError,
    // before the cues are read.
    bool ok = true;
    auto requiredText = [&](std::string_view key, bool blankAllowed, QString& out) {
        const auto s = json::string(json::member(object, key));
        // blankAllowed lets whitespace through, not the empty string: a single space is accepted
        // as an id but not as a title.
        if (!s || (blankAllowed ? s->isEmpty() : text::trim(*s).isEmpty()))
            ok = false;
        else
            out = *s;
    };
    requiredText("id", true, f.id);
    requiredText("title", false, f.title);
    requiredText("path", true, f.path);

    // An absent or null key leaves the default of Fields. The fallbacks that the readers store for
    // a bad value do not survive, because returning false refuses the record.
    auto optional = [&](std::string_view key, auto read) {
        const json::Value* v = json::member(object, key);
        if (!absentOrNull(v) && !read(v))
            ok = false;
    };
    optional("album", [&](const json::Value* v) {
        const auto s = json::string(v);
        if (s)
            f.album = *s;
        return s.has_value();
    });
    optional("video", [&](const json::Value* v) {
        const auto b = json::boolean(v);
        f.video = b.value_or(false);
        return b.has_value();
    });
    optional("positionMs", [&](const json::Value* v) {
        const auto n = json::integer(v);
        f.positionMs = n.value_or(0);
        return n && *n >= 0;
    });
    optional("speed", [&](const json::Value* v) {
        const auto d = json::number(v);
        f.speed = d.value_or(1.0);
        return d && std::isfinite(*d) && *d > 0 && *d <= 4;
    });
    optional("subtitleOffsetMs", [&](const json::Value* v) {
        const auto n = json::integer(v);
        f.subtitleOffsetMs = n.value_or(0);
        return n.has_value();
    });
    optional("repeatDelaySeconds", [&](const json::Value* v) {
        const auto n = json::integer(v);
        f.repeatDelaySeconds = n && *n >= 0 && *n <= 60 ? int(*n) : 3;
        return n && *n >= 0 && *n <= 60;
    });
    optional("autoSkipGaps", [&](const json::Value* v) {
        const auto b = json::boolean(v);
        f.autoSkipGaps = b.value_or(true);
        return b.has_value();
    });
    // Held back until the cue count is known; its range is checked last.
    std::optional<qint64> selected;
    optional("selectedSubtitle", [&](const json::Value* v) {
        selected = json::integer(v);
        return selected.has_value();
    });
    if (!ok)
        throw FormatError(kItemInvalid);

    // 2. Cues.
    if (const json::Value* cues = json::member(object, "subtitles"); !absentOrNull(cues)) {
        if (!cues->IsArray())
            throw TypeError(kItemInvalid);
        // One pass for the room the texts take, so the list is allocated once.
        qsizetype textBytes = 0;
        for (const auto& cue : cues->GetArray()) {
            for (const char* key : {"text", "translation"}) {
                if (const json::Value* v = json::member(cue, key); v && v->IsString())
                    textBytes += qsizetype(v->GetStringLength());
            }
        }
        f.subtitles.reserve(qsizetype(cues->Size()), textBytes);
        for (const auto& cue : cues->GetArray())
            f.subtitles.appendJson(cue);
    }
    // The index checks below depend on this count, so the cues must be read completely before
    // them.
    const int cueCount = int(f.subtitles.size());

    // 3. Maps must be objects.
    const json::Value* notes = optionalObject(object, "notes");
    const json::Value* history = optionalObject(object, "history");
    const json::Value* screenshots = optionalObject(object, "screenshots");
    const json::Value* study = optionalObject(object, "studyMsByDay");

    // 4. Legacy key.
    if (const json::Value* key = json::member(object, "legacySourceKey"); !absentOrNull(key)) {
        if (!key->IsString())
            throw FormatError(QStringLiteral("旧版来源记录无效"));
        f.legacySourceKey = json::toQString(*key);
    }

    // 5-9. Per-sentence state, invalid indexes dropped.
    f.mastered = readCueSet(object, "mastered", cueCount);
    f.ignored = readCueSet(object, "ignored", cueCount);
    f.wrong = readCueSet(object, "wrong", cueCount);
    f.reviewAt = readCueTimes(object, "reviewAt", cueCount);
    f.reviewStartedAt = readCueTimes(object, "reviewStartedAt", cueCount);
    f.reviewProgress = readCueTimes(object, "reviewProgress", cueCount);
    f.notes = readCueTexts(notes, cueCount);
    f.screenshots = readCueTexts(screenshots, cueCount);
    if (history) {
        f.history.reserve(qsizetype(history->MemberCount()));
        for (const auto& m : history->GetObject()) {
            // The key is tested first, so history for an index outside the cue list is not parsed
            // at all.
            if (const auto index = cueKey(m.name, cueCount))
                f.history.insert(*index, LocalSentenceHistory::fromJson(m.value));
        }
    }
    if (study) {
        for (const auto& m : study->GetObject()) {
            const auto value = json::integer(&m.value);
            if (isDayKey(m.name) && value && *value >= 0)
                f.studyMsByDay.insert(json::toQString(m.name), *value);
        }
    }

    // 10.
    if (selected)
        f.selectedSubtitle = cueIndex(*selected, cueCount);
    return LocalMediaItem(std::move(f));
}

// Spare capacity is released while the fields can still be changed; after make_shared they are
// constant.
LocalMediaItem::LocalMediaItem(Fields fields)
{
    fields.subtitles.squeeze();
    for (LocalCueSet* set : {&fields.mastered, &fields.ignored, &fields.wrong})
        set->squeeze();
    for (LocalCueTimes* times : {&fields.reviewAt, &fields.reviewStartedAt, &fields.reviewProgress})
        times->squeeze();
    fields.history.squeeze();
    m_fields = std::make_shared<const Fields>(std::move(fields));
}

const LocalMediaItem::Fields& LocalMediaItem::emptyFields()
{
    static const Fields empty;
    return empty;
}

void LocalMediaItem::toJson(json::Writer& w) const
{
    const Fields& f = fields();
    w.beginObject()
        .field("id", f.id)
        .field("title", f.title)
        .field("path", f.path)
        .field("album", f.album)
        .field("video", f.video);
    w.key("subtitles");
    f.subtitles.writeJson(w);
    w.field("positionMs", f.positionMs);
    writeCueSet(w, "mastered", f.mastered);
    writeCueSet(w, "ignored", f.ignored);
    writeCueSet(w, "wrong", f.wrong);
    writeCueMap(w, "reviewAt", f.reviewAt);
    writeCueMap(w, "reviewStartedAt", f.reviewStartedAt);
    writeCueMap(w, "reviewProgress", f.reviewProgress);
    writeCueMap(w, "notes", f.notes);
    writeCueMap(w, "history", f.history);
    w.key("studyMsByDay").beginObject();
    for (const auto& [day, ms] : f.studyMsByDay)
        w.key(day).value(ms);
    w.endObject();
    writeCueMap(w, "screenshots", f.screenshots);
    if (f.legacySourceKey)
        w.field("legacySourceKey", *f.legacySourceKey);
    else
        w.nullField("legacySourceKey");
    w.field("speed", double(f.speed))
        .field("subtitleOffsetMs", f.subtitleOffsetMs)
        .field("repeatDelaySeconds", f.repeatDelaySeconds)
        .field("autoSkipGaps", f.autoSkipGaps);
    if (f.selectedSubtitle)
        w.field("selectedSubtitle", *f.selectedSubtitle);
    else
        w.nullField("selectedSubtitle");
    w.endObject();
}

QByteArray LocalMediaItem::toJson() const
{
    json::Writer w;
    toJson(w);
    return w.bytes();
}

// Gives the item as a reader of its JSON would see it: indexes outside the cue list are gone, and
// values that fromJson refuses, such as a negative position, throw here.
LocalMediaItem LocalMediaItem::roundTrip() const
{
    // JSON has no infinity or NaN: such a speed must not come back as the default.
    if (!std::isfinite(speed()))
        throw FormatError(kItemInvalid);
    const json::Document doc = json::parse(toJson(), kItemInvalid);
    return fromJson(doc);
}

LocalMediaItem LocalMediaItem::copyWith(const Changes& c) const
{
    // A full copy, so this item stays unchanged. The new values are not range-checked here;
    // fromJson does that.
    Fields n = fields();
    keepOr(n.title, c.title);
    keepOr(n.album, c.album);
    // Per-cue sets and maps are keyed by position in this list and are not renumbered here, so a
    // change that moves cues needs matching sets and maps in the same Changes.
    keepOr(n.subtitles, c.subtitles);
    keepOr(n.positionMs, c.positionMs);
    keepOr(n.mastered, c.mastered);
    keepOr(n.ignored, c.ignored);
    keepOr(n.wrong, c.wrong);
    keepOr(n.reviewAt, c.reviewAt);
    keepOr(n.reviewStartedAt, c.reviewStartedAt);
    keepOr(n.reviewProgress, c.reviewProgress);
    keepOr(n.notes, c.notes);
    keepOr(n.history, c.history);
    keepOr(n.studyMsByDay, c.studyMsByDay);
    keepOr(n.screenshots, c.screenshots);
    // An unset value means keep, so the legacy key and the selected subtitle can be set here but
    // not cleared.
    if (c.legacySourceKey)
        n.legacySourceKey = c.legacySourceKey;
    keepOr(n.speed, c.speed);
    keepOr(n.subtitleOffsetMs, c.subtitleOffsetMs);
    keepOr(n.repeatDelaySeconds, c.repeatDelaySeconds);
    keepOr(n.autoSkipGaps, c.autoSkipGaps);
    if (c.selectedSubtitle)
        n.selectedSubtitle = c.selectedSubtitle;
    return LocalMediaItem(std::move(n));
}
