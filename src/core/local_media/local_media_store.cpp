#include "core/local_media/local_media_store.h"

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/memory_release.h"
#include "core/base/text_util.h"
#include "core/base/worker.h"

#include <QDir>
#include <QFileInfo>
#include <QMultiHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ranges>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr qint64 kIndexLimit = 20971520;
constexpr qint64 kScreenshotLimit = 10485760;
constexpr qsizetype kAlbumNameLimit = 120;
constexpr qint64 kCompareBlock = 65536;

const QString kFileAccess = QStringLiteral("本地媒体文件无法读写，请检查存储空间及文件权限");
const QString kFilesLinked = QStringLiteral("本地媒体存储目录无效，请保留应用数据后重试");
const QString kScreenshotsLinked = QStringLiteral("本地截图目录无效");
const QString kIndexTooLarge = QStringLiteral("本地媒体记录过大，暂时无法读取");
const QString kIndexDamaged = QStringLiteral("本地媒体记录损坏，请保留应用数据后重试");
const QString kLibraryDamaged = QStringLiteral("本地媒体专辑记录损坏，请保留应用数据后重试");
const QString kIndexFull = QStringLiteral("本地媒体记录已达到大小限制，请先清理不需要的记录");
const QString kNotManaged = QStringLiteral("本地媒体存储路径无效");
const QString kAlbumName = QStringLiteral("专辑名称不能为空且不能超过 120 个字符");

// --- file system helpers; every failure is a FileSystemError

[[noreturn]] void fileFailure(const QString& what, const QString& path)
{
    throw FileSystemError(QStringLiteral("%1：%2").arg(what, path));
}

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Status without following a final symbolic link; nothing when the path does not exist.
std::optional<struct stat> linkStatus(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return st;
    if (errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    fileFailure(QStringLiteral("无法读取文件状态"), path);
}

bool isLink(const QString& path)
{
    const auto st = linkStatus(path);
    return st && S_ISLNK(st->st_mode);
}

void makeDirectory(const QString& path)
{
    std::error_code ec;
    fs::create_directories(nativePath(path), ec);
    if (ec || !QFileInfo(path).isDir())
        fileFailure(QStringLiteral("无法创建目录"), path);
}

void removeEntry(const QString& path)
{
    std::error_code ec;
    fs::remove(nativePath(path), ec);
    if (ec)
        fileFailure(QStringLiteral("无法删除文件"), path);
}

// The two files hold the same bytes. Both are closed on every path.
bool sameContents(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("无法读取文件"), a);
    if (!fb.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("无法读取文件"), b);
    QByteArray ba(kCompareBlock, Qt::Uninitialized);
    QByteArray bb(kCompareBlock, Qt::Uninitialized);
    while (true) {
        const qint64 na = fa.read(ba.data(), kCompareBlock);
        const qint64 nb = fb.read(bb.data(), kCompareBlock);
        if (na < 0)
            fileFailure(QStringLiteral("无法读取文件"), a);
        if (nb < 0)
            fileFailure(QStringLiteral("无法读取文件"), b);
        if (na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(ba.constData(), bb.constData(), size_t(na)) != 0)
            return false;
    }
}

// --- the store's shared steps

QString absoluteRoot(const QString& dataDirectory)
{
    return QDir::cleanPath(QFileInfo(dataDirectory + QStringLiteral("/local_media")).absoluteFilePath());
}

QString prepareRoot(const QString& dataDirectory)
{
    const QString root = absoluteRoot(dataDirectory);
    makeDirectory(root);
    const QString files = root + QStringLiteral("/files");
    if (isLink(files))
        throw StateError(kFilesLinked);
    makeDirectory(files);
    return root;
}

QString prepareScreenshots(const QString& root)
{
    const QString dir = root + QStringLiteral("/screenshots");
    if (isLink(dir))
        throw StateError(kScreenshotsLinked);
    makeDirectory(dir);
    return dir;
}

// The item's managed copy, after checking that its path is root/files/<id>.<extension>.
QString managedFile(const QString& root, const LocalMediaItem& item)
{
    static const QRegularExpression idShape(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9-]+")));
    const QString& path = item.path();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? path : path.mid(dot + 1)).toLower();
    const bool managed = idShape.match(item.id()).hasMatch() && isLocalMediaExtension(extension)
        && path.startsWith(QLatin1Char('/'))
        && QDir::cleanPath(path) == root + QStringLiteral("/files/") + item.id() + QLatin1Char('.') + extension;
    if (!managed)
        throw FormatError(kNotManaged);
    return path;
}

// Reads the stored items one by one, with the checks every read of the index makes.
class ItemReader {
public:
    explicit ItemReader(const QString& root, qsizetype count) : m_root(root) { m_ids.reserve(count); }

    LocalMediaItem read(const json::Value& value)
    {
        try {
            if (!value.IsObject())
                throw StateError(kIndexDamaged);
            LocalMediaItem item = LocalMediaItem::fromJson(value);
            managedFile(m_root, item);
            if (m_ids.contains(item.id()))
                throw StateError(kIndexDamaged);
            m_ids.insert(item.id());
            return item;
        } catch (const FormatError&) {
            throw StateError(kIndexDamaged);
        } catch (const TypeError&) {
            throw StateError(kIndexDamaged);
        }
    }

private:
    const QString& m_root;
    QSet<QString> m_ids;
};

// One read of the index file: its items, and the stored library part.
struct Index {
    QList<LocalMediaItem> items;
    std::shared_ptr<const json::Document> document; // null when there is no index file
    const json::Value* library = nullptr;            // inside `document`; null when not stored
};

// Set on a worker thread when its work has read and parsed the whole index: once that work has
// let go of the text and its document, their pages go back to the system. Work that finds the
// index as it last wrote it reads nothing and leaves the heap as it is.
thread_local bool t_indexRead = false;

// The index a store's first operation read for its sweep, handed to the operation's own read in
// the same worker call: the first operation would otherwise read and parse the whole index twice.
struct SweptIndex {
    QString root;
    Index index;
};
thread_local std::optional<SweptIndex> t_swept;

// Ends every worker call of the store, however its work ended: nothing read in one call reaches
// the next.
struct WorkerCallEnd {
    WorkerCallEnd() = default;
    WorkerCallEnd(const WorkerCallEnd&) = delete;
    WorkerCallEnd& operator=(const WorkerCallEnd&) = delete;
    ~WorkerCallEnd()
    {
        t_swept.reset();
        if (std::exchange(t_indexRead, false))
            releaseFreedMemory();
    }
};

// An index text and the document parsed in place from it.
struct ParsedText {
    QByteArray text;
    json::Document document;
};

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder(bytes);
    return !decoder.hasError();
}

// The frame of the index text around its item records and its library part: what json::Writer
// writes for {"version":1,"items":[...],"library":...}.
constexpr std::string_view kIndexHead = R"({"version":1,"items":[)";
constexpr std::string_view kIndexMiddle = R"(],"library":)";

// Where each item record and the library part lie in an index text laid out as the store writes
// it; only the frame is checked here, each part is parsed on its own.
struct OwnLayout {
    std::vector<std::pair<qsizetype, qsizetype>> items;
    qsizetype libraryBegin = 0;
    qsizetype libraryEnd = 0;
};

