/*
 * Turns the loaded media items and the library record into what the library page lists: albums in
 * order, the items of the current view, and those left after search and filter. LocalLibraryData
 * works out figures and lowercased texts per item once, and the later steps refer to items by
 * their index in its list. A view is built in a fixed order: group the albums, find the due items,
 * pick the view's items, filter, sort. computeLocalLibraryView runs that whole chain, while
 * LocalLibraryViewCache::update runs the same steps but keeps results whose inputs did not change.
 */
#include "core/local_learning/local_media_library_view.h"

#include "core/base/text_util.h"
#include "core/local_learning/local_learning_rules.h"

#include <algorithm>
#include <limits>

namespace {

// Bytes of multi-byte UTF-8 characters are 0x80 or above, so testing single bytes cannot take part
// of one for a letter.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Counted on the UTF-8 text as the cue list holds it: words are ASCII letters, and the
// apostrophes (' and U+2019, three bytes) join two letter runs.
int wordsIn(QByteArrayView text)
{
    // "don't stop" gives 2. "mp3s" also gives 2, because a digit ends a letter run and does not
    // join the next one.
    int count = 0;
    const qsizetype n = text.size();
    const char* s = text.data();
    auto apostrophe = [&](qsizetype i) -> qsizetype {
        if (s[i] == '\'')
            return 1;
        if (i + 2 < n && s[i] == '\xE2' && s[i + 1] == '\x80' && s[i + 2] == '\x99')
            return 3;
        return 0;
    };
    qsizetype i = 0;
    while (i < n) {
        if (!isAsciiLetter(s[i])) {
            ++i;
            continue;
        }
        ++count;
        while (i < n && isAsciiLetter(s[i]))
            ++i;
        // An apostrophe joins two letter runs into one word.
        while (i < n) {
            const qsizetype width = apostrophe(i);
            // i + width is checked against n before s[i + width] is read. In "dogs' tails" a space
            // follows the apostrophe, so the word ends at "dogs" and the outer loop steps over the
            // apostrophe.
            if (width == 0 || i + width >= n || !isAsciiLetter(s[i + width]))
                break;
            i += width;
            while (i < n && isAsciiLetter(s[i]))
                ++i;
        }
    }
    return count;
}

std::optional<qint64> parseHex(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        int v;
        if (u >= u'0' && u <= u'9')
            v = u - u'0';
        else if (u >= u'a' && u <= u'f')
            v = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            v = u - u'A' + 10;
        else
            return std::nullopt;
        // Checked before the multiplication: a value up to the limit shifted right by 4 still fits
        // qint64 after times 16 plus 15, so the next digit cannot overflow.
        if (value > (quint64(std::numeric_limits<qint64>::max()) >> 4))
            return std::nullopt;
        value = value * 16 + quint64(v);
    }
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(value);
}

