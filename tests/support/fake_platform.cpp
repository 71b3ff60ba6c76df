/*
 * Answers the platform interfaces from plain members: a test sets flags, delays and queued answers
 * beforehand and reads counters and call logs afterwards. Failures are thrown as PlatformError
 * inside coroutines, so they reach the caller when it awaits the task. FakePlatform owns just the
 * key store and the dialogs; the voice and the recorder stand alone.
 */
#include "support/fake_platform.h"

#include "core/base/task.h"
#include "core/base/wav_file.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace test_support {

QCoro::Task<void> FakeKeyStore::pause(int extraMs)
{
    // With no delay the coroutine never suspends, so the whole operation ends within the call. A
    // delayMs of 20 and a writeDelayMs of 30 make a write take 50 ms and a read 20.
    if (delayMs + extraMs > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs + extraMs);
        co_await timer;
    }
}

QCoro::Task<std::optional<QString>> FakeKeyStore::read(QString key)
{
    ++reads;
    // Two reads overlapping in the pause raise the running count to 2, and the peak with it. The
    // count drops again before a failure is thrown, so failed reads do not linger in it.
    mostReadsAtOnce = std::max(mostReadsAtOnce, ++m_readsRunning);
    co_await pause(0);
    --m_readsRunning;
    if (failReads)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    auto it = items.constFind(key);
    if (it == items.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> FakeKeyStore::write(QString key, QString value)
{
    ++writes;
    co_await pause(writeDelayMs);
    if (failWrites)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    items.insert(key, value);
    // `writes` counts the calls and this the stored items; the gap is writes still pausing or
    // failed.
    ++writesLanded;
}

QCoro::Task<void> FakeKeyStore::remove(QString key)
{
    ++removes;
    co_await pause(0);
    if (failRemoves)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    items.remove(key);
    ++removesLanded;
}

QStringList FakeFileDialogs::next()
{
    // One queue serves all four kinds of dialog, so answers have to be queued in the order the
    // dialogs appear.
    return answers.isEmpty() ? QStringList() : answers.dequeue();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(OpenFileOptions options)
{
    shownOptions.append(options);
    shownTitles.append(options.title);
    const QStringList a = next();
    if (a.isEmpty())
        co_return std::nullopt;
    co_return a.first();
}

QCoro::Task<QStringList> FakeFileDialogs::openFiles(OpenFileOptions options)
{
    shownOptions.append(options);
    shownTitles.append(options.title);
    co_return next();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::directory(QString title, QString acceptLabel)
{
    shownTitles.append(title);
    directoryAcceptLabels.append(acceptLabel);
    const QStringList a = next();
    if (a.isEmpty())
        co_return std::nullopt;
    co_return a.first();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString title, QString suggestedName,
                                                             std::vector<FileTypeGroup> groups)
{
    shownTitles.append(title);
    suggestedNames.append(suggestedName);
    saveGroups.append(groups);
    const QStringList a = next();
    if (a.isEmpty())
        co_return std::nullopt;
    co_return a.first();
}

QCoro::Task<std::vector<VoiceInfo>> FakeSpeechSynthesizer::voices()
{
    ++voiceRequests;
    if (failVoices)
        throw PlatformError(QStringLiteral("这台设备没有可用的语音朗读服务"));
    // A copy: QCoro moves out of a named object that is co_returned.
    co_return std::vector<VoiceInfo>(offered);
}

QCoro::Task<bool> FakeSpeechSynthesizer::speak(QString text)
{
    calls.append(QStringLiteral("speak:") + text);
    auto ending = signalOrDestroyed(this, &FakeSpeechSynthesizer::settled);
    if (speakMs >= 0)
        QTimer::singleShot(speakMs, this, [this] { Q_EMIT settled(true); });
    // The first settled() decides: true from the timer or finish(), false from stop(). A wait that
    // ends without a value counts as unfinished.
    const std::optional<bool> finished = co_await std::move(ending);
    co_return finished.value_or(false);
}

void FakeSpeechSynthesizer::stop()
{
    calls.append(QStringLiteral("stop"));
    Q_EMIT settled(false);
}

QCoro::Task<bool> FakeAudioRecorder::hasPermission()
{
    calls.append(QStringLiteral("permission"));
    if (noMicrophone)
        throw PlatformError(QStringLiteral("没有找到可用的麦克风，请连接麦克风后重试"));
    co_return allowed;
}

QCoro::Task<void> FakeAudioRecorder::start(QString wavPath)
{
    calls.append(QStringLiteral("start"));
    path = wavPath;
    // Opening creates an empty file, so a recording exists on disk from the start and an
    // unwritable path fails here, not in stop().
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PlatformError(QStringLiteral("麦克风无法开始录音"));
    co_return;
}

QCoro::Task<QString> FakeAudioRecorder::stop()
{
    calls.append(QStringLiteral("stop"));
    if (stopDelayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(stopDelayMs));
    if (failStop) {
        QFile::remove(path);
        throw PlatformError(QStringLiteral("无法写入录音文件"));
    }
    const WavFormat format;
    const int samples = static_cast<int>(seconds * format.sampleRate);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // 8000 is about a quarter of the 16-bit maximum of 32767, so the tone cannot clip; each
        // sample takes two bytes, low byte first as WAV requires.
        const auto value = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / format.sampleRate));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    WavWriter writer;
    writer.open(path, format);
    writer.append(pcm);
    writer.finish();
    co_return path;
}

QCoro::Task<void> FakeAudioRecorder::cancel()
{
    calls.append(QStringLiteral("cancel"));
    // cancel() may come before any start(), when there is no path yet.
    if (!path.isEmpty())
        QFile::remove(path);
    co_return;
}

FakePlatform::FakePlatform() : keyStore(new FakeKeyStore), fileDialogs(new FakeFileDialogs) {}

FakePlatform::FakePlatform(PlatformRegistry& registry) : FakePlatform()
{
    registerIn(registry);
}

FakePlatform::~FakePlatform()
{
    // The registry was given bare pointers, so ownership stayed here.
    delete keyStore;
    delete fileDialogs;
}

void FakePlatform::registerIn(PlatformRegistry& registry) const
{
    registry.registerService(QString::fromLatin1(platform_names::keyStore), keyStore);
    registry.registerService(QString::fromLatin1(platform_names::fileDialogs), fileDialogs);
}

} // namespace test_support