// The end of the object that starts at `at` (just past its closing brace), or -1.
qsizetype objectEnd(const char* text, qsizetype size, qsizetype at)
{
    if (at >= size || text[at] != '{')
        return -1;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = at; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// The layout of `text`, or nothing when it is not in the store's own form (another writer's
// spacing or member order), which the caller reads as one document instead.
std::optional<OwnLayout> ownLayout(const QByteArray& text)
{
    const char* p = text.constData();
    const qsizetype size = text.size();
    const auto startsAt = [&](qsizetype at, std::string_view what) {
        return size - at >= qsizetype(what.size()) && std::memcmp(p + at, what.data(), what.size()) == 0;
    };
    if (!startsAt(0, kIndexHead))
        return std::nullopt;
    OwnLayout layout;
    qsizetype at = qsizetype(kIndexHead.size());
    if (at < size && p[at] != ']') {
        while (true) {
            const qsizetype end = objectEnd(p, size, at);
            if (end < 0)
                return std::nullopt;
            layout.items.emplace_back(at, end);
            at = end;
            if (at >= size || p[at] != ',')
                break;
            ++at;
        }
    }
    if (!startsAt(at, kIndexMiddle))
        return std::nullopt;
    layout.libraryBegin = at + qsizetype(kIndexMiddle.size());
    layout.libraryEnd = objectEnd(p, size, layout.libraryBegin);
    if (layout.libraryEnd < 0 || layout.libraryEnd != size - 1 || p[size - 1] != '}')
        return std::nullopt;
    return layout;
}

Index readOwnLayout(const QString& root, const QString& path, QByteArray bytes, const OwnLayout& layout,
                    LocalMediaIndexMemo& memo);

Index readIndex(const QString& root, LocalMediaIndexMemo& memo)
{
    if (t_swept && t_swept->root == root) {
        Index index = std::move(t_swept->index);
        t_swept.reset();
        return index;
    }
    const QString path = root + QStringLiteral("/index.json");
    atomic_file::ReadResult file = atomic_file::read(path, kIndexLimit);
    if (file.status == atomic_file::ReadStatus::missing)
        return {};
    if (file.status == atomic_file::ReadStatus::tooLarge)
        throw StateError(kIndexTooLarge);
    t_indexRead = true;
    if (const std::optional<OwnLayout> layout = ownLayout(file.data))
        return readOwnLayout(root, path, std::move(file.data), *layout, memo);
    // Parsed in place: the text's strings are not copied once more into the document, which
    // keeps the text alive with it.
    auto parsed = std::make_shared<ParsedText>();
    parsed->text = std::move(file.data);
    auto parsedDocument = json::tryParseInPlace(parsed->text);
    if (!parsedDocument) {
        // Text that is no UTF-8 at all counts as a failed read, not as a damaged record. The
        // failed parse has changed the text: the check reads the file again.
        const atomic_file::ReadResult again = atomic_file::read(path, kIndexLimit);
        if (again.status == atomic_file::ReadStatus::ok && !validUtf8(again.data))
            fileFailure(QStringLiteral("索引文件不是 UTF-8 文本"), path);
        throw StateError(kIndexDamaged);
    }
    parsed->document = std::move(*parsedDocument);
    const std::shared_ptr<const json::Document> document(parsed, &parsed->document);
    const json::Value& top = *document;
    const auto version = json::integer(json::member(top, "version"));
    const json::Value* items = json::member(top, "items");
    if (!top.IsObject() || version != 1 || !items || !items->IsArray())
        throw StateError(kIndexDamaged);

    Index index;
    index.document = document;
    index.library = json::member(top, "library");
    index.items.reserve(qsizetype(items->Size()));
    ItemReader reader(root, qsizetype(items->Size()));
    for (const auto& value : items->GetArray())
        index.items.append(reader.read(value));
    return index;
}

// The stored albums, then every item's album not yet there, each name once.
QStringList completedAlbums(const QStringList& stored, const QStringList& itemAlbums)
{
    QStringList albums;
    QSet<QString> seen;
    auto add = [&](const QString& album) {
        if (!seen.contains(album)) {
            seen.insert(album);
            albums.append(album);
        }
    };
    for (const QString& album : stored)
        add(album);
    for (const QString& album : itemAlbums)
        add(album);
    return albums;
}

QStringList albumsOf(const QList<LocalMediaItem>& items)
{
    QStringList albums;
    albums.reserve(items.size());
    for (const LocalMediaItem& item : items)
        albums.append(item.album());
    return albums;
}

// The library part as stored (nullptr when the index has none), its albums completed.
LocalMediaLibrary readLibrary(const json::Value* stored, const QStringList& itemAlbums)
{
    LocalMediaLibrary library;
    try {
        if (stored && !stored->IsNull())
            library = LocalMediaLibrary::fromJson(*stored);
    } catch (...) {
        throw StateError(kLibraryDamaged);
    }
    return library.copyWith({.albums = completedAlbums(library.albums(), itemAlbums)});
}

// Memory for an index text. Buffers are reused from one write to the next: on some machines the
// first touch of fresh pages costs more than all the JSON work of a save.
struct TextBuffer {
    std::unique_ptr<char[]> data;
    qsizetype capacity = 0;
};

// One item as it goes into the index text: its JSON record and what operations look up in it.
struct ItemRecord {
    QByteArray text;
    QString id;
    QString path;
    QString album;
    bool video = false;
};

ItemRecord recordOf(const LocalMediaItem& item)
{
    return {item.toJson(), item.id(), item.path(), item.album(), item.video()};
}

} // namespace

// The index text this store last wrote, and where each item's record and the library lie in it.
struct LocalMediaIndexText {
    struct Entry {
        qsizetype begin = 0;
        qsizetype end = 0;
        QString id;
        QString path;
        QString album;
        bool video = false;
    };
    LocalMediaIndexText() = default;
    LocalMediaIndexText(const LocalMediaIndexText&) = delete;
    LocalMediaIndexText& operator=(const LocalMediaIndexText&) = delete;
    ~LocalMediaIndexText();

    QString root;
    std::weak_ptr<LocalMediaIndexMemo> home; // takes the buffer back
    TextBuffer buffer;
    QByteArray bytes; // instead of `buffer`: the file's own text, as a read found it
    qsizetype size = 0;
    std::vector<Entry> items;
    qsizetype libraryBegin = 0;
    qsizetype libraryEnd = 0;

    const char* data() const { return buffer.data ? buffer.data.get() : bytes.constData(); }
    qsizetype capacity() const { return buffer.data ? buffer.capacity : bytes.capacity(); }
    // Room for `n` bytes (at most capacity()), the first min(n, size) kept.
    char* resize(qsizetype n)
    {
        if (!buffer.data)
            bytes.resize(n);
        size = n;
        return buffer.data ? buffer.data.get() : bytes.data();
    }
    // A view into the buffer: valid while this text is alive.
    QByteArray slice(qsizetype begin, qsizetype end) const { return QByteArray::fromRawData(data() + begin, end - begin); }
};

