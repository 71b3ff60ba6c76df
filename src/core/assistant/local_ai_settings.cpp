/*
 * Checks, stores and serves the settings of the AI service a learner picked, keeping the API key
 * apart from them. The JSON file holds the endpoint, model, prompts and only the name of a
 * key-store item; the key itself goes through the secret store, whose calls are raced against a
 * timer. LocalAiSettings joins the two: its loads and saves pass through one queue and fill the
 * configuration, key, error and revision kept in memory. A save first waits for a load, because it
 * decides from the loaded configuration what happens to the old key. access() then hands out a
 * copy for one request.
 */
#include "core/assistant/local_ai_settings.h"

#include "core/base/json.h"
#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/base/worker.h"
#include "core/platform/platform_registry.h"

#include <QCoro/QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <coroutine>
#include <memory>

using namespace Qt::StringLiterals;

// Has to contain {word}, and the sentence prompt below {sentence}: validate() refuses a template
// without its placeholder, and these are the values a new configuration starts with.
const QString defaultLocalAiWordPrompt = u"我正在学习单词 \"{word}\"。请按以下结构讲解：\n"
                                         u"1) 中文释义与核心含义\n"
                                         u"2) 常见搭配/短语（至少5个）\n"
                                         u"3) 易混词/同义词对比\n"
                                         u"4) 5个例句（英文+中文）\n"
                                         u"5) 记忆方法（词根词缀/联想）"_s;

const QString defaultLocalAiSentencePrompt = u"我正在学习句子：\n"
                                             u"{sentence}\n"
                                             u"\n"
                                             u"请按以下结构讲解：\n"
                                             u"1) 逐部分语法拆解（主谓宾/从句/时态语态）\n"
                                             u"2) 核心词汇与固定搭配（解释+替换表达）\n"
                                             u"3) 这句话更地道的2-3种改写\n"
                                             u"4) 给我3道练习（填空/改错/中译英）"_s;

namespace {

const QString kEndpointInvalid =
    u"请填写完整的 HTTPS /chat/completions 地址；本机服务可用 HTTP。地址不能含密钥、查询参数或片段。"_s;
const QString kModelInvalid = u"请填写服务商提供的模型名称（1–200 个字符）"_s;
const QString kPromptInvalid = u"提示词需为 1–12000 个字符；词语模板保留 {word}，句子模板保留 {sentence}"_s;
const QString kFormatInvalid = u"本机 AI 配置格式无效"_s;
const QString kReadFailed = u"无法读取本机 AI 配置，请重试"_s;
const QString kKeyFormat = u"API 密钥格式无效"_s;
// Counted in UTF-16 units, the way QString::size() counts.
constexpr int kMaxKeyLength = 8192;
// Has to agree with the pattern in validSecretId(), or a saved configuration would be refused at
// the next load.
const QString kSecretPrefix = u"korrin.local-ai.key."_s;

// Decides from the text alone and looks up no name: "localhost", 127.x.x.x and ::1 pass, another
// host name does not parse as an address and fails. The caller passes lower case, as the name is
// compared exactly.
bool isLoopback(const QString& host)
{
    QString h = host;
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    if (h == "localhost"_L1)
        return true;
    const QHostAddress address(h);
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return (address.toIPv4Address() >> 24) == 127;
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return address == QHostAddress(QHostAddress::LocalHostIPv6);
    return false;
}

// Completes with the task's outcome, or fails once `limit` passes first. The task is not
// stopped: QCoro cannot stop it, and its late outcome is dropped (`lateSuccess` runs when it
// succeeds after all).
template <typename T>
struct Race {
    std::optional<T> value;
    std::exception_ptr error;
    // Set once, by whichever of task and timer comes first; the other side reads it and leaves
    // value and error alone.
    bool done = false;
    std::coroutine_handle<> waiter;
    std::function<void()> lateSuccess;