// Progress differences lie between -1 and 1; a plain cast to int would turn 0.25 into 0 and make
// different albums or items look equal.
int signOf(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Reduced to -1, 0 or 1, the same scale as threeWay and signOf, so callers can negate the result
// for a descending order.
int plainCompare(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// albumItems returns a reference, so an unknown album needs an empty list that outlives the call.
const QList<int> noItems;

} // namespace

int localLibraryWordCount(const LocalMediaItem& item)
{
    int count = 0;
    const LocalSubtitleList& cues = item.subtitles();
    for (qsizetype i = 0; i < cues.size(); ++i)
        count += wordsIn(cues.textUtf8(i));
    return count;
}

qint64 localLibraryImportedMs(const LocalMediaItem& item, const LocalMediaLibrary& library)
{
    if (const auto* source = library.sources().find(item.id()))
        return source->importedMs();
    const QString& id = item.id();
    // Only the part before the first dash is read, or the whole id without one. "5f5e100-1" gives
    // 0x5f5e100 = 100000000 microseconds, so 100000 ms. An id that starts with a dash leaves an
    // empty part, which parseHex refuses, and the result is 0.
    const qsizetype dash = id.indexOf(QLatin1Char('-'));
    const auto micros = parseHex(dash < 0 ? QStringView(id) : QStringView(id).left(dash));
    return micros ? *micros / 1000 : 0;
}

LocalLibraryItemFigures LocalLibraryItemFigures::of(const LocalMediaItem& item, const LocalMediaLibrary& library)
{
    LocalLibraryItemFigures f;
    f.cueCount = int(item.subtitles().size());
    f.wordCount = localLibraryWordCount(item);
    f.importedMs = localLibraryImportedMs(item, library);
    // Only the counts that hold at any time are kept; the due ones come from the review times.
    const LocalCueCounts counts = localCueCounts(item, 0);
    f.doneCount = counts.finished;
    f.masteredCount = counts.mastered;
    f.ignoredCount = counts.ignored;
    f.hasOpenCue = counts.open > 0;
    // A review time can exist for an index past the last cue, or for a cue that is ignored or not
    // mastered; such times must not count as due.
    for (const auto& [i, at] : item.reviewAt()) {
        if (i < f.cueCount && item.mastered().contains(i) && !item.ignored().contains(i))
            f.reviewTimes.push_back(at);
    }
    // pending reads only the front and reviewCount does a binary search, so both depend on this
    // ascending order.
    std::sort(f.reviewTimes.begin(), f.reviewTimes.end());
    return f;
}

bool LocalLibraryItemFigures::pending(qint64 nowMs) const
{
    // The earliest review time is enough: if it has not come, none of the later ones has.
    return cueCount == 0 || hasOpenCue || (!reviewTimes.empty() && reviewTimes.front() <= nowMs);
}

int LocalLibraryItemFigures::reviewCount(qint64 nowMs) const
{
    // upper_bound makes a time equal to nowMs count as due. With the times 100, 200, 200, 300 and
    // nowMs 200 the result is 3.
    return int(std::upper_bound(reviewTimes.begin(), reviewTimes.end(), nowMs) - reviewTimes.begin());
}

double localLibraryProgress(const std::vector<const LocalLibraryItemFigures*>& figures)
{
    // Cues are summed before dividing, so long items weigh more than short ones: 1 of 10 and 30 of
    // 30 give 31/40 = 0.775, not the mean of the two shares.
    qint64 total = 0, done = 0;
    for (const auto* f : figures) {
        total += f->cueCount;
        done += f->doneCount;
    }
    if (total == 0)
        return 0;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

LocalLibraryData::LocalLibraryData(QList<LocalMediaItem> items, LocalMediaLibrary library)
    : m_items(std::move(items)), m_library(std::move(library))
{
    // The three lists filled below run parallel to m_items; entry i of each belongs to item i. Use
    // the members here, since the parameters have already been moved from.
    m_figures.reserve(size_t(m_items.size()));
    m_lowerTitles.reserve(m_items.size());
    m_lowerTitleAlbums.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        const auto& item = m_items[i];
        m_figures.push_back(LocalLibraryItemFigures::of(item, m_library));
        m_lowerTitles << item.title().toLower();
        m_lowerTitleAlbums << (item.title() + QLatin1Char(' ') + item.album()).toLower();
        // When two items share an id, the later index replaces the earlier one.
        m_indexById.insert(item.id(), i);
    }
}

const QList<int>& LocalLibraryView::albumItems(const QString& album) const
{
    const auto* items = albumMap.find(album);
    return items ? *items : noItems;
}

double localLibraryAlbumProgress(const QList<int>& items, const LocalLibraryData& data)
{
    std::vector<const LocalLibraryItemFigures*> figures;
    figures.reserve(size_t(items.size()));
    for (int i : items)
        figures.push_back(&data.figures(i));
    return localLibraryProgress(figures);
}

// The chosen key decides first and the exact album name breaks ties, so two different names do not
// compare equal. Descending order negates the final result and so reverses the tie-break as well.
int compareLocalLibraryAlbums(const QString& a, const QString& b, const LocalLibraryData& data,
                              const OrderedMap<QString, QList<int>>& albumMap)
{
    const auto& prefs = data.library().preferences();
    int result = 0;
    switch (prefs.albumSort()) {
    case LocalAlbumSort::name:
        result = compareLocalMediaNames(a, b);
        break;
    case LocalAlbumSort::mediaCount:
        result = threeWay(albumMap.value(a).size(), albumMap.value(b).size());
        break;
    case LocalAlbumSort::progress:
        result = signOf(localLibraryAlbumProgress(albumMap.value(a), data)
                        - localLibraryAlbumProgress(albumMap.value(b), data));
        break;
    }
    if (result == 0)
        result = plainCompare(a, b);
    return prefs.albumAscending() ? result : -result;
}

int compareLocalLibraryMedia(int a, int b, const LocalLibraryData& data)
{
    const auto& prefs = data.library().preferences();
    const auto& fa = data.figures(a);
    const auto& fb = data.figures(b);
    int result = 0;
    switch (prefs.mediaSort()) {
    case LocalMediaSort::name:
        result = compareLocalMediaNames(data.items()[a].title(), data.items()[b].title());
        break;
    case LocalMediaSort::imported:
        result = threeWay(fa.importedMs, fb.importedMs);
        break;
    case LocalMediaSort::subtitles:
        result = threeWay(fa.cueCount, fb.cueCount);
        break;
    case LocalMediaSort::progress:
        result = signOf(localLibraryProgress({&fa}) - localLibraryProgress({&fb}));
        break;
    }
    // Many items can share a cue count or a progress of 0; the id gives them a fixed order that
    // does not depend on how std::sort happens to arrange equal elements.
    if (result == 0)
        result = plainCompare(data.items()[a].id(), data.items()[b].id());
    return prefs.mediaAscending() ? result : -result;
}

namespace {

// The search as matched: trimmed and lowercased.
QString needleOf(const LocalLibraryViewQuery& query)
{
    return text::trim(query.search).toLower();
}

// The album map (library albums first, then those only items name, in item order) and every
// album in the library's album order.
void groupAlbums(const LocalLibraryData& data, LocalLibraryView& view)
{
    const auto& items = data.items();
    // The cache passes in a view that still holds the grouping of the previous data.
    view.albumMap = {};
    for (const QString& album : data.library().albums())
        view.albumMap.insert(album, {});
    {
        // Append in item order without copying the lists again and again.
        QHash<QString, QList<int>> grouped;
        QStringList extra;
        for (int i = 0; i < items.size(); ++i) {
            const QString& album = items[i].album();
            // This test runs before the append below, so an album that only items name enters
            // `extra` once, at its first item.
            if (!view.albumMap.contains(album) && !grouped.contains(album))
                extra << album;
            grouped[album].append(i);
        }
        for (const QString& album : extra)
            view.albumMap.insert(album, {});
        OrderedMap<QString, QList<int>> filled;
        // Library albums without items stay in the map with an empty list, so they are still
        // shown.
        for (const auto& [album, none] : view.albumMap)
            filled.insert(album, grouped.value(album));
        view.albumMap = std::move(filled);
    }
    view.allAlbums = view.albumMap.keys();
    // The comparison reads item counts and progress from view.albumMap, so the map must be filled
    // before this sort.
    std::sort(view.allAlbums.begin(), view.allAlbums.end(), [&](const QString& a, const QString& b) {
        return compareLocalLibraryAlbums(a, b, data, view.albumMap) < 0;
    });
}

QStringList lowered(const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString& text : texts)
        out << text.toLower();
    return out;
}

// `lowerAlbums`: `albums` lowercased.
QStringList albumsMatching(const QStringList& albums, const QStringList& lowerAlbums, const QString& needle)
{
    if (needle.isEmpty())
        return albums;
    QStringList out;
    for (qsizetype i = 0; i < albums.size(); ++i) {
        if (lowerAlbums[i].contains(needle))
            out << albums[i];
    }
    return out;
}

void findDue(const LocalLibraryData& data, qint64 nowMs, LocalLibraryView& view)
{
    // Start from nothing, because the cache calls this again on the same view when the time
    // changes.
    view.dueMedia.clear();
    view.dueTotal = 0;
    for (int i = 0; i < data.items().size(); ++i) {
        const int due = data.figures(i).reviewCount(nowMs);
        if (due > 0) {
            view.dueMedia << i;
            view.dueTotal += due;
        }
    }
}

// The current view's items before the search and the filter.
QList<int> viewMediaOf(const LocalLibraryData& data, const LocalLibraryViewQuery& query, const LocalLibraryView& view)
{
    // Review mode comes first and overrides a chosen album. It copies dueMedia, so findDue must
    // have run for the same time.
    if (query.reviewMode)
        return view.dueMedia;
    if (query.cardsLayout && !query.album) {
        QList<int> all;
        all.reserve(data.items().size());
        for (int i = 0; i < data.items().size(); ++i)
            all << i;
        return all;
    }
    if (query.album)
        return view.albumItems(*query.album);
    // The list layout with no album chosen shows no items; only the cards layout falls back to the
    // whole library.
    return {};
}

// The items of `from` that the search and the filter let through, in the order of `from`.
QList<int> filterMedia(const LocalLibraryData& data, const QList<int>& from, const QString& needle,
                       const LocalLibraryViewQuery& query)
{
    QList<int> out;
    for (int i : from) {
        if (!needle.isEmpty()) {
            // Cards also match on the album name, while the list layout searches the title alone.
            const QString& hay = query.cardsLayout ? data.lowerTitleAndAlbum(i) : data.lowerTitle(i);
            if (!hay.contains(needle))
                continue;
        }
        if (query.filter == library_filters::all) {
            out << i;
        } else {
            const bool pending = data.figures(i).pending(query.nowMs);
            // Every filter value other than `all` and `pending` acts as done: the right side is
            // then false, and items that are not pending pass. Items without cues are pending, so
            // they do not appear under done.
            if (pending == (query.filter == library_filters::pending))
                out << i;
        }
    }
    return out;
}

void sortMedia(const LocalLibraryData& data, QList<int>& media)
{
    std::sort(media.begin(), media.end(), [&](int a, int b) { return compareLocalLibraryMedia(a, b, data) < 0; });
}

} // namespace