// What a store remembers between operations: the text it last wrote and a spare buffer; and the
// fault seam its writes get, fixed at construction.
struct LocalMediaIndexMemo : std::enable_shared_from_this<LocalMediaIndexMemo> {
    std::shared_ptr<const LocalMediaIndexText> get()
    {
        const std::lock_guard lock(mutex);
        return text;
    }
    void set(std::shared_ptr<const LocalMediaIndexText> next)
    {
        std::shared_ptr<const LocalMediaIndexText> old;
        {
            const std::lock_guard lock(mutex);
            old = std::exchange(text, std::move(next));
        }
        // The old text hands its buffer back as it goes here, or when its last reader lets go.
    }
    // The remembered text, taken out to be changed in place, when it is `seen` and nothing but
    // the caller's `seen` holds it besides: no other operation reads it half changed.
    std::shared_ptr<LocalMediaIndexText> takeForRewrite(const std::shared_ptr<const LocalMediaIndexText>& seen)
    {
        const std::lock_guard lock(mutex);
        if (!seen || text != seen || text.use_count() != 2)
            return {};
        // Made as a mutable text (make_shared) and only ever handed out as const.
        return std::const_pointer_cast<LocalMediaIndexText>(std::exchange(text, {}));
    }
    // A buffer of at least `size` bytes, the spare one when it is large enough.
    TextBuffer take(qsizetype size)
    {
        TextBuffer dropped;
        {
            const std::lock_guard lock(mutex);
            if (spare.capacity >= size)
                return std::exchange(spare, {});
            dropped = std::exchange(spare, {});
        }
        const qsizetype capacity = size + size / 16 + 65536;
        return {std::unique_ptr<char[]>(new char[size_t(capacity)]), capacity};
    }
    void giveBack(TextBuffer buffer)
    {
        const std::lock_guard lock(mutex);
        if (buffer.capacity > spare.capacity)
            std::swap(buffer, spare);
        // The smaller one goes with `buffer`, after the lock is released.
    }

    std::mutex mutex;
    std::shared_ptr<const LocalMediaIndexText> text;
    TextBuffer spare;
    std::mutex readMutex;
    TextBuffer block; // for comparing the file with the text, under readMutex
    atomic_file::FaultInjector writeFaults;
    std::atomic<bool> swept{false}; // the first operation has looked for abandoned copies
};

LocalMediaIndexText::~LocalMediaIndexText()
{
    if (const auto memo = home.lock())
        memo->giveBack(std::move(buffer));
}

namespace {

using IndexText = LocalMediaIndexText;
using IndexMemo = LocalMediaIndexMemo;

// Writes the index from its item records and the library part's JSON, and remembers the text.
void writeRecords(const QString& root, const std::vector<ItemRecord>& items, const QByteArray& library, IndexMemo& memo)
{
    // What the sweep read is no longer what the file holds.
    t_swept.reset();
    constexpr std::string_view head = kIndexHead;
    constexpr std::string_view middle = kIndexMiddle;
    qsizetype total = qsizetype(head.size() + middle.size()) + library.size() + 1;
    for (const ItemRecord& item : items)
        total += item.text.size() + 1;
    if (!items.empty())
        --total;
    if (total > kIndexLimit)
        throw StateError(kIndexFull);

    auto next = std::make_shared<IndexText>();
    next->root = root;
    next->home = memo.weak_from_this();
    next->buffer = memo.take(total);
    next->size = total;
    char* out = next->buffer.data.get();
    qsizetype at = 0;
    auto put = [&](const char* p, qsizetype n) {
        std::memcpy(out + at, p, size_t(n));
        at += n;
    };
    put(head.data(), qsizetype(head.size()));
    next->items.reserve(items.size());
    for (const ItemRecord& item : items) {
        if (at > qsizetype(head.size()))
            put(",", 1);
        const qsizetype begin = at;
        put(item.text.constData(), item.text.size());
        next->items.push_back({begin, at, item.id, item.path, item.album, item.video});
    }
    put(middle.data(), qsizetype(middle.size()));
    next->libraryBegin = at;
    put(library.constData(), library.size());
    next->libraryEnd = at;
    put("}", 1);
    Q_ASSERT(at == total);
    atomic_file::write(root + QStringLiteral("/index.json"), QByteArray::fromRawData(out, total), memo.writeFaults);
    memo.set(std::move(next));
}

void writeIndex(const QString& root, const QList<LocalMediaItem>& items, const LocalMediaLibrary& library, IndexMemo& memo)
{
    std::vector<ItemRecord> records;
    records.reserve(size_t(items.size()));
    for (const LocalMediaItem& item : items)
        records.push_back(recordOf(item));
    writeRecords(root, records, library.toJson(), memo);
}

// The remembered text, when the index file holds exactly these bytes. Anything else (another
// writer, a failed read) leaves the caller to the full read, which reports what is wrong.
std::shared_ptr<const IndexText> unchangedIndex(IndexMemo& memo, const QString& root)
{
    std::shared_ptr<const IndexText> text = memo.get();
    if (!text || text->root != root)
        return {};
    // Non-blocking: a FIFO in the index's place must not hold up the whole chain.
    const int fd = ::open(QFile::encodeName(root + QStringLiteral("/index.json")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != text->size || !atomic_file::clearNonBlocking(fd))
        return {};
    // Compared block by block, so the file is never held twice.
    constexpr qsizetype kBlock = 262144;
    const std::lock_guard lock(memo.readMutex);
    if (!memo.block.data)
        memo.block = {std::unique_ptr<char[]>(new char[kBlock]), kBlock};
    char* block = memo.block.data.get();
    qsizetype done = 0;
    while (true) {
        const ssize_t n = ::read(fd, block, size_t(kBlock));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || done + n > text->size)
            return {};
        if (n == 0)
            break;
        if (std::memcmp(block, text->data() + done, size_t(n)) != 0)
            return {};
        done += n;
    }
    return done == text->size ? text : nullptr;
}

// A full read of a text in the store's own layout: each record and the library part parsed on
// their own (never the whole text as one document), and the text remembered as if this store had
// written it, so the operations after this one find it unchanged instead of reading it again.
Index readOwnLayout(const QString& root, const QString& path, QByteArray bytes, const OwnLayout& layout, IndexMemo& memo)
{
    auto text = std::make_shared<IndexText>();
    text->root = root;
    text->bytes = std::move(bytes);
    text->size = text->bytes.size();
    text->libraryBegin = layout.libraryBegin;
    text->libraryEnd = layout.libraryEnd;
    const auto damaged = [&] {
        // Text that is no UTF-8 at all counts as a failed read, not as a damaged record.
        if (!validUtf8(text->bytes))
            fileFailure(QStringLiteral("索引文件不是 UTF-8 文本"), path);
        return StateError(kIndexDamaged);
    };
    Index index;
    index.items.reserve(qsizetype(layout.items.size()));
    text->items.reserve(layout.items.size());
    ItemReader reader(root, qsizetype(layout.items.size()));
    for (const auto& [begin, end] : layout.items) {
        const auto record = json::tryParse(text->slice(begin, end));
        if (!record)
            throw damaged();
        LocalMediaItem item = reader.read(*record);
        text->items.push_back({begin, end, item.id(), item.path(), item.album(), item.video()});
        index.items.append(std::move(item));
    }
    auto library = json::tryParse(text->slice(layout.libraryBegin, layout.libraryEnd));
    if (!library)
        throw damaged();
    index.document = std::make_shared<const json::Document>(std::move(*library));
    index.library = index.document.get();
    memo.set(std::move(text));
    return index;
}

// The stored items as an operation needs them: decoded by a full read, or as records of the
// remembered text when the file still holds it.
struct Stored {
    QList<LocalMediaItem> items;
    std::shared_ptr<const IndexText> text;
    std::shared_ptr<const json::Document> document;
    const json::Value* library = nullptr; // the stored library part, inside `document`