    // Wakes the waiting coroutine, if there is one. With no waiter yet nothing is lost: the
    // outcome is already stored and await_ready() will see `done`. The handle is cleared before
    // use so that it can be resumed only once.
    void settle()
    {
        if (!waiter)
            return;
        std::coroutine_handle<> h = waiter;
        waiter = {};
        // Resumed from the event loop, not from inside the timer callback or runInto(), so these
        // return before the waiter's code goes on.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    struct Awaiter {
        Race* race;
        bool await_ready() const noexcept { return race->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
        void await_resume() const noexcept {}
    };
};
// Stands in for void, which std::optional cannot hold, so that one Race serves tasks with and
// without a result.
struct Unit {};

// Feeds the task's outcome into the race. It holds the race through a shared pointer, since after
// a time-out it goes on running when bounded() has long returned.
template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Race<std::conditional_t<std::is_void_v<T>, Unit, T>>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!race->done)
                race->value.emplace();
        } else {
            T result = co_await std::move(task);
            if (!race->done)
                race->value.emplace(std::move(result));
        }
        // `done` can only be true here if the timer won, so this is the success that came too
        // late. An exception from the callback ends in the catch below and is dropped, as the race
        // is already decided.
        if (race->done && race->lateSuccess)
            race->lateSuccess();
    } catch (...) {
        if (!race->done)
            race->error = std::current_exception();
    }
    if (!race->done) {
        race->done = true;
        race->settle();
    }
}

template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, Unit, T>> bounded(QCoro::Task<T> task, std::chrono::milliseconds limit,
                                                                    std::function<void()> lateSuccess)
{
    using R = std::conditional_t<std::is_void_v<T>, Unit, T>;
    auto race = std::make_shared<Race<R>>();
    race->lateSuccess = std::move(lateSuccess);
    // The timer is not stopped when the task wins; it fires later, finds `done` set and returns.
    // Until then its copy of the pointer keeps the race alive.
    QTimer::singleShot(limit, QCoreApplication::instance(), [race] {
        if (race->done)
            return;
        race->done = true;
        race->error = std::make_exception_ptr(
            LocalAiException(u"系统钥匙串正在等待授权，请完成系统授权后重试。"_s));
        race->settle();
    });
    // Runs on after a time-out; its late outcome is dropped.
    startTask(QCoreApplication::instance(), runInto<T>(std::move(task), race));
    // The raw pointer holds because this coroutine's own `race` lives across the wait.
    typename Race<R>::Awaiter awaiter{race.get()};
    co_await awaiter;
    if (race->error)
        std::rethrow_exception(race->error);
    // Without an error there is a value: runInto() fills one of the two before it sets `done`, and
    // the timer sets an error.
    co_return std::move(*race->value);
}

// For reads and removals, whose late success leaves nothing to undo.
template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, Unit, T>> bounded(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    return bounded(std::move(task), limit, std::function<void()>());
}

KeyStore* keyStoreOf(const PlatformRegistry* platform)
{
    KeyStore* store = platform->keyStore();
    if (!store)
        throw PlatformError(u"无法访问系统密钥存储"_s);
    return store;
}

} // namespace

// Checks endpoint, model, word prompt and sentence prompt in that order and changes nothing;
// surrounding spaces are tolerated, as toJson() and runSave() trim them.
QUrl LocalAiConfiguration::validate() const
{
    const QUrl url(text::trim(endpoint), QUrl::StrictMode);
    const QString host = url.host().toLower();
    const QString scheme = url.scheme();
    // Plain http passes only for a loopback host, so a key and a question never cross a network
    // unencrypted. User info, query and fragment are refused since they could carry a secret into
    // the settings file. The path must end exactly in /chat/completions; a trailing slash fails.
    const bool valid = url.isValid() && !host.isEmpty() && (scheme == "https"_L1 || scheme == "http"_L1)
        && (scheme == "https"_L1 || isLoopback(host)) && url.userInfo().isEmpty() && !url.hasQuery()
        && !url.hasFragment() && url.path(QUrl::FullyEncoded).endsWith("/chat/completions"_L1);
    if (!valid)
        throw LocalAiException(kEndpointInvalid);
    // Emptiness is judged on the trimmed text, but length and line breaks on the text as given, so
    // a name ending in a line break fails although trimming would remove it.
    if (text::trim(model).isEmpty() || model.size() > maxModelLength || model.contains(u'\r') || model.contains(u'\n'))
        throw LocalAiException(kModelInvalid);
    const auto promptValid = [](const QString& prompt, QLatin1String placeholder) {
        return !text::trim(prompt).isEmpty() && prompt.size() <= maxPromptLength && prompt.contains(placeholder);
    };
    if (!promptValid(wordPrompt, "{word}"_L1) || !promptValid(sentencePrompt, "{sentence}"_L1))
        throw LocalAiException(kPromptInvalid);
    return url;
}

