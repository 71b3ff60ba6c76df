#include "core/playback/native_local_media_playback.h"

#include "core/base/errors.h"
#include "core/base/worker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <coroutine>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Ids of the observed properties (mpv_event.reply_userdata of property events).
enum Observed : quint64 { timePos = 1, duration, paused, eofReached };

// How often the audio clock is read while playing (see m_clock).
constexpr int kAudioClockMs = 10;

// The player's log line when no audio output driver could be opened.
constexpr const char* kNoAudioDevice = "Could not open/initialize audio device";

QString closedText()
{
    return QStringLiteral("播放器已关闭");
}

QString mpvText(int error)
{
    return QString::fromUtf8(mpv_error_string(error));
}

qint64 toMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return 0;
    return std::llround(seconds * 1000.0);
}

} // namespace

// One command or property write that libmpv answers with a reply event.
struct NativeLocalMediaPlayback::Reply {
    QByteArray what;
    bool done = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void finish(std::exception_ptr failure)
    {
        if (done)
            return;
        done = true;
        error = std::move(failure);
        if (!waiter)
            return;
        // Resumed from the event loop, never inside the drain: the waiter may dispose the player.
        std::coroutine_handle<> h = waiter;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [h] { h.resume(); }, Qt::QueuedConnection);
        else
            h.resume();
    }
};