    qsizetype size() const { return text ? qsizetype(text->items.size()) : items.size(); }
    const QString& id(qsizetype i) const { return text ? text->items[size_t(i)].id : items[i].id(); }
    const QString& path(qsizetype i) const { return text ? text->items[size_t(i)].path : items[i].path(); }
    bool video(qsizetype i) const { return text ? text->items[size_t(i)].video : items[i].video(); }
    qsizetype indexOf(const QString& id) const
    {
        for (qsizetype i = 0; i < size(); ++i) {
            if (this->id(i) == id)
                return i;
        }
        return -1;
    }
    LocalMediaItem item(qsizetype i) const
    {
        if (!text)
            return items[i];
        const auto& e = text->items[size_t(i)];
        return LocalMediaItem::fromJson(json::parse(text->slice(e.begin, e.end), kIndexDamaged));
    }
    // Every item, decoded. From the remembered text each record is read on its own, so the
    // whole index is neither copied nor held as one parsed document.
    QList<LocalMediaItem> decoded(const QString& root) &&
    {
        if (!text)
            return std::move(items);
        QList<LocalMediaItem> out;
        out.reserve(size());
        ItemReader reader(root, size());
        for (const auto& e : text->items) {
            const auto record = json::tryParse(text->slice(e.begin, e.end));
            if (!record)
                throw StateError(kIndexDamaged);
            out.append(reader.read(*record));
        }
        return out;
    }
    QStringList albums() const
    {
        if (!text)
            return albumsOf(items);
        QStringList albums;
        albums.reserve(size());
        for (const auto& e : text->items)
            albums.append(e.album);
        return albums;
    }
    // Records for writing; remembered ones point into `text`, which must outlive them.
    std::vector<ItemRecord> records() const
    {
        std::vector<ItemRecord> out;
        out.reserve(size_t(size()));
        if (!text) {
            for (const LocalMediaItem& item : items)
                out.push_back(recordOf(item));
            return out;
        }
        for (const auto& e : text->items)
            out.push_back({text->slice(e.begin, e.end), e.id, e.path, e.album, e.video});
        return out;
    }
};

Stored readStored(const QString& root, IndexMemo& memo)
{
    Stored s;
    // What the sweep of this same call read is used as it is.
    if (!t_swept || t_swept->root != root)
        s.text = unchangedIndex(memo, root);
    if (s.text) {
        s.document = std::make_shared<const json::Document>(
            json::parse(s.text->slice(s.text->libraryBegin, s.text->libraryEnd), kIndexDamaged));
        s.library = s.document.get();
        return s;
    }
    Index index = readIndex(root, memo);
    s.items = std::move(index.items);
    if (index.library && index.library == index.document.get()) {
        s.document = std::move(index.document);
        s.library = index.library;
    } else if (index.library) {
        // Only the small library part outlives the read: the whole text and its document go
        // before the caller builds and writes the records, instead of being held beside them.
        // (A copy made by serializing: a plain copy would still point into the text.)
        s.document = std::make_shared<const json::Document>(json::parse(json::serialize(*index.library), kIndexDamaged));
        s.library = s.document.get();
    }
    return s;
}

QString albumName(const QString& name)
{
    const QString trimmed = text::trim(name);
    if (trimmed.isEmpty() || trimmed.size() > kAlbumNameLimit || trimmed.contains(QChar(0)))
        throw StateError(kAlbumName);
    return trimmed;
}

// Copies and screenshots of items that the written index no longer lists.
void deleteCopies(const QString& root, const QList<LocalMediaItem>& items)
{
    if (items.isEmpty())
        return;
    const QString shots = prepareScreenshots(root);
    QStringList names;
    std::error_code ec;
    for (fs::directory_iterator it(nativePath(shots), ec), end; !ec && it != end; it.increment(ec))
        names.append(QFile::decodeName(QByteArray::fromStdString(it->path().filename().string())));
    if (ec)
        fileFailure(QStringLiteral("无法列出目录"), shots);
    for (const LocalMediaItem& item : items) {
        const QString copy = managedFile(root, item);
        if (linkStatus(copy))
            removeEntry(copy);
        const QString prefix = item.id() + QLatin1Char('-');
        for (const QString& name : std::as_const(names)) {
            if (name.startsWith(prefix))
                removeEntry(shots + QLatin1Char('/') + name);
        }
    }
}

QString hex(quint64 v)
{
    return QString::number(v, 16);
}

QString newItemId(qint64 micros)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return hex(quint64(micros)) + QLatin1Char('-') + QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'));
}

qint64 systemMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// An import's arguments and source file, checked: the names it takes and the bytes it copies.
struct ImportSource {
    QString album;
    QString displayName;
    QString title;
    QString extension;
    QString path;
    QString resolved;
    qint64 bytes = 0;
};

// The names of an import, checked before anything is read.
ImportSource importNames(const QString& albumArgument, const QString& fileName, const QString& sourcePath)
{
    ImportSource s;
    s.album = albumName(text::trim(albumArgument).isEmpty() ? localDefaultAlbum() : albumArgument);
    if (sourcePath.contains(QChar(0)) || !sourcePath.startsWith(QLatin1Char('/')))
        throw StateError(QStringLiteral("请选择有效的本地媒体文件"));
    s.displayName = fileName;
    s.displayName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    s.displayName = text::trim(s.displayName.mid(s.displayName.lastIndexOf(QLatin1Char('/')) + 1));
    const qsizetype dot = s.displayName.lastIndexOf(QLatin1Char('.'));
    s.extension = s.displayName.mid(dot + 1).toLower();
    if (!isLocalMediaExtension(s.extension))
        throw StateError(QStringLiteral("暂不支持此媒体格式，请选择常用音频或视频文件"));
    s.title = dot > 0 ? s.displayName.left(dot) : s.displayName;
    s.path = sourcePath;
    return s;
}

// The real paths of the folders a batch's sources are in, by the folder as named.
using RealFolders = QHash<QString, QString>;

// The source file's length and real path; it must be a file with content. A source that is no
// link is an entry of its folder's real path, so a batch resolves each folder once.
void readSourceFile(ImportSource& s, RealFolders* folders = nullptr)
{
    const qsizetype slash = s.path.lastIndexOf(QLatin1Char('/'));
    const QString name = s.path.mid(slash + 1);
    struct stat st {};
    if (folders && slash >= 0 && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && ::lstat(QFile::encodeName(s.path).constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode) || st.st_size < 1)
            throw StateError(QStringLiteral("媒体文件不存在或内容为空，请重新选择"));
        const QString folder = slash == 0 ? QStringLiteral("/") : s.path.left(slash);
        auto real = folders->constFind(folder);
        if (real == folders->cend()) {
            const QString resolved = QFileInfo(folder).canonicalFilePath();
            if (resolved.isEmpty())
                fileFailure(QStringLiteral("无法解析路径"), s.path);
            real = folders->insert(folder, resolved);
        }
        s.bytes = st.st_size;
        s.resolved = (real->endsWith(QLatin1Char('/')) ? *real : *real + QLatin1Char('/')) + name;
        return;
    }
    const QFileInfo source(s.path);
    if (!source.exists() || !source.isFile() || source.size() < 1)
        throw StateError(QStringLiteral("媒体文件不存在或内容为空，请重新选择"));
    s.bytes = source.size();
    s.resolved = source.canonicalFilePath();
    if (s.resolved.isEmpty())
        fileFailure(QStringLiteral("无法解析路径"), s.path);
}

// The new item for a source, its copy named after a fresh id.
LocalMediaItem newImportItem(const QString& root, qint64 micros, const ImportSource& s, const QList<LocalSubtitle>& subtitles)
{
    const QString id = newItemId(micros);
    LocalMediaItem::Fields fields;
    fields.id = id;
    fields.title = s.title;
    fields.path = root + QStringLiteral("/files/") + id + QLatin1Char('.') + s.extension;
    fields.album = s.album;
    fields.video = isLocalVideoExtension(s.extension);
    fields.subtitles = subtitles;
    return LocalMediaItem(std::move(fields)).roundTrip();
}

// What an import found before the copy is made.
struct ImportPlan {
    std::optional<LocalImportOutcome> existing;
    QString root;
    Stored stored;
    LocalMediaLibrary library;
    LocalMediaItem item;
    ImportSource source;
};

