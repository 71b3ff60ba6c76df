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
    int reads = 0, writes = 0, removes = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QCoro::Task<void> pause();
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