class NativeLocalMediaPlayback::ReplyAwaiter {
public:
    explicit ReplyAwaiter(std::shared_ptr<Reply> reply) : m_reply(std::move(reply)) {}
    bool await_ready() const noexcept { return m_reply->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { m_reply->waiter = h; }
    void await_resume() const
    {
        if (m_reply->error)
            std::rethrow_exception(m_reply->error);
    }

private:
    std::shared_ptr<Reply> m_reply;
};

namespace {

// After a wait the player may be gone or disposed; nothing of it may be touched then.
void checkAlive(const QPointer<NativeLocalMediaPlayback>& self)
{
    if (!self || self->isDisposed())
        throw StateError(closedText());
}

} // namespace

NativeLocalMediaPlayback::NativeLocalMediaPlayback(QObject* parent) : NativeLocalMediaPlayback(Options(), parent) {}

NativeLocalMediaPlayback::NativeLocalMediaPlayback(const Options& options, QObject* parent)
    : LocalMediaPlayback(parent), m_options(options)
{
    // libmpv refuses to start unless numbers are read with the C locale; QCoreApplication set
    // the user's. The application sets it at start already; tests and tools rely on this.
    if (std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") != 0)
        std::setlocale(LC_NUMERIC, "C");

    m_handle = mpv_create();
    if (!m_handle)
        throw PlaybackError(QStringLiteral("无法启动媒体播放器"));

    std::vector<std::pair<const char*, QByteArray>> settings = {
        // Nothing from the user's own player set-up, no scripts, no downloader, no controls.
        {"config", "no"},
        {"load-scripts", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-builtin-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"terminal", "no"},
        {"osd-level", "0"},
        // Files only open what they are: no references to other files, no side files.
        {"access-references", "no"},
        {"load-unsafe-playlists", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        // The learning screen draws cue texts itself; other players may show the media's own.
        {"sid", m_options.playerSubtitles ? "auto" : "no"},
        {"sub-visibility", m_options.playerSubtitles ? "yes" : "no"},
        // The end of a file pauses on its last frame instead of unloading it.
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"keep-open-pause", "yes"},
        // A sentence starts where its cue starts, not at the key frame before it.
        {"hr-seek", "yes"},
        {"pause", "yes"},
        // Decode into nothing until a video view offers a render context (setRenderOutput).
        {"vo", "null"},
        {"keepaspect", "yes"},
        {"background", "#000000"},
        {"hwdec", "no"},
        // Each decoding thread keeps frames of its own (about 5 MB each for 720p); the player's
        // own count follows the processors, up to 16. Four decode 1080p H.264 about 20 times
        // faster than it plays; fewer processors keep the player's own count.
        {"vd-lavc-threads", QByteArray::number(std::min(QThread::idealThreadCount() + 1, 4))},
        {"gpu-hwdec-interop", "no"},
        {"screenshot-format", "jpg"},
    };
    // No audio output named: the player tries its drivers in turn (this libmpv knows no "auto").
    if (!m_options.audioOutput.isEmpty())
        settings.emplace_back("ao", m_options.audioOutput.toUtf8());
    for (const auto& [name, value] : settings) {
        const int status = mpv_set_option_string(m_handle, name, value.constData());
        if (status < 0) {
            mpv_terminate_destroy(std::exchange(m_handle, nullptr));
            throw PlaybackError(QStringLiteral("无法设置媒体播放器选项 %1：%2")
                                    .arg(QString::fromLatin1(name), mpvText(status)));
        }
    }
    if (const int status = mpv_initialize(m_handle); status < 0) {
        mpv_terminate_destroy(std::exchange(m_handle, nullptr));
        throw PlaybackError(QStringLiteral("无法启动媒体播放器：%1").arg(mpvText(status)));
    }
    // A sound output that cannot be opened is told only in the player's log.
    mpv_request_log_messages(m_handle, "error");
    mpv_observe_property(m_handle, timePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_handle, duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_handle, paused, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_handle, eofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(m_handle, &NativeLocalMediaPlayback::wakeup, this);

    m_clock = new QTimer(this);
    m_clock->setTimerType(Qt::PreciseTimer);
    m_clock->setInterval(kAudioClockMs);
    connect(m_clock, &QTimer::timeout, this, &NativeLocalMediaPlayback::readAudioClock);
}

NativeLocalMediaPlayback::~NativeLocalMediaPlayback()
{
    if (mpv_handle* handle = release())
        mpv_terminate_destroy(handle);
}

bool NativeLocalMediaPlayback::hasVideo() const
{
    return m_video;
}

void NativeLocalMediaPlayback::ensureAlive() const
{
    if (m_disposed || !m_handle)
        throw StateError(closedText());
}

QString NativeLocalMediaPlayback::checkedTarget(const QString& path) const
{
    const QString refused = QStringLiteral("不支持的媒体地址：%1").arg(path);
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const QUrl url(path, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
            throw PlaybackError(refused);
        return QString::fromLatin1(url.toEncoded());
    }
    if (m_options.allowGeneratedSources && path.startsWith(QLatin1String("av://lavfi:")))
        return path;
    if (!m_options.allowLocalFiles)
        throw PlaybackError(refused);
    // Anything else must be a local file named by its absolute path: a relative name could be
    // read by the player as an address of another protocol.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute())
        throw PlaybackError(refused);
    if (!info.exists())
        throw PlaybackError(QStringLiteral("找不到媒体文件：%1").arg(path));
    if (!info.isFile())
        throw PlaybackError(QStringLiteral("不是普通文件：%1").arg(path));
    return info.absoluteFilePath();
}

NativeLocalMediaPlayback::ReplyAwaiter NativeLocalMediaPlayback::command(const QList<QByteArray>& args)
{
    ensureAlive();
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray& arg : args)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    auto reply = std::make_shared<Reply>();
    reply->what = args.value(0);
    const quint64 id = m_nextRequest++;
    const int status = mpv_command_async(m_handle, id, argv.data());
    if (status < 0)
        reply->finish(std::make_exception_ptr(PlaybackError(
            QStringLiteral("播放器拒绝了命令 %1：%2").arg(QString::fromUtf8(reply->what), mpvText(status)))));
    else
        m_replies.insert(id, reply);
    return ReplyAwaiter(reply);
}

NativeLocalMediaPlayback::ReplyAwaiter NativeLocalMediaPlayback::setProperty(const char* name, const QByteArray& value)
{
    ensureAlive();
    auto reply = std::make_shared<Reply>();
    reply->what = name;
    const quint64 id = m_nextRequest++;
    const char* text = value.constData();
    // The value is copied by libmpv before the call returns.
    const int status = mpv_set_property_async(m_handle, id, name, MPV_FORMAT_STRING, &text);
    if (status < 0)
        reply->finish(std::make_exception_ptr(PlaybackError(
            QStringLiteral("播放器拒绝了设置 %1：%2").arg(QString::fromLatin1(name), mpvText(status)))));
    else
        m_replies.insert(id, reply);
    return ReplyAwaiter(reply);
}

void NativeLocalMediaPlayback::settle(quint64 id, int error)
{
    const std::shared_ptr<Reply> reply = m_replies.take(id);
    if (!reply)
        return;
    if (error >= 0)
        reply->finish(nullptr);
    else
        reply->finish(std::make_exception_ptr(PlaybackError(
            QStringLiteral("播放器拒绝了命令 %1：%2").arg(QString::fromUtf8(reply->what), mpvText(error)))));
}

void NativeLocalMediaPlayback::failAll(const std::exception_ptr& error)
{
    const auto replies = std::exchange(m_replies, {});
    for (const auto& reply : replies)
        reply->finish(error);
    if (auto loading = std::exchange(m_loading, nullptr))
        loading->finish(error);
}

QCoro::Task<void> NativeLocalMediaPlayback::open(QString path, bool video)
{
    ensureAlive();
    if (m_loading)
        throw StateError(QStringLiteral("正在打开媒体"));
    const QString target = checkedTarget(path);
    QPointer<NativeLocalMediaPlayback> self(this);

    m_video = false;
    m_audioOutputFailed = false;
    m_positionMs = -1;
    m_reportedMs = -1;
    m_durationMs = -1;
    auto loading = std::make_shared<Reply>();
    loading->what = "loadfile";
    m_loading = loading;
    m_loadingEntry = 0;
    // Set for the file to come, in this order before it: paused at its start, no picture for an
    // audio item (not even cover art), none of the player's own subtitles.
    ReplyAwaiter pausing = setProperty("pause", "yes");
    const QByteArray subtitleTrack = m_options.playerSubtitles ? "auto" : "no";
    ReplyAwaiter tracks = setProperty("vid", video ? "auto" : "no");
    ReplyAwaiter subtitles = setProperty("sid", subtitleTrack);
    ReplyAwaiter load = command({"loadfile", target.toUtf8(), "replace"});
    ReplyAwaiter loaded(loading);
    try {
        co_await pausing;
        checkAlive(self);
        co_await tracks;
        checkAlive(self);
        co_await subtitles;
        checkAlive(self);
        co_await load;
        checkAlive(self);
        co_await loaded;
        checkAlive(self);
    } catch (...) {
        if (self && m_loading == loading)
            m_loading.reset();
        throw;
    }
    // The file's own default track selection came with it: subtitles off once more.
    if (!m_options.playerSubtitles) {
        ReplyAwaiter subtitlesOff = setProperty("sid", "no");
        co_await subtitlesOff;
        checkAlive(self);
    }
    m_video = video;
}

QCoro::Task<void> NativeLocalMediaPlayback::play()
{
    QPointer<NativeLocalMediaPlayback> self(this);
    ReplyAwaiter reply = setProperty("pause", "no");
    co_await reply;
    checkAlive(self);
}

QCoro::Task<void> NativeLocalMediaPlayback::pause()
{
    QPointer<NativeLocalMediaPlayback> self(this);
    ReplyAwaiter reply = setProperty("pause", "yes");
    co_await reply;
    checkAlive(self);
}

QCoro::Task<void> NativeLocalMediaPlayback::seek(qint64 positionMs)
{
    QPointer<NativeLocalMediaPlayback> self(this);
    const QByteArray seconds = QByteArray::number(std::max<qint64>(positionMs, 0) / 1000.0, 'f', 3);
    ReplyAwaiter reply = command({"seek", seconds, "absolute+exact"});
    co_await reply;
    checkAlive(self);
}

QCoro::Task<void> NativeLocalMediaPlayback::setRate(double rate)
{
    ensureAlive();
    if (!std::isfinite(rate) || rate <= 0)
        throw PlaybackError(QStringLiteral("无效的播放速度：%1").arg(rate));
    QPointer<NativeLocalMediaPlayback> self(this);
    ReplyAwaiter reply = setProperty("speed", QByteArray::number(rate, 'g', 12));
    co_await reply;
    checkAlive(self);
}

QCoro::Task<void> NativeLocalMediaPlayback::setLooping(bool on)
{
    QPointer<NativeLocalMediaPlayback> self(this);
    ReplyAwaiter reply = setProperty("loop-file", on ? "inf" : "no");
    co_await reply;
    checkAlive(self);
}

QCoro::Task<std::optional<QByteArray>> NativeLocalMediaPlayback::screenshot()
{
    ensureAlive();
    if (!m_video || !m_loaded)
        co_return std::nullopt;
    if (!m_shots) {
        m_shots = std::make_unique<QTemporaryDir>();
        if (!m_shots->isValid()) {
            m_shots.reset();
            co_return std::nullopt;
        }
    }
    QPointer<NativeLocalMediaPlayback> self(this);
    // The player encodes the frame on its own thread; the extension chooses JPEG. "video" takes
    // the decoded frame, without subtitles or anything else drawn over it.
    const QString file = m_shots->filePath(QStringLiteral("frame-%1.jpg").arg(++m_shotSerial));
    ReplyAwaiter taken = command({"screenshot-to-file", QFile::encodeName(file), "video"});
    try {
        co_await taken;
    } catch (const PlaybackError&) {
        co_return std::nullopt;   // no frame to take
    }
    checkAlive(self);
    auto readFrame = worker::run([file] {
        QFile f(file);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        f.close();
        QFile::remove(file);
        return bytes;
    });
    const QByteArray bytes = co_await std::move(readFrame);
    if (!bytes.startsWith("\xFF\xD8"))
        co_return std::nullopt;
    co_return bytes;
}

void NativeLocalMediaPlayback::setRenderOutput(bool on)
{
    if (m_disposed || !m_handle)
        return;
    if (on) {
        // Answered later; a failure leaves the picture black, which the view shows anyway.
        const char* vo = "libmpv";
        mpv_set_property_async(m_handle, 0, "vo", MPV_FORMAT_STRING, &vo);
    } else {
        // Waits until the player took it, so the render context is no longer chosen when the
        // view frees it; the player then keeps decoding into nothing.
        mpv_set_property_string(m_handle, "vo", "null");
    }
}

QCoro::Task<void> NativeLocalMediaPlayback::dispose()
{
    mpv_handle* handle = release();
    if (!handle)
        co_return;
    // Tearing the player down waits for its threads (and an open network stream): not on the
    // user-interface thread.
    auto destroy = worker::run([handle] { mpv_terminate_destroy(handle); });
    co_await std::move(destroy);
}

mpv_handle* NativeLocalMediaPlayback::release()
{
    if (m_disposed)
        return nullptr;
    m_disposed = true;
    mpv_handle* handle = m_handle;
    if (handle)
        mpv_set_wakeup_callback(handle, nullptr, nullptr);   // no callback runs after this
    Q_EMIT renderOutputReleasing();
    m_handle = nullptr;
    m_loaded = false;
    m_playing = false;
    m_clock->stop();
    failAll(std::make_exception_ptr(StateError(closedText())));
    return handle;
}

void NativeLocalMediaPlayback::wakeup(void* context)
{
    // libmpv's thread: only post the drain, at most one at a time.
    auto* self = static_cast<NativeLocalMediaPlayback*>(context);
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &NativeLocalMediaPlayback::drainEvents, Qt::QueuedConnection);
}

void NativeLocalMediaPlayback::drainEvents()
{
    m_drainQueued = false;
    QPointer<NativeLocalMediaPlayback> self(this);
    // A handler may dispose or delete the player; the loop looks at it only through `self`.
    while (self && m_handle) {
        mpv_event* event = mpv_wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void NativeLocalMediaPlayback::handleEvent(const mpv_event& event)
{
    // Everything is read out of the event before the first signal: a receiver may dispose the
    // player, which frees the event.
    QPointer<NativeLocalMediaPlayback> self(this);
    auto live = [&] { return self && !m_disposed; };

    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
        settle(event.reply_userdata, event.error);
        break;
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (m_loading && m_loadingEntry == 0)
            m_loadingEntry = start->playlist_entry_id;
        break;
    }
    case MPV_EVENT_SEEK:
        m_seeking = true;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        m_seeking = false;
        break;
    case MPV_EVENT_FILE_LOADED:
        if (auto loading = std::exchange(m_loading, nullptr))
            loading->finish(nullptr);
        m_loaded = true;
        updatePlaying();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        const bool ours = m_loading && m_loadingEntry != 0 && end->playlist_entry_id == m_loadingEntry;
        const bool failed = end->reason == MPV_END_FILE_REASON_ERROR;
        const int code = end->error;
        // Without a sound output, a file with nothing else to play ends at once.
        const bool noSound = failed && code == MPV_ERROR_AO_INIT_FAILED;
        QString message;
        if (noSound)
            message = noAudioOutputText();
        else if (failed)
            message = (ours ? QStringLiteral("媒体无法打开：%1") : QStringLiteral("媒体播放出错：%1")).arg(mpvText(code));
        if (ours) {
            const QString reason = failed ? message : QStringLiteral("媒体无法打开：加载被中断");
            std::exchange(m_loading, nullptr)->finish(std::make_exception_ptr(PlaybackError(reason)));
        }
        m_loaded = false;
        updatePlaying();
        if (failed && live() && !(noSound && std::exchange(m_audioOutputFailed, true)))
            Q_EMIT errorOccurred(message);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        // A video plays on without its sound: the learner is told all the same.
        const auto* log = static_cast<const mpv_event_log_message*>(event.data);
        if (std::strcmp(log->prefix, "cplayer") == 0
            && std::strncmp(log->text, kNoAudioDevice, std::strlen(kNoAudioDevice)) == 0
            && !std::exchange(m_audioOutputFailed, true))
            Q_EMIT errorOccurred(noAudioOutputText());
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        // MPV_FORMAT_NONE: the property is unavailable (no file, unknown length).
        const bool isDouble = property->format == MPV_FORMAT_DOUBLE;
        const bool isFlag = property->format == MPV_FORMAT_FLAG;
        const double number = isDouble ? *static_cast<const double*>(property->data) : 0.0;
        const bool flag = isFlag && *static_cast<const int*>(property->data) != 0;
        switch (event.reply_userdata) {
        case timePos:
            if (!isDouble)
                break;
            m_reportedMs = toMs(number);
            if (!(m_clock->isActive() && m_clockReadable))
                publishPosition(m_reportedMs);
            break;
        case duration:
            if (isDouble && toMs(number) != m_durationMs) {
                m_durationMs = toMs(number);
                Q_EMIT durationChanged(m_durationMs);
            }
            break;
        case paused:
            if (isFlag) {
                m_paused = flag;
                updatePlaying();
            }
            break;
        case eofReached:
            if (flag != m_completed) {
                m_completed = flag;
                Q_EMIT completedChanged(flag);
            }
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void NativeLocalMediaPlayback::updatePlaying()
{
    const bool playing = m_loaded && !m_paused;
    if (playing == m_playing || m_disposed)
        return;
    m_playing = playing;
    // mpv delivers pending property changes in the order they were observed, not as they
    // happened: a seek's new position can arrive just before the pause and be passed over.
    const bool clockStood = m_clock->isActive() && m_clockReadable;
    m_clockReadable = false;
    if (playing)
        m_clock->start();
    else
        m_clock->stop();
    Q_EMIT playingChanged(playing);
    if (!playing && clockStood && m_reportedMs >= 0)
        publishPosition(m_reportedMs);
}

void NativeLocalMediaPlayback::readAudioClock()
{
    // While a seek runs the audio clock passes through the decoder's lead-in before the target.
    if (!m_handle || m_seeking)
        return;
    double seconds = 0;
    // Unreadable without an audio track: the reported position stands in.
    m_clockReadable = mpv_get_property(m_handle, "audio-pts", MPV_FORMAT_DOUBLE, &seconds) >= 0;
    if (m_clockReadable)
        publishPosition(toMs(seconds));
}

void NativeLocalMediaPlayback::publishPosition(qint64 ms)
{
    if (ms == m_positionMs || m_disposed)
        return;
    m_positionMs = ms;
    Q_EMIT positionChanged(ms);
}