ImportPlan planImport(const QString& dataDirectory, IndexMemo& memo, qint64 micros, const QString& albumArgument, const QString& fileName,
                      const QString& sourcePath, const QList<LocalSubtitle>& subtitles,
                      const std::optional<QString>& legacyKey)
{
    ImportPlan plan;
    plan.source = importNames(albumArgument, fileName, sourcePath);
    plan.root = prepareRoot(dataDirectory);
    plan.stored = readStored(plan.root, memo);
    const Stored& stored = plan.stored;
    plan.library = readLibrary(stored.library, stored.albums());
    plan.stored.library = nullptr;
    plan.stored.document.reset();

    if (legacyKey) {
        if (const QString* id = plan.library.legacyImports().find(*legacyKey)) {
            if (const qsizetype at = stored.indexOf(*id); at >= 0) {
                plan.existing = LocalImportOutcome{stored.item(at), false};
                return plan;
            }
        }
    }

    readSourceFile(plan.source);
    if (!legacyKey) {
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const QString& path = stored.path(i);
            const QFileInfo copy(path);
            if (copy.exists() && copy.size() == plan.source.bytes && sameContents(path, sourcePath)) {
                plan.existing = LocalImportOutcome{stored.item(i), false};
                return plan;
            }
        }
    }
    plan.item = newImportItem(plan.root, micros, plan.source, subtitles);
    return plan;
}

// Copies `from` into the new file `to`, flushed to disk when `flush` asks for it, replacing
// whatever was at `to` without following it; gives the modification time of `from` in
// milliseconds.
qint64 copyFile(const QString& from, const QString& to, bool flush)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        fileFailure(QStringLiteral("无法读取文件"), from);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !atomic_file::clearNonBlocking(in))
        fileFailure(QStringLiteral("无法读取文件"), from);
    const QByteArray target = QFile::encodeName(to);
    int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno == EEXIST && ::unlink(target.constData()) == 0)
        out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        fileFailure(QStringLiteral("无法复制文件"), to);
    bool open = true;
    const auto closeOut = qScopeGuard([&] {
        if (open)
            ::close(out);
    });
    auto failed = [&] { fileFailure(QStringLiteral("无法复制文件"), from); };
    // copy_file_range lets the file system copy (or share) the extents itself; plain reads and
    // writes where it cannot, such as across file systems.
    bool ranges = true;
    QByteArray buffer;
    while (true) {
        if (ranges) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                failed();
            ranges = false;
            buffer.resize(1 << 20);
            continue;
        }
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed();
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                failed();
            done += std::max<ssize_t>(w, 0);
        }
    }
    if (flush && ::fsync(out) != 0)
        failed();
    open = false;
    if (::close(out) != 0)
        failed();
    if (::fstat(in, &st) != 0)
        fileFailure(QStringLiteral("无法读取文件状态"), from);
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Makes the copy of an import under its final name; gives the source's modification time in
// milliseconds. A copy made without `flush` reaches the disk with the next sync of its file
// system. No index names a copy before it is whole on disk, and a copy cut short is named by
// none: the next run's first operation removes it, whatever its name.
qint64 placeCopy(const ImportSource& source, const QString& target, bool flush)
{
    try {
        const qint64 modifiedMs = copyFile(source.path, target, flush);
        if (flush)
            atomic_file::syncDirectory(QFileInfo(target).absolutePath());
        return modifiedMs;
    } catch (...) {
        std::error_code ec;
        fs::remove(nativePath(target), ec);
        throw;
    }
}

// A copy an import made, with what the library records of its source.
struct ImportedCopy {
    ImportSource source;
    LocalMediaItem item;
    qint64 modifiedMs = 0;
    qsizetype attempt = 0; // in a batch: its place among the attempts
};

// The library with the imported items' albums and sources (and the legacy key) added, in one
// pass: a batch adds many, and the library's maps are copied once for all of them.
template <typename Copies>
LocalMediaLibrary withImports(const LocalMediaLibrary& library, const Copies& copies, qint64 importedMicros,
                              const std::optional<QString>& legacyKey = std::nullopt)
{
    QStringList albums = library.albums();
    LocalLegacyImports legacy = library.legacyImports();
    LocalImportSources sources = library.sources();
    for (const ImportedCopy& copy : copies) {
        if (!albums.contains(copy.item.album()))
            albums.append(copy.item.album());
        if (legacyKey)
            legacy.insert(*legacyKey, copy.item.id());
        sources.insert(copy.item.id(), LocalImportSource(copy.source.resolved, copy.source.displayName, copy.source.bytes,
                                                         copy.modifiedMs, importedMicros / 1000));
    }
    return library.copyWith({.albums = albums, .sources = sources, .legacyImports = legacy});
}

LocalMediaItem commitImport(ImportPlan plan, IndexMemo& memo, const std::optional<QString>& legacyKey, qint64 importedMicros)
{
    // The copy is complete and on disk under its final name before the index names it; a crash
    // before that leaves a file the next run's first operation removes.
    const ImportedCopy copy{plan.source, plan.item, placeCopy(plan.source, plan.item.path(), true)};
    try {
        std::vector<ItemRecord> items = plan.stored.records();
        items.insert(items.begin(), recordOf(plan.item));
        writeRecords(plan.root, items, withImports(plan.library, std::array{copy}, importedMicros, legacyKey).toJson(), memo);
    } catch (...) {
        std::error_code ec;
        fs::remove(nativePath(plan.item.path()), ec);
        throw;
    }
    return plan.item;
}

// A failure as the learner reads it: whatever file operation failed, one sentence.
std::exception_ptr storeFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileSystemError&) {
        return std::make_exception_ptr(StateError(kFileAccess));
    } catch (...) {
        return std::current_exception();
    }
}

// The copies' data reaches the disk before an index names them: one sync of the file system for
// the whole batch instead of one per copy.
void syncCopies(const QString& root)
{
    const QString files = root + QStringLiteral("/files");
    const int fd = ::open(QFile::encodeName(files).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fileFailure(QStringLiteral("无法打开目录"), files);
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::syncfs(fd) != 0)
        fileFailure(QStringLiteral("无法写入磁盘"), files);
}

