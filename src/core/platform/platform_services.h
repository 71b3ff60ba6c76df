#pragma once

// Interfaces of the services that need a desktop session. The host registers real ones by name;
// tests register fakes. Every call is asynchronous and fails with PlatformError.

#include "core/base/errors.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class PlatformError : public VeldmarkError {
public:
    using VeldmarkError::VeldmarkError;
};

namespace platform_names {
inline constexpr const char* fileDialogs = "veldmark/file_dialogs";
inline constexpr const char* keyStore = "veldmark/key_store";
inline constexpr const char* speech = "veldmark/speech";
inline constexpr const char* mediaLibraries = "veldmark/media_libraries";
inline constexpr const char* videoOutput = "veldmark/video_output";
inline constexpr const char* appInformation = "veldmark/app_information";
inline constexpr const char* audioRecorder = "veldmark/audio_recorder";
inline constexpr const char* keepAwake = "veldmark/keep_awake";
} // namespace platform_names

class PlatformService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// Read, write and delete a string by key in the system key store.
class KeyStore : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    // None when no item is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Deleting a missing item succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// A named group of file name extensions ("字幕文件": srt, vtt ...). Extensions without the dot.
struct FileTypeGroup {
    QString label;
    QStringList extensions;
};

struct OpenFileOptions {
    QString title;
    QString acceptLabel;
    std::vector<FileTypeGroup> groups;   // empty: any file
    QString initialDirectory;
};

class FileDialogs : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    // Each returns none (or an empty list) when the learner cancels.
    virtual QCoro::Task<std::optional<QString>> openFile(OpenFileOptions options) = 0;
    virtual QCoro::Task<QStringList> openFiles(OpenFileOptions options) = 0;
    virtual QCoro::Task<std::optional<QString>> directory(QString title, QString acceptLabel) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                        std::vector<FileTypeGroup> groups) = 0;
};

struct ApplicationInfo {
    QString name;
    QString version;
};

class AppInformation : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    virtual ApplicationInfo info() const = 0;
};

// Prevents display sleep while video plays. Acquire and release are counted.
class KeepAwake : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    virtual void acquire(QString reason) = 0;
    virtual void release() = 0;
};

struct VoiceInfo {
    QString id;
    QString name;
    QString language;
};

class SpeechSynthesizer : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    virtual QCoro::Task<std::vector<VoiceInfo>> voices() = 0;
    virtual void setLanguage(QString language) = 0;
    // 0.1 (slowest) .. 1.0 (fastest); 0.5 is the voice's normal pace.
    virtual void setRate(double rate) = 0;
    virtual void setVoice(QString voiceId) = 0;
    // True when the text was spoken to its end, false when speaking was stopped.
    virtual QCoro::Task<bool> speak(QString text) = 0;
    virtual void stop() = 0;
};

// Records 16 kHz mono 16-bit PCM from the default input to a WAV file.
class AudioRecorder : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    // Fails with a PlatformError that says so when the device has no microphone at all.
    virtual QCoro::Task<bool> hasPermission() = 0;
    virtual QCoro::Task<void> start(QString wavPath) = 0;
    // The path of the finished recording.
    virtual QCoro::Task<QString> stop() = 0;
    virtual QCoro::Task<void> cancel() = 0;
};

// The media player's native libraries: registered by name only.
class MediaLibraries : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
};

// The video output (platform_names::videoOutput) creates widgets, so its interface is the
// user-interface library's: VideoOutput in gui/playback/video_output.h.