LocalLibraryView computeLocalLibraryView(const LocalLibraryData& data, const LocalLibraryViewQuery& query)
{
    LocalLibraryView view;
    const QString needle = needleOf(query);
    // Grouping and the due search both come before viewMediaOf, which reads albumMap or dueMedia
    // depending on the query.
    groupAlbums(data, view);
    view.visibleAlbums = albumsMatching(view.allAlbums, lowered(view.allAlbums), needle);
    findDue(data, query.nowMs, view);
    view.viewMedia = viewMediaOf(data, query, view);
    view.visibleMedia = filterMedia(data, view.viewMedia, needle, query);
    sortMedia(data, view.visibleMedia);
    return view;
}

// `data` must not be null. The returned reference stays bound to the cache's own view, whose
// contents change with the next call.
const LocalLibraryView& LocalLibraryViewCache::update(const std::shared_ptr<const LocalLibraryData>& data,
                                                      const LocalLibraryViewQuery& query)
{
    const QString needle = needleOf(query);
    // Data is compared by pointer, not by content, so a changed library must arrive as a new
    // object. Holding the shared pointer keeps the old object alive, so a new one cannot turn up
    // at the same address.
    if (data != m_data) {
        m_data = data;
        groupAlbums(*data, m_view);
        m_lowerAlbums = lowered(m_view.allAlbums);
        // Both are tied to the old item indexes. Clearing them forces a new due search even at the
        // same time, and a full filter instead of narrowing a list whose indexes mean other items
        // now.
        m_dueAt.reset();
        m_last.reset();
    }
    if (m_dueAt != query.nowMs) {
        findDue(*data, query.nowMs, m_view);
        m_dueAt = query.nowMs;
    }
    m_view.visibleAlbums = albumsMatching(m_view.allAlbums, m_lowerAlbums, needle);
    // Kept apart from m_view.viewMedia until the comparison below is done. In review mode a new
    // time can change the due items, and this comparison is what notices it.
    const QList<int> viewMedia = viewMediaOf(*data, query, m_view);
    // Every text that holds the new search holds the last one: when nothing else changed, the
    // new result is the last one narrowed, already in order. A filter on pending items depends
    // on the time, so a new time filters the whole list again.
    const bool narrow = m_last && m_last->album == query.album && m_last->reviewMode == query.reviewMode
        && m_last->cardsLayout == query.cardsLayout && m_last->filter == query.filter
        && (query.filter == library_filters::all || m_last->nowMs == query.nowMs) && viewMedia == m_view.viewMedia
        && needle.contains(m_lastNeedle);
    if (narrow) {
        // Going from "ca" to "cat" only tests the items "ca" had left; going back to "ca" takes
        // the other branch. No sort is needed, since filterMedia keeps the order and the sort keys
        // do not depend on the time.
        m_view.visibleMedia = filterMedia(*data, m_view.visibleMedia, needle, query);
    } else {
        m_view.visibleMedia = filterMedia(*data, viewMedia, needle, query);
        sortMedia(*data, m_view.visibleMedia);
    }
    m_view.viewMedia = viewMedia;
    // Query and needle must be stored together with the result they produced, as the next call
    // decides from them whether it may narrow.
    m_last = query;
    m_lastNeedle = needle;
    return m_view;
}