QList<LocalImportAttempt> importBatch(const QString& dataDirectory, IndexMemo& memo, const std::function<qint64()>& clock,
                                      const QList<LocalImportRequest>& requests, std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const QString root = prepareRoot(dataDirectory);
    Stored stored = readStored(root, memo);
    LocalMediaLibrary library = readLibrary(stored.library, stored.albums());
    stored.library = nullptr;
    stored.document.reset();

    // The stored copies by length, each looked at once per batch; the batch's own copies join.
    QMultiHash<qint64, qsizetype> storedBySize;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QFileInfo copy(stored.path(i));
        if (copy.exists())
            storedBySize.insert(copy.size(), i);
    }
    QMultiHash<qint64, qsizetype> addedBySize;
    std::vector<ImportedCopy> added;
    RealFolders folders;

    QList<LocalImportAttempt> attempts;
    for (const LocalImportRequest& request : requests) {
        if (!attempts.isEmpty() && std::chrono::steady_clock::now() >= deadline)
            break;
        LocalImportAttempt& attempt = attempts.emplace_back();
        try {
            ImportSource source = importNames(request.album, request.fileName, request.sourcePath);
            readSourceFile(source, &folders);
            std::optional<LocalMediaItem> existing;
            for (auto it = storedBySize.constFind(source.bytes); !existing && it != storedBySize.cend() && it.key() == source.bytes; ++it) {
                if (sameContents(stored.path(it.value()), source.path))
                    existing = stored.item(it.value());
            }
            for (auto it = addedBySize.constFind(source.bytes); !existing && it != addedBySize.cend() && it.key() == source.bytes; ++it) {
                if (sameContents(added[size_t(it.value())].item.path(), source.path))
                    existing = added[size_t(it.value())].item;
            }
            if (existing) {
                attempt.outcome = LocalImportOutcome{*existing, false};
                continue;
            }
            LocalMediaItem item = newImportItem(root, clock(), source, request.subtitles);
            const qint64 modifiedMs = placeCopy(source, item.path(), false);
            addedBySize.insert(source.bytes, qsizetype(added.size()));
            added.push_back({std::move(source), std::move(item), modifiedMs, attempts.size() - 1});
        } catch (...) {
            attempt.failure = storeFailure(std::current_exception());
        }
    }
    if (added.empty())
        return attempts;

    // Newest first, as single imports put them.
    std::vector<ItemRecord> records = stored.records();
    auto commit = [&](std::vector<ImportedCopy>::const_iterator from, std::vector<ImportedCopy>::const_iterator to) {
        std::vector<ItemRecord> items;
        items.reserve(size_t(to - from) + records.size());
        for (auto e = std::make_reverse_iterator(to); e != std::make_reverse_iterator(from); ++e)
            items.push_back(recordOf(e->item));
        items.insert(items.end(), records.begin(), records.end());
        LocalMediaLibrary next = withImports(library, std::ranges::subrange(from, to), clock());
        writeRecords(root, items, next.toJson(), memo);
        records = std::move(items);
        library = std::move(next);
    };
    auto failed = [&](const ImportedCopy& e, std::exception_ptr failure) {
        attempts[e.attempt].failure = storeFailure(failure);
        std::error_code ec;
        fs::remove(nativePath(e.item.path()), ec);
    };
    try {
        syncCopies(root);
    } catch (...) {
        for (const ImportedCopy& e : added)
            failed(e, std::current_exception());
        return attempts;
    }
    try {
        commit(added.cbegin(), added.cend());
    } catch (...) {
        // One at a time, so each file gets its own result (the index may have room for some).
        for (auto e = added.cbegin(); e != added.cend(); ++e) {
            try {
                commit(e, e + 1);
            } catch (...) {
                failed(*e, std::current_exception());
            }
        }
    }
    for (const ImportedCopy& e : added) {
        if (!attempts[e.attempt].failure)
            attempts[e.attempt].outcome = LocalImportOutcome{e.item, true};
    }
    return attempts;
}

// Regular files in "files" that no stored item names: copies of imports cut short between the
// copy and the index write. Best effort; links, directories and named files stay.
void sweepUnnamed(const QString& root, const QList<LocalMediaItem>& items)
{
    QSet<QString> named;
    for (const LocalMediaItem& item : items)
        named.insert(QFileInfo(item.path()).fileName());
    std::vector<fs::path> unnamed;
    std::error_code ec;
    for (fs::directory_iterator it(nativePath(root + QStringLiteral("/files")), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError)
            continue;
        if (!named.contains(QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()))))
            unnamed.push_back(it->path());
    }
    for (const fs::path& path : unnamed)
        ::unlink(path.c_str());
}

// At a store's first operation, while nothing of this run can be importing yet.
void sweepOnce(const QString& dataDirectory, IndexMemo& memo)
{
    if (memo.swept.exchange(true))
        return;
    try {
        const QString root = prepareRoot(dataDirectory);
        Index index = readIndex(root, memo);
        sweepUnnamed(root, index.items);
        t_swept = SweptIndex {root, std::move(index)};
    } catch (...) {
        // Without a readable index nothing is known to be unnamed: every file stays, and the
        // operation itself reports what is wrong.
    }
}

} // namespace

// --- extensions

const QStringList& localVideoExtensions()
{
    static const QStringList list = {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("mov"),
                                     QStringLiteral("avi"), QStringLiteral("webm"), QStringLiteral("m4v"),
                                     QStringLiteral("flv"), QStringLiteral("wmv"), QStringLiteral("ts")};
    return list;
}

const QStringList& localAudioExtensions()
{
    static const QStringList list = {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
                                     QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("ogg"),
                                     QStringLiteral("opus"), QStringLiteral("wma"), QStringLiteral("aiff")};
    return list;
}

bool isLocalVideoExtension(const QString& extension)
{
    return localVideoExtensions().contains(extension);
}

bool isLocalMediaExtension(const QString& extension)
{
    return isLocalVideoExtension(extension) || localAudioExtensions().contains(extension);
}

// --- the store

LocalMediaStore::LocalMediaStore(QString dataDirectory, std::function<qint64()> clockMicros,
                                 atomic_file::FaultInjector writeFaults)
    : m_dataDirectory([dir = std::move(dataDirectory)] { return dir; }),
      m_clockMicros(clockMicros ? std::move(clockMicros) : std::function<qint64()>(systemMicros)),
      m_memo(std::make_shared<LocalMediaIndexMemo>())
{
    m_memo->writeFaults = std::move(writeFaults);
}

LocalMediaStore::~LocalMediaStore() = default;

template <typename T>
QCoro::Task<T> LocalMediaStore::serial(std::function<QCoro::Task<T>()> action)
{
    auto task = m_queue.run<T>(std::move(action));
    try {
        co_return co_await std::move(task);
    } catch (const FileSystemError&) {
        // Whatever file operation failed, the learner sees one sentence.
        throw StateError(kFileAccess);
    }
}

template <typename Work>
auto LocalMediaStore::onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work, const QString&, LocalMediaIndexMemo&>>
{
    using R = std::invoke_result_t<Work, const QString&, LocalMediaIndexMemo&>;
    return serial<R>([dir = m_dataDirectory, memo = m_memo, work = std::move(work)] {
        return worker::run([dir, memo, work] {
            const WorkerCallEnd end;
            sweepOnce(dir(), *memo);
            return work(dir(), *memo);
        });
    });
}

namespace {

// Root, items and library, as most changes start.
struct Snapshot {
    QString root;
    QList<LocalMediaItem> items;
    LocalMediaLibrary library;
};

Snapshot readSnapshot(const QString& dataDirectory, IndexMemo& memo)
{
    Snapshot s;
    s.root = prepareRoot(dataDirectory);
    Index index = readIndex(s.root, memo);
    s.library = readLibrary(index.library, albumsOf(index.items));
    s.items = std::move(index.items);
    return s;
}

} // namespace

QCoro::Task<QList<LocalMediaItem>> LocalMediaStore::list()
{
    return onWorker([](const QString& dir, IndexMemo& memo) {
        const QString root = prepareRoot(dir);
        return readStored(root, memo).decoded(root);
    });
}

QCoro::Task<LocalMediaLibrary> LocalMediaStore::library()
{
    return onWorker([](const QString& dir, IndexMemo& memo) {
        const Stored s = readStored(prepareRoot(dir), memo);
        return readLibrary(s.library, s.albums());
    });
}

