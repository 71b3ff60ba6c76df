/*
 * Turns the library-wide record and its parts into JSON and back, and gives the natural order for
 * names. Reading runs top down: the library reader checks the kind of each section and hands
 * sources, directories and preferences to their own readers. A wrong kind in the library, a source
 * or a directory throws TypeError and ends the whole read, while the preferences fall back to
 * defaults. Writing mirrors this, with one writer passed down through the nested toJson calls.
 * Changes are made on copies, so a library in use stays as it was.
 */
#include "core/local_media/local_media_library.h"

#include "core/base/errors.h"

#include <array>

namespace {

// The one text of every TypeError thrown here, so the message does not tell which part of the
// record was bad.
const QString kLibraryInvalid = QStringLiteral("本地媒体专辑记录无效");

// These names are the stored form: after a rename, records holding the old name would read as the
// default. Lookup goes by value, so row order is free, but a new enumerator needs a row and a
// larger count. A count above the number of rows would leave a slot with a null name.
constexpr std::array<std::pair<LocalMediaSort, const char*>, 4> kMediaSorts{{
    {LocalMediaSort::name, "name"},
    {LocalMediaSort::imported, "imported"},
    {LocalMediaSort::subtitles, "subtitles"},
    {LocalMediaSort::progress, "progress"},
}};
constexpr std::array<std::pair<LocalAlbumSort, const char*>, 3> kAlbumSorts{{
    {LocalAlbumSort::name, "name"},
    {LocalAlbumSort::mediaCount, "mediaCount"},
    {LocalAlbumSort::progress, "progress"},
}};

template <typename E, size_t N>
QString nameOf(const std::array<std::pair<E, const char*>, N>& table, E value)
{
    for (const auto& [v, name] : table) {
        if (v == value)
            return QString::fromLatin1(name);
    }
    return {};
}

template <typename E, size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char*>, N>& table, const QString& name)
{
    // The match is exact and case-sensitive, so "Name" finds nothing; the caller picks the
    // fallback.
    for (const auto& [v, n] : table) {
        if (name == QLatin1String(n))
            return v;
    }
    return std::nullopt;
}

bool absentOrNull(const json::Value* v)
{
    // The pointer is tested first because an absent key has no value to ask.
    return !v || v->IsNull();
}

QString requiredText(const json::Value& object, std::string_view key)
{
    const auto s = json::string(json::member(object, key));
    if (!s)
        throw TypeError(kLibraryInvalid);
    return *s;
}

qint64 requiredInteger(const json::Value& object, std::string_view key)
{
    // No default is put in for a missing number, so a stored 0 stays distinct from a lost field.
    const auto n = json::integer(json::member(object, key));
    if (!n)
        throw TypeError(kLibraryInvalid);
    return *n;
}