QByteArray LocalAiConfiguration::toJson() const
{
    json::Writer w;
    w.beginObject()
        .field("version", 1)
        .field("endpoint", text::trim(endpoint))
        .field("model", text::trim(model))
        .field("wordPrompt", text::trim(wordPrompt))
        .field("sentencePrompt", text::trim(sentencePrompt));
    // Left out when there is no key; fromJson() reads a missing member and a null alike as "no
    // key".
    if (secretId)
        w.field("secretId", *secretId);
    w.endObject();
    return w.bytes();
}

LocalAiConfiguration LocalAiConfiguration::fromJson(const QByteArray& bytes)
{
    // A text that is no JSON at all is a read failure, not a format one.
    const json::Document doc = json::parse(bytes, kReadFailed);
    if (!doc.IsObject())
        throw LocalAiException(kFormatInvalid);
    const auto version = json::integer(json::member(doc, "version"));
    const auto endpoint = json::string(json::member(doc, "endpoint"));
    const auto model = json::string(json::member(doc, "model"));
    const auto word = json::string(json::member(doc, "wordPrompt"));
    const auto sentence = json::string(json::member(doc, "sentencePrompt"));
    const json::Value* secret = json::member(doc, "secretId");
    // A missing version also fails here, because an empty optional differs from 1.
    if (version != 1 || !endpoint || !model || !word || !sentence || (secret && !secret->IsNull() && !secret->IsString()))
        throw LocalAiException(kFormatInvalid);
    LocalAiConfiguration configuration;
    configuration.endpoint = *endpoint;
    configuration.model = *model;
    configuration.wordPrompt = *word;
    configuration.sentencePrompt = *sentence;
    // The file can be edited by hand, so it passes the same rules as a save before anything uses
    // it.
    configuration.validate();
    if (secret && secret->IsString()) {
        const QString id = json::toQString(*secret);
        if (!validSecretId(id))
            throw LocalAiException(u"本机 AI 密钥引用无效"_s);
        configuration.secretId = id;
    }
    return configuration;
}

bool LocalAiConfiguration::validSecretId(const QString& id)
{
    // Anchored at both ends, so a settings file can only name items under this program's own
    // prefix and not some other entry of the key store.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(uR"(korrin\.local-ai\.key\.[a-zA-Z0-9-]+)"_s));
    return pattern.match(id).hasMatch();
}

// Fills in the default port, so an https address without a port and the same one with :443 give
// equal text. The path plays no part: moving to another path on the same host and port keeps the
// origin. An empty endpoint gives "://:-1", which equals no valid one.
QString LocalAiConfiguration::origin(const QString& endpointText)
{
    const QUrl url(text::trim(endpointText), QUrl::StrictMode);
    const int port = url.port(url.scheme() == "https"_L1 ? 443 : url.scheme() == "http"_L1 ? 80 : -1);
    return url.scheme() + "://"_L1 + url.host().toLower() + u':' + QString::number(port);
}

