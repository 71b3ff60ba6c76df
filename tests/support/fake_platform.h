#pragma once

#include "core/platform/platform_registry.h"

#include <QHash>
#include <QQueue>

namespace test_support {

// An in-memory key store with injectable failures and delays.
class FakeKeyStore : public KeyStore {
    Q_OBJECT
public:
    using KeyStore::KeyStore;

    QHash<QString, QString> items;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int delayMs = 0;
    int writeDelayMs = 0;   // added to writes alone: a store that asks for authorisation first
    int reads = 0, writes = 0, removes = 0;
    int mostReadsAtOnce = 0;   // reads begun and not yet answered, at most
    int writesLanded = 0;   // writes that stored their item
    int removesLanded = 0;  // removes that ran to their end

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QCoro::Task<void> pause(int extraMs);
    int m_readsRunning = 0;
};

// File dialogs that answer scripted paths, in order; an empty queue answers "cancelled".
class FakeFileDialogs : public FileDialogs {
    Q_OBJECT
public:
    using FileDialogs::FileDialogs;

    QQueue<QStringList> answers;               // one entry per dialog shown; empty list = cancel
    QList<OpenFileOptions> shownOptions;       // openFile / openFiles
    QStringList shownTitles;                   // every dialog's title
    QStringList directoryAcceptLabels;         // directory(): the confirm button's text
    QList<std::vector<FileTypeGroup>> saveGroups;
    QStringList suggestedNames;

    QCoro::Task<std::optional<QString>> openFile(OpenFileOptions options) override;
    QCoro::Task<QStringList> openFiles(OpenFileOptions options) override;
    QCoro::Task<std::optional<QString>> directory(QString title, QString acceptLabel) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                std::vector<FileTypeGroup> groups) override;

private:
    QStringList next();
};

// Counts what is held; not registered by FakePlatform (tests hand it to what they build).
class FakeKeepAwake : public KeepAwake {
    Q_OBJECT
public:
    using KeepAwake::KeepAwake;

    int acquired = 0;
    int released = 0;
    QStringList reasons;
    int held() const { return acquired - released; }

    void acquire(QString reason) override
    {
        ++acquired;
        reasons.append(reason);
    }
    void release() override { ++released; }
};

// A device voice: `speak` finishes after `speakMs` (or when `finish` is called), a stop ends it
// unfinished. Every call is logged in order ("language:…", "voice:…", "rate:…", "speak:…", "stop").
class FakeSpeechSynthesizer : public SpeechSynthesizer {
    Q_OBJECT
public:
    using SpeechSynthesizer::SpeechSynthesizer;

    std::vector<VoiceInfo> offered;
    bool failVoices = false;
    int speakMs = 10;          // -1: speak until `finish` or `stop`
    int voiceRequests = 0;
    QStringList calls;

    QCoro::Task<std::vector<VoiceInfo>> voices() override;
    void setLanguage(QString language) override { calls.append(QStringLiteral("language:") + language); }
    void setRate(double rate) override { calls.append(QStringLiteral("rate:") + QString::number(rate)); }
    void setVoice(QString voiceId) override { calls.append(QStringLiteral("voice:") + voiceId); }
    QCoro::Task<bool> speak(QString text) override;
    void stop() override;
    void finish() { Q_EMIT settled(true); }

Q_SIGNALS:
    void settled(bool finished);
};

// A microphone that records a 440 Hz tone: `stop` writes `seconds` of it as a real WAV file.
class FakeAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;

    bool allowed = true;
    bool noMicrophone = false;
    bool failStop = false;
    double seconds = 0.5;
    int stopDelayMs = 0;     // how long saving a recording takes
    QString path;            // the recording that runs or ran last
    QStringList calls;       // "permission", "start", "stop", "cancel"

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start(QString wavPath) override;
    QCoro::Task<QString> stop() override;
    QCoro::Task<void> cancel() override;
};

// Fresh fakes for the key store and the file dialogs, deleted with this object (a registry
// holding them then finds nothing).
class FakePlatform {
public:
    FakePlatform();
    // Registers the fakes into `registry` as well.
    explicit FakePlatform(PlatformRegistry& registry);
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    void registerIn(PlatformRegistry& registry) const;

    FakeKeyStore* keyStore;
    FakeFileDialogs* fileDialogs;
};

} // namespace test_support