namespace {

// Writes the remembered text with record `at` and the library part replaced, changed in its own
// buffer: what lies between moves by the difference in length, and no second copy of the whole
// text is made. False, with nothing done, when `stored` is not the remembered text or its buffer
// has no room. A failed write leaves the store remembering nothing (the text has changed).
bool rewriteAt(const QString& root, const Stored& stored, qsizetype at, const ItemRecord& record, const QByteArray& library,
               IndexMemo& memo)
{
    if (!stored.text)
        return false;
    const IndexText& seen = *stored.text;
    const IndexText::Entry& old = seen.items[size_t(at)];
    const qsizetype delta = record.text.size() - (old.end - old.begin);
    const qsizetype total = seen.size + delta + library.size() - (seen.libraryEnd - seen.libraryBegin);
    if (total > kIndexLimit)
        throw StateError(kIndexFull);
    if (total > seen.capacity())
        return false;
    const std::shared_ptr<IndexText> text = memo.takeForRewrite(stored.text);
    if (!text)
        return false;
    t_swept.reset();
    // The later records and the frame before the library part.
    const qsizetype tailBegin = old.end;
    const qsizetype tailEnd = text->libraryBegin;
    char* p = text->resize(std::max(total, text->size));
    std::memmove(p + tailBegin + delta, p + tailBegin, size_t(tailEnd - tailBegin));
    IndexText::Entry& entry = text->items[size_t(at)];
    std::memcpy(p + entry.begin, record.text.constData(), size_t(record.text.size()));
    entry = {entry.begin, entry.begin + record.text.size(), record.id, record.path, record.album, record.video};
    for (size_t i = size_t(at) + 1; i < text->items.size(); ++i) {
        text->items[i].begin += delta;
        text->items[i].end += delta;
    }
    text->libraryBegin = tailEnd + delta;
    text->libraryEnd = text->libraryBegin + library.size();
    std::memcpy(p + text->libraryBegin, library.constData(), size_t(library.size()));
    p[text->libraryEnd] = '}';
    text->resize(total);
    Q_ASSERT(text->libraryEnd + 1 == total);
    atomic_file::write(root + QStringLiteral("/index.json"), QByteArray::fromRawData(text->data(), total), memo.writeFaults);
    memo.set(text);
    return true;
}

// Puts `checked` in place of the stored item at `at`; every other record goes back as it was read.
void saveAt(const QString& root, const Stored& stored, qsizetype at, const LocalMediaItem& checked, IndexMemo& memo)
{
    managedFile(root, checked);
    if (stored.path(at) != checked.path() || stored.video(at) != checked.video())
        throw StateError(QStringLiteral("本地媒体文件路径不能更改，请重新导入"));
    // The learning screen saves every few seconds, and only this one item changed.
    ItemRecord record = recordOf(checked);
    QStringList albums = stored.albums();
    albums[at] = checked.album();
    QByteArray library;
    try {
        library = readLibrary(stored.library, albums).toJson();
    } catch (const StateError&) {
        // A damaged library record must not cost the learner's progress: keep it as it is.
        library = json::serialize(*stored.library);
    }
    if (rewriteAt(root, stored, at, record, library, memo))
        return;
    std::vector<ItemRecord> records = stored.records();
    records[size_t(at)] = std::move(record);
    writeRecords(root, records, library, memo);
}

} // namespace

QCoro::Task<void> LocalMediaStore::save(const LocalMediaItem& item)
{
    // Checked at the call: an invalid item fails here and is never queued.
    LocalMediaItem checked = item.roundTrip();
    auto task = onWorker([checked = std::move(checked)](const QString& dir, IndexMemo& memo) {
        const QString root = prepareRoot(dir);
        const Stored stored = readStored(root, memo);
        const qsizetype at = stored.indexOf(checked.id());
        if (at < 0)
            return;
        saveAt(root, stored, at, checked, memo);
    });
    co_await std::move(task);
}

QCoro::Task<std::optional<LocalMediaItem>> LocalMediaStore::update(const QString& id, ItemEdit edit)
{
    auto task = onWorker([id, edit = std::move(edit)](const QString& dir, IndexMemo& memo) -> std::optional<LocalMediaItem> {
        const QString root = prepareRoot(dir);
        const Stored stored = readStored(root, memo);
        const qsizetype at = stored.indexOf(id);
        if (at < 0)
            return std::nullopt;
        // copyWith keeps the id, so the record stays where it was.
        LocalMediaItem checked = edit(stored.item(at)).roundTrip();
        saveAt(root, stored, at, checked, memo);
        return checked;
    });
    std::optional<LocalMediaItem> saved = co_await std::move(task);
    co_return saved;
}

QCoro::Task<void> LocalMediaStore::savePreferences(const LocalLibraryPreferences& preferences)
{
    return onWorker([preferences](const QString& dir, IndexMemo& memo) {
        const Snapshot s = readSnapshot(dir, memo);
        writeIndex(s.root, s.items, s.library.copyWith({.preferences = preferences}), memo);
    });
}

QCoro::Task<void> LocalMediaStore::rememberDirectory(const LocalScanDirectory& directory)
{
    return onWorker([directory](const QString& dir, IndexMemo& memo) {
        if (!directory.path().startsWith(QLatin1Char('/')))
            throw StateError(QStringLiteral("请选择有效目录"));
        // Only the library changes: the items go back as the index holds them, undecoded when
        // this store wrote it last (as after an import).
        const QString root = prepareRoot(dir);
        const Stored stored = readStored(root, memo);
        const LocalMediaLibrary library = readLibrary(stored.library, stored.albums());
        QList<LocalScanDirectory> directories;
        for (const LocalScanDirectory& d : library.directories()) {
            if (d.path() != directory.path())
                directories.append(d);
        }
        directories.append(directory);
        writeRecords(root, stored.records(), library.copyWith({.directories = directories}).toJson(), memo);
    });
}

QCoro::Task<void> LocalMediaStore::createAlbum(const QString& name)
{
    return onWorker([name](const QString& dir, IndexMemo& memo) {
        const Snapshot s = readSnapshot(dir, memo);
        const QString album = albumName(name);
        QStringList albums = s.library.albums();
        if (!albums.contains(album))
            albums.append(album);
        writeIndex(s.root, s.items, s.library.copyWith({.albums = albums}), memo);
    });
}

QCoro::Task<void> LocalMediaStore::renameAlbum(const QString& currentName, const QString& newName)
{
    return onWorker([currentName, newName](const QString& dir, IndexMemo& memo) {
        Snapshot s = readSnapshot(dir, memo);
        const QString album = albumName(newName);
        if (currentName == album)
            return;
        QStringList albums = s.library.albums();
        if (albums.contains(album))
            throw StateError(QStringLiteral("已有同名专辑，请先选择其他名称"));
        const qsizetype at = albums.indexOf(currentName);
        if (at < 0)
            throw StateError(QStringLiteral("专辑不存在，请刷新后重试"));
        albums[at] = album;
        for (LocalMediaItem& item : s.items) {
            if (item.album() == currentName)
                item = item.copyWith({.album = album});
        }
        QList<LocalScanDirectory> directories;
        for (const LocalScanDirectory& d : s.library.directories())
            directories.append(d.album() == currentName ? LocalScanDirectory(d.path(), album, d.splitSubdirectories()) : d);
        writeIndex(s.root, s.items, s.library.copyWith({.albums = albums, .directories = directories}), memo);
    });
}