QString renderLocalAiPrompt(const QString& templateText, const QString& sentence, const QString& translation,
                            const QString& word)
{
    // Runs parallel to `values`: the same index must mean the same placeholder in both.
    static const QLatin1String placeholders[] = {"{sentence}"_L1, "{word}"_L1, "{translation}"_L1};
    const QString* values[] = {&sentence, &word, &translation};
    QString out;
    out.reserve(templateText.size());
    qsizetype i = 0;
    while (i < templateText.size()) {
        bool replaced = false;
        // With the word "cat", "{word}!" matches at 0, appends "cat" and moves i by 6 to the "!".
        // A brace that opens no known placeholder is copied like any other character.
        if (templateText.at(i) == u'{') {
            for (int p = 0; p < 3; ++p) {
                if (QStringView(templateText).sliced(i).startsWith(placeholders[p])) {
                    out += *values[p];
                    i += placeholders[p].size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += templateText.at(i++);
    }
    return out;
}

bool localAiKeyHeaderSafe(const QString& key)
{
    if (key.size() > kMaxKeyLength)
        return false;
    for (const QChar c : key) {
        // The control category covers CR, LF, tab, DEL and the C1 range. The line and paragraph
        // separators have categories of their own in Unicode and so are named separately.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

FileLocalAiConfigurationStore::FileLocalAiConfigurationStore(std::function<QString()> directory,
                                                             atomic_file::FaultInjector writeFaults)
    : m_directory(std::move(directory)), m_writeFaults(std::move(writeFaults))
{
}

QString FileLocalAiConfigurationStore::filePath() const
{
    const QString dir = m_directory();
    QDir().mkpath(dir);
    return QDir(dir).filePath(fileName);
}

QCoro::Task<LocalAiConfiguration> FileLocalAiConfigurationStore::read() const
{
    // Resolved before the work is handed over, so the job captures only a path and does not touch
    // this store.
    const QString path = filePath();
    auto work = [path] {
        const auto file = atomic_file::read(path, maxFileBytes);
        switch (file.status) {
        case atomic_file::ReadStatus::missing:
            // Returned without validate(), which would refuse the empty endpoint of a device not
            // set up yet.
            return LocalAiConfiguration();
        case atomic_file::ReadStatus::tooLarge:
            throw LocalAiException(u"本机 AI 配置文件过大"_s);
        case atomic_file::ReadStatus::ok:
            break;
        }
        return LocalAiConfiguration::fromJson(file.data);
    };
    QCoro::Task<LocalAiConfiguration> task = worker::run(std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<void> FileLocalAiConfigurationStore::write(LocalAiConfiguration configuration) const
{
    const QString path = filePath();
    const QByteArray bytes = configuration.toJson();
    QCoro::Task<void> task = worker::run([path, bytes, faults = m_writeFaults] { atomic_file::write(path, bytes, faults); });
    co_await std::move(task);
}

SecureLocalAiSecretStore::SecureLocalAiSecretStore(const PlatformRegistry& platform, std::chrono::milliseconds timeout)
    : m_platform(&platform), m_timeout(timeout)
{
}

QCoro::Task<std::optional<QString>> SecureLocalAiSecretStore::read(QString key) const
{
    QCoro::Task<std::optional<QString>> reading = keyStoreOf(m_platform)->read(std::move(key));
    QCoro::Task<std::optional<QString>> bound = bounded(std::move(reading), m_timeout);
    co_return co_await std::move(bound);
}

QCoro::Task<void> SecureLocalAiSecretStore::write(QString key, QString value) const
{
    // Guarded because the late success may arrive after the key store is gone.
    const QPointer<KeyStore> store = keyStoreOf(m_platform);
    QCoro::Task<void> writing = store->write(key, std::move(value));
    // A write that lands after its time-out has already been reported as failed, so nothing
    // refers to its item: remove it, or the key stays behind in the key store for good.
    std::function<void()> lateSuccess = [store, key] {
        if (store)
            startTask(store.data(), store->remove(key));
    };
    QCoro::Task<Unit> bound = bounded(std::move(writing), m_timeout, std::move(lateSuccess));
    co_await std::move(bound);
}

QCoro::Task<void> SecureLocalAiSecretStore::remove(QString key) const
{
    QCoro::Task<void> removing = keyStoreOf(m_platform)->remove(std::move(key));
    QCoro::Task<Unit> bound = bounded(std::move(removing), m_timeout);
    co_await std::move(bound);
}

LocalAiSettings::LocalAiSettings(FileLocalAiConfigurationStore store, SecureLocalAiSecretStore secrets, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_secrets(std::move(secrets))
{
}

LocalAiSettings::~LocalAiSettings() = default;

void LocalAiSettings::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// May be called repeatedly. The object deletes itself: at once when the queue is empty, otherwise
// at the end of the last queued load or save. It leaves its parent first so that the parent's
// destruction cannot take it away in the middle of a step.
void LocalAiSettings::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_apiKey.reset();
    disconnect(this, &LocalAiSettings::changed, nullptr, nullptr);
    // Work still queued finishes first (a save half done must still roll back its new key).
    setParent(nullptr);
    if (m_queue.pending() == 0)
        deleteLater();
}

// Gives a new name for each key instead of overwriting the old item, so the old key stays usable
// until the settings file names the new one. Two calls in the same microsecond still differ
// through the counter, as in "…-0" and "…-1".
QString LocalAiSettings::newSecretId()
{
    static std::atomic<qint64> sequence{0};
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return kSecretPrefix + QString::number(micros.count()) + u'-' + QString::number(sequence++);
}

QFuture<void> LocalAiSettings::load(bool reload)
{
    // Queued rather than run directly, so a reload cannot replace the configuration while a save
    // is halfway through.
    const auto queueLoad = [this] {
        std::function<QCoro::Task<void>()> step = [this] { return runLoad(); };
        return m_queue.run<void>(std::move(step));
    };
    return m_load.get(this, queueLoad, reload);
}

QCoro::Task<void> LocalAiSettings::runLoad()
{
    QPointer<LocalAiSettings> self(this);
    notify();
    // Assumed failed until the file has been read, which covers every way out by exception. While
    // it is set, runSave() and access() refuse to work.
    m_loadFailed = true;
    try {
        QCoro::Task<LocalAiConfiguration> reading = m_store.read();
        LocalAiConfiguration next = co_await std::move(reading);
        if (!self)
            co_return;
        m_configuration = std::move(next);
        // Cleared before the key is read: if only the key fails, m_error tells so, but the
        // configuration counts as loaded and a save with a new key can repair it.
        m_loadFailed = false;
        ++m_revision;
        m_apiKey.reset();
        if (m_configuration.secretId) {
            std::optional<QString> key;
            try {
                QCoro::Task<std::optional<QString>> keyReading = m_secrets.read(*m_configuration.secretId);
                key = co_await std::move(keyReading);
            } catch (const LocalAiException&) {
                // Passed on as it is, so the time-out's request to authorise the key store reaches
                // the learner instead of the general text below.
                throw;
            } catch (...) {
                throw LocalAiException(u"无法读取系统安全存储中的 API 密钥。请检查系统钥匙串后重试，或重新输入密钥。"_s);
            }
            if (!self)
                co_return;
            if (!key || key->isEmpty())
                throw LocalAiException(u"已保存的 API 密钥不可用，请重新输入并保存"_s);
            // dispose() may have run during the read; the key it forgot must not come back.
            if (!m_disposed)
                m_apiKey = std::move(key);
        }
        m_error.reset();
    } catch (const LocalAiException& e) {
        // The object may have been deleted during a wait, so its members are touched only after
        // this check.
        if (!self)
            co_return;
        m_error = e.message();
    } catch (...) {
        if (!self)
            co_return;
        m_error = kReadFailed;
    }
    notify();
    // This step is still in the queue itself, hence 1 and not 0. The last one to finish deletes
    // the disposed object.
    if (m_disposed && m_queue.pending() <= 1)
        deleteLater();
}

QCoro::Task<void> LocalAiSettings::save(LocalAiConfiguration configuration, std::optional<QString> apiKey)
{
    configuration.validate();
    // Line breaks are looked for in the raw text: "abc" with a line break at its end would pass
    // the check of the trimmed key. An empty key passes, as it asks for removal.
    if (apiKey && (apiKey->size() > kMaxKeyLength || apiKey->contains(u'\r') || apiKey->contains(u'\n')
                   || !localAiKeyHeaderSafe(text::trim(*apiKey))))
        throw LocalAiException(kKeyFormat);
    QPointer<LocalAiSettings> self(this);
    // Joins the first load or starts it. Without it runSave() would see an empty configuration,
    // miss the old key's item and leave it behind. A failed load does not throw here; runSave()
    // finds it in loadFailed.
    QFuture<void> loading = load();
    co_await loading;
    if (!self)
        throw LocalAiException(u"保存失败，请重试"_s);
    std::function<QCoro::Task<void>()> step = [this, configuration, apiKey] { return runSave(configuration, apiKey); };
    QCoro::Task<void> saving = m_queue.run<void>(std::move(step));
    co_await std::move(saving);
}

QCoro::Task<void> LocalAiSettings::writeNewKey(QString itemKey, QString key)
{
    try {
        QCoro::Task<void> writing = m_secrets.write(itemKey, key);
        co_await std::move(writing);
        QCoro::Task<std::optional<QString>> reading = m_secrets.read(itemKey);
        const std::optional<QString> back = co_await std::move(reading);
        // Reading the key back proves that the store really kept it before the settings file
        // refers to it. A missing item compares unequal too.
        if (back != key)
            throw LocalAiException(u"系统安全存储写入后无法读取密钥，配置未更改。请检查钥匙串权限后重试。"_s);
    } catch (const LocalAiException&) {
        throw;
    } catch (...) {
        throw LocalAiException(u"系统安全存储无法保存 API 密钥，配置未更改。请检查钥匙串权限后重试。"_s);
    }
}

QCoro::Task<void> LocalAiSettings::runSave(LocalAiConfiguration configuration, std::optional<QString> apiKey)
{
    // Saving over a file that could not be read would lose its settings and the name of its key
    // item. It is checked in the queued step because an earlier step may have changed the flag.
    if (m_loadFailed)
        throw LocalAiException(u"请先重新读取本机 AI 配置，再进行修改"_s);
    // A stored key is never sent to another service without being entered again.
    if (!apiKey && m_configuration.secretId
        && LocalAiConfiguration::origin(m_configuration.endpoint) != LocalAiConfiguration::origin(configuration.endpoint))
        throw LocalAiException(u"服务地址已更换，请重新输入该服务的密钥，或选择不使用密钥"_s);

    QPointer<LocalAiSettings> self(this);
    notify();
    const std::optional<QString> old = m_configuration.secretId;
    // No new key keeps the one in memory, an empty text stays empty and means removal, and other
    // text is trimmed and becomes the new key.
    const std::optional<QString> key = apiKey ? std::optional<QString>(text::trim(*apiKey)) : m_apiKey;
    std::optional<QString> written;
    std::exception_ptr failure;
    try {
        if (!apiKey && old && !key)
            throw LocalAiException(u"原密钥无法读取，请重新输入密钥"_s);
        if (apiKey && !key->isEmpty()) {
            const QString itemKey = newSecretId();
            // Noted before the write begins, so that a write failing halfway is cleaned up below
            // as well.
            written = itemKey;
            QCoro::Task<void> writing = writeNewKey(itemKey, *key);
            co_await std::move(writing);
        }
        LocalAiConfiguration next;
        next.endpoint = text::trim(configuration.endpoint);
        next.model = text::trim(configuration.model);
        next.wordPrompt = text::trim(configuration.wordPrompt);
        next.sentencePrompt = text::trim(configuration.sentencePrompt);
        // Three cases: no new key keeps the old name, an empty one leaves `written` unset and so
        // drops the reference, and a new key uses its fresh name.
        next.secretId = apiKey ? written : old;
        try {
            // The new key is stored before this write and the old one removed after it, so
            // whichever version of the file is on disk names a key that has not been deleted.
            QCoro::Task<void> writing = m_store.write(next);
            co_await std::move(writing);
        } catch (...) {
            throw LocalAiException(u"无法保存本机 AI 配置，请检查存储空间和文件权限"_s);
        }
        m_configuration = std::move(next);
        if (key && !key->isEmpty() && !m_disposed)
            m_apiKey = key;
        else
            m_apiKey.reset();
        ++m_revision;
        m_error.reset();
    } catch (...) {
        // Kept for later, since C++ allows no co_await inside a catch block and the clean-up below
        // has to wait.
        failure = std::current_exception();
    }
    // Only after the new configuration is in place. A failed removal is ignored: the save has
    // succeeded, and what remains is an item that nothing refers to.
    if (!failure && old && old != m_configuration.secretId) {
        try {
            QCoro::Task<void> removing = m_secrets.remove(*old);
            co_await std::move(removing);
        } catch (...) {
        }
    }
    // Takes back the new key when the configuration did not come to use it. An error here is
    // swallowed so that the caller gets the first failure.
    if (failure && written && m_configuration.secretId != written) {
        try {
            QCoro::Task<void> removing = m_secrets.remove(*written);
            co_await std::move(removing);
        } catch (...) {
        }
    }
    if (self) {
        notify();
        if (m_disposed && m_queue.pending() <= 1)
            deleteLater();
    }
    // Thrown last, after clean-up and notification. It goes to the caller of save() only; m_error
    // keeps what the last load or successful save left there.
    if (failure)
        std::rethrow_exception(failure);
}

// Returns copies, so a request already started keeps its endpoint and key when a later save or
// dispose() changes this object. A service without a key is allowed: only a configuration that
// names an item must have its key in memory.
LocalAiAccess LocalAiSettings::access() const
{
    m_configuration.validate();
    if (m_loadFailed)
        throw LocalAiException(u"请先重新读取 AI 配置"_s);
    if (m_configuration.secretId && !hasApiKey())
        throw LocalAiException(u"API 密钥不可用，请打开 AI 设置重新保存"_s);
    return {m_configuration, m_apiKey};
}