bool isDigit(QChar c)
{
    // Only ASCII digits count. Other Unicode digits stay in text runs, which lets compareNumbers
    // rely on the code order of '0' to '9'.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The end of the run that starts at `i`.
qsizetype runEnd(QStringView s, qsizetype i)
{
    // `i` must lie inside `s`, as its character decides the kind of run. That character always
    // matches itself, so the result is at least i + 1 and the caller's loop moves on. In "ep12b",
    // a start at 2 gives 4.
    const bool digits = isDigit(s[i]);
    while (i < s.size() && isDigit(s[i]) == digits)
        ++i;
    return i;
}

int sign(qsizetype v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Compares two digit runs by value, whatever their length.
int compareNumbers(QStringView a, QStringView b)
{
    // The last digit is kept, so "000" becomes "0" and equals "0" instead of turning empty.
    while (a.size() > 1 && a[0] == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b[0] == u'0')
        b = b.mid(1);
    // Without leading zeros the longer run is the larger number: "12" beats "9" although '1' sorts
    // before '9'.
    if (a.size() != b.size())
        return sign(a.size() - b.size());
    // At equal length, text order is number order. Nothing is converted to an integer, so long
    // runs cannot overflow.
    return sign(a.compare(b, Qt::CaseSensitive));
}

} // namespace

QString localMediaSortName(LocalMediaSort sort) { return nameOf(kMediaSorts, sort); }
QString localAlbumSortName(LocalAlbumSort sort) { return nameOf(kAlbumSorts, sort); }
std::optional<LocalMediaSort> localMediaSortFromName(const QString& name) { return valueOf(kMediaSorts, name); }
std::optional<LocalAlbumSort> localAlbumSortFromName(const QString& name) { return valueOf(kAlbumSorts, name); }

int compareLocalMediaNames(const QString& a, const QString& b)
{
    // Lower-casing can change a text's length, so the positions below belong to these copies and
    // must not be used on `a` or `b`.
    const QString la = a.toLower();
    const QString lb = b.toLower();
    qsizetype i = 0;
    qsizetype j = 0;
    // Walks both texts run by run, and the first differing pair decides. For "Ep 2" and "ep 10"
    // the runs "ep " are equal, then 2 against 10 gives -1.
    while (i < la.size() && j < lb.size()) {
        const qsizetype ie = runEnd(la, i);
        const qsizetype je = runEnd(lb, j);
        const QStringView ra = QStringView(la).mid(i, ie - i);
        const QStringView rb = QStringView(lb).mid(j, je - j);
        // Runs are never empty here, so reading their first character is valid. A digit run
        // against a text run is compared as text.
        const int c = isDigit(ra[0]) && isDigit(rb[0]) ? compareNumbers(ra, rb) : sign(ra.compare(rb, Qt::CaseSensitive));
        if (c != 0)
            return c;
        i = ie;
        j = je;
    }
    // Fewer runs first: one side ran out while the other still has runs.
    if (i < la.size())
        return 1;
    if (j < lb.size())
        return -1;
    // Reached when the texts differ at most in case or leading zeros. "Ep07" and "ep7" tie up to
    // here, then 'E' before 'e' gives -1, which keeps the order of such names fixed.
    return sign(QStringView(a).compare(QStringView(b), Qt::CaseSensitive));
}

// --- LocalLibraryPreferences

LocalLibraryPreferences::LocalLibraryPreferences(LocalMediaSort mediaSort, LocalAlbumSort albumSort, bool mediaAscending,
                                                 bool albumAscending)
    : m_mediaSort(mediaSort), m_albumSort(albumSort), m_mediaAscending(mediaAscending), m_albumAscending(albumAscending)
{
}

LocalLibraryPreferences LocalLibraryPreferences::fromJson(const json::Value& object)
{
    LocalLibraryPreferences p;
    // An absent sort keeps the member default, and an unknown name gives that same default, so the
    // two must be changed together.
    if (const auto s = json::string(json::member(object, "mediaSort")))
        p.m_mediaSort = localMediaSortFromName(*s).value_or(LocalMediaSort::imported);
    if (const auto s = json::string(json::member(object, "albumSort")))
        p.m_albumSort = localAlbumSortFromName(*s).value_or(LocalAlbumSort::name);
    p.m_mediaAscending = json::isTrue(json::member(object, "mediaAscending"));
    const json::Value* albumAscending = json::member(object, "albumAscending");
    // The two directions default differently: media ascends only on an explicit true, albums
    // unless there is an explicit false.
    p.m_albumAscending = !(albumAscending && albumAscending->IsFalse());
    return p;
}

void LocalLibraryPreferences::toJson(json::Writer& w) const
{
    w.beginObject()
        .field("mediaSort", localMediaSortName(m_mediaSort))
        .field("albumSort", localAlbumSortName(m_albumSort))
        .field("mediaAscending", m_mediaAscending)
        .field("albumAscending", m_albumAscending)
        .endObject();
}

LocalLibraryPreferences LocalLibraryPreferences::copyWith(const Changes& c) const
{
    // An optional holding false still counts as set, so a direction can be switched off this way.
    return LocalLibraryPreferences(c.mediaSort.value_or(m_mediaSort), c.albumSort.value_or(m_albumSort),
                                   c.mediaAscending.value_or(m_mediaAscending), c.albumAscending.value_or(m_albumAscending));
}

// --- LocalScanDirectory

LocalScanDirectory::LocalScanDirectory(QString path, QString album, bool splitSubdirectories)
    : m_path(std::move(path)), m_album(std::move(album)), m_splitSubdirectories(splitSubdirectories)
{
}

LocalScanDirectory LocalScanDirectory::fromJson(const json::Value& object)
{
    if (!object.IsObject())
        throw TypeError(kLibraryInvalid);
    QString path = requiredText(object, "path");
    QString album = requiredText(object, "album");
    // Unlike path and album, this flag may be missing and then reads as false.
    return LocalScanDirectory(std::move(path), std::move(album), json::isTrue(json::member(object, "splitSubdirectories")));
}

void LocalScanDirectory::toJson(json::Writer& w) const
{
    w.beginObject()
        .field("path", m_path)
        .field("album", m_album)
        .field("splitSubdirectories", m_splitSubdirectories)
        .endObject();
}

// --- LocalImportSource

LocalImportSource::LocalImportSource(QString path, QString name, qint64 bytes, qint64 modifiedMs, qint64 importedMs)
    : m_path(std::move(path)), m_name(std::move(name)), m_bytes(bytes), m_modifiedMs(modifiedMs), m_importedMs(importedMs)
{
}

LocalImportSource LocalImportSource::fromJson(const json::Value& object)
{
    if (!object.IsObject())
        throw TypeError(kLibraryInvalid);
    QString path = requiredText(object, "path");
    QString name = requiredText(object, "name");
    const qint64 bytes = requiredInteger(object, "bytes");
    const qint64 modified = requiredInteger(object, "modifiedMs");
    const qint64 imported = requiredInteger(object, "importedMs");
    return LocalImportSource(std::move(path), std::move(name), bytes, modified, imported);
}

void LocalImportSource::toJson(json::Writer& w) const
{
    w.beginObject()
        .field("path", m_path)
        .field("name", m_name)
        .field("bytes", m_bytes)
        .field("modifiedMs", m_modifiedMs)
        .field("importedMs", m_importedMs)
        .endObject();
}

// --- LocalMediaLibrary

LocalMediaLibrary::LocalMediaLibrary(QStringList albums, LocalImportSources sources, LocalLegacyImports legacyImports,
                                     QList<LocalScanDirectory> directories, LocalLibraryPreferences preferences)
    : m_albums(std::move(albums)), m_sources(std::move(sources)), m_legacyImports(std::move(legacyImports)),
      m_directories(std::move(directories)), m_preferences(preferences)
{
}

LocalMediaLibrary LocalMediaLibrary::fromJson(const json::Value& object)
{
    if (!object.IsObject())
        throw TypeError(kLibraryInvalid);
    // Filled locally and returned only at the end, so a throw halfway leaves the caller no partial
    // library.
    LocalMediaLibrary lib;
    // An absent or null section stays empty, here and for the sections below; any other wrong kind
    // fails.
    if (const json::Value* v = json::member(object, "albums"); !absentOrNull(v)) {
        if (!v->IsArray())
            throw TypeError(kLibraryInvalid);
        for (const auto& album : v->GetArray()) {
            if (!album.IsString())
                throw TypeError(kLibraryInvalid);
            lib.m_albums.append(json::toQString(album));
        }
    }
    if (const json::Value* v = json::member(object, "sources"); !absentOrNull(v)) {
        if (!v->IsObject())
            throw TypeError(kLibraryInvalid);
        // One bad source fails the whole read; entries are not skipped.
        for (const auto& m : v->GetObject())
            lib.m_sources.insert(json::toQString(m.name), LocalImportSource::fromJson(m.value));
    }
    if (const json::Value* v = json::member(object, "legacyImports"); !absentOrNull(v)) {
        if (!v->IsObject())
            throw TypeError(kLibraryInvalid);
        for (const auto& m : v->GetObject()) {
            if (!m.value.IsString())
                throw TypeError(kLibraryInvalid);
            lib.m_legacyImports.insert(json::toQString(m.name), json::toQString(m.value));
        }
    }
    if (const json::Value* v = json::member(object, "directories"); !absentOrNull(v)) {
        if (!v->IsArray())
            throw TypeError(kLibraryInvalid);
        for (const auto& d : v->GetArray())
            lib.m_directories.append(LocalScanDirectory::fromJson(d));
    }
    if (const json::Value* v = json::member(object, "preferences"); !absentOrNull(v)) {
        // The kind is checked here because the preferences reader does not throw for it itself.
        if (!v->IsObject())
            throw TypeError(kLibraryInvalid);
        lib.m_preferences = LocalLibraryPreferences::fromJson(*v);
    }
    return lib;
}

void LocalMediaLibrary::toJson(json::Writer& w) const
{
    // Every section is written even when empty. Each key must be followed by exactly one value,
    // which the nested toJson calls supply as one whole object.
    w.beginObject();
    w.key("albums").beginArray();
    for (const auto& album : m_albums)
        w.value(album);
    w.endArray();
    w.key("sources").beginObject();
    for (const auto& [id, source] : m_sources) {
        w.key(id);
        source.toJson(w);
    }
    w.endObject();
    w.key("legacyImports").beginObject();
    for (const auto& [key, id] : m_legacyImports)
        w.key(key).value(id);
    w.endObject();
    w.key("directories").beginArray();
    for (const auto& d : m_directories)
        d.toJson(w);
    w.endArray();
    w.key("preferences");
    m_preferences.toJson(w);
    w.endObject();
}

QByteArray LocalMediaLibrary::toJson() const
{
    // The bytes are taken only after the outermost object has been closed.
    json::Writer w;
    toJson(w);
    return w.bytes();
}

LocalMediaLibrary LocalMediaLibrary::copyWith(const Changes& c) const
{
    // Starts from a full copy and replaces whole sections, without merging entries. A set but
    // empty list therefore clears its section, while an unset one keeps it.
    LocalMediaLibrary n = *this;
    if (c.albums)
        n.m_albums = *c.albums;
    if (c.sources)
        n.m_sources = *c.sources;
    if (c.legacyImports)
        n.m_legacyImports = *c.legacyImports;
    if (c.directories)
        n.m_directories = *c.directories;
    if (c.preferences)
        n.m_preferences = *c.preferences;
    return n;
}