QCoro::Task<void> LocalMediaStore::deleteAlbum(const QString& name, bool removeCopies)
{
    return onWorker([name, removeCopies](const QString& dir, IndexMemo& memo) {
        const Snapshot s = readSnapshot(dir, memo);
        QList<LocalMediaItem> collected;
        QList<LocalMediaItem> items;
        for (const LocalMediaItem& item : s.items) {
            if (item.album() != name)
                items.append(item);
            else if (removeCopies)
                collected.append(item);
            else {
                collected.append(item);
                items.append(item.copyWith({.album = localDefaultAlbum()}));
            }
        }
        if (!removeCopies && name == localDefaultAlbum() && !collected.isEmpty())
            throw StateError(QStringLiteral("默认专辑仍有媒体，请先移动媒体或明确选择移除副本"));
        LocalImportSources sources = s.library.sources();
        if (removeCopies) {
            QSet<QString> gone;
            for (const LocalMediaItem& item : std::as_const(collected))
                gone.insert(item.id());
            sources.removeIf([&](const QString& id, const LocalImportSource&) { return gone.contains(id); });
        }
        QStringList albums = s.library.albums();
        albums.removeAll(name);
        albums = completedAlbums(albums, albumsOf(items));
        QList<LocalScanDirectory> directories;
        for (const LocalScanDirectory& d : s.library.directories()) {
            if (d.album() != name)
                directories.append(d);
        }
        writeIndex(s.root, items, s.library.copyWith({.albums = albums, .sources = sources, .directories = directories}), memo);
        if (removeCopies)
            deleteCopies(s.root, collected);
    });
}

QCoro::Task<void> LocalMediaStore::moveMany(const QSet<QString>& ids, const QString& album)
{
    return onWorker([ids, album](const QString& dir, IndexMemo& memo) {
        const QString name = albumName(album);
        Snapshot s = readSnapshot(dir, memo);
        for (LocalMediaItem& item : s.items) {
            if (ids.contains(item.id()))
                item = item.copyWith({.album = name});
        }
        QStringList albums = s.library.albums();
        if (!albums.contains(name))
            albums.append(name);
        writeIndex(s.root, s.items, s.library.copyWith({.albums = albums}), memo);
    });
}

QCoro::Task<void> LocalMediaStore::removeMany(const QSet<QString>& ids)
{
    return onWorker([ids](const QString& dir, IndexMemo& memo) {
        const Snapshot s = readSnapshot(dir, memo);
        QList<LocalMediaItem> collected;
        QList<LocalMediaItem> items;
        for (const LocalMediaItem& item : s.items)
            (ids.contains(item.id()) ? collected : items).append(item);
        LocalImportSources sources = s.library.sources();
        sources.removeIf([&](const QString& id, const LocalImportSource&) { return ids.contains(id); });
        writeIndex(s.root, items, s.library.copyWith({.sources = sources}), memo);
        deleteCopies(s.root, collected);
    });
}

QCoro::Task<void> LocalMediaStore::remove(const QString& id)
{
    return removeMany(QSet<QString>{id});
}

namespace {

// The import as one coroutine with plain parameters, so nothing it uses lives in a closure.
QCoro::Task<LocalImportOutcome> importOperation(std::function<QString()> dir, std::shared_ptr<IndexMemo> memo,
                                                std::function<qint64()> clock, QString album, QString fileName,
                                                QString sourcePath, LocalImportOptions options)
{
    // The plan holds every stored item. It travels in a shared pointer and is emptied on the
    // worker, so the last copy of the items is never freed on the caller's thread.
    auto plan = [&] {
        const WorkerCallEnd end;
        sweepOnce(dir(), *memo);
        return std::make_shared<ImportPlan>(
            planImport(dir(), *memo, clock(), album, fileName, sourcePath, options.subtitles, options.legacySourceKey));
    };
    auto planning = worker::run(plan);
    const std::shared_ptr<ImportPlan> found = co_await std::move(planning);
    if (found->existing) {
        const LocalImportOutcome outcome = *found->existing;
        auto release = worker::run([found] { *found = ImportPlan(); });
        co_await std::move(release);
        co_return outcome;
    }
    if (options.restore) {
        // The restore is the caller's code: it runs here, on the caller's thread.
        std::exception_ptr failure;
        try {
            LocalMediaItem restored = options.restore(found->item).roundTrip();
            restored = restored.copyWith({.album = albumName(restored.album())});
            managedFile(found->root, restored);
            if (restored.id() != found->item.id() || restored.path() != found->item.path())
                throw StateError(QStringLiteral("旧版媒体恢复路径无效"));
            found->item = std::move(restored);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            auto release = worker::run([found] { *found = ImportPlan(); });
            co_await std::move(release);
            std::rethrow_exception(failure);
        }
    }
    auto commit = [&] { return commitImport(std::exchange(*found, ImportPlan()), *memo, options.legacySourceKey, clock()); };
    auto committing = worker::run(commit);
    LocalMediaItem item = co_await std::move(committing);
    co_return LocalImportOutcome{std::move(item), true};
}

} // namespace

QCoro::Task<LocalImportOutcome> LocalMediaStore::importFileResult(const QString& album, const QString& fileName,
                                                                 const QString& sourcePath, ImportOptions options)
{
    return serial<LocalImportOutcome>([dir = m_dataDirectory, memo = m_memo, clock = m_clockMicros, album, fileName,
                                       sourcePath, options = std::move(options)] {
        return importOperation(dir, memo, clock, album, fileName, sourcePath, options);
    });
}

QCoro::Task<QList<LocalImportAttempt>> LocalMediaStore::importFiles(QList<LocalImportRequest> requests,
                                                                    std::chrono::milliseconds budget)
{
    return onWorker([clock = m_clockMicros, requests = std::move(requests), budget](const QString& dir, IndexMemo& memo) {
        return importBatch(dir, memo, clock, requests, budget);
    });
}

QCoro::Task<LocalMediaItem> LocalMediaStore::importLegacy(const QString& album, const QString& fileName,
                                                          const QString& sourcePath, Restore restore,
                                                          const QString& legacySourceKey)
{
    auto task = importFileResult(album, fileName, sourcePath, {.legacySourceKey = legacySourceKey, .restore = std::move(restore)});
    const LocalImportOutcome outcome = co_await std::move(task);
    co_return outcome.item;
}

QCoro::Task<QString> LocalMediaStore::saveScreenshot(const QString& itemId, const QByteArray& bytes)
{
    return onWorker([clock = m_clockMicros, itemId, bytes](const QString& dir, IndexMemo& memo) {
        if (bytes.isEmpty() || bytes.size() > kScreenshotLimit)
            throw StateError(QStringLiteral("截图不能为空且不得超过 10 MB"));
        const QString root = prepareRoot(dir);
        if (readStored(root, memo).indexOf(itemId) < 0)
            throw StateError(QStringLiteral("媒体已移除，不能保存截图"));
        const QString shots = prepareScreenshots(root);
        const QString name = itemId + QLatin1Char('-') + hex(quint64(clock())) + QLatin1Char('-')
            + hex(QRandomGenerator::system()->generate()) + QStringLiteral(".jpg");
        atomic_file::write(shots + QLatin1Char('/') + name, bytes, memo.writeFaults);
        return name;
    });
}

QCoro::Task<std::optional<QByteArray>> LocalMediaStore::readScreenshot(const QString& name)
{
    return onWorker([name](const QString& dir, IndexMemo&) -> std::optional<QByteArray> {
        static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9-]+\\.jpg")));
        if (!shape.match(name).hasMatch())
            throw StateError(QStringLiteral("截图路径无效"));
        const QString path = prepareScreenshots(prepareRoot(dir)) + QLatin1Char('/') + name;
        const auto st = linkStatus(path);
        if (!st)
            return std::nullopt;
        if (!S_ISREG(st->st_mode) || st->st_size > kScreenshotLimit)
            throw StateError(QStringLiteral("截图文件无效"));
        // The check above refuses a link; this refuses one put there since.
        const atomic_file::ReadResult file = atomic_file::read(path, kScreenshotLimit, atomic_file::Links::refuse);
        if (file.status == atomic_file::ReadStatus::missing)
            return std::nullopt;
        if (file.status == atomic_file::ReadStatus::tooLarge)
            throw StateError(QStringLiteral("截图文件无效"));
        return std::optional<QByteArray>(file.data);
    });
}
