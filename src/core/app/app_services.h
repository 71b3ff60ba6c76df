#pragma once

#include "core/base/app_paths.h"
#include "core/base/atomic_file.h"
#include "core/platform/platform_registry.h"

#include <QObject>
#include <QString>

#include <memory>

class ApiClient;
class AppState;
class AppearanceSettings;
class LocalAiSettings;
class LocalMediaStore;
class LocalReviewSettings;
class QNetworkAccessManager;
class OfflineLearningStore;

// The program's composition root: builds, in dependency order, and owns every long-lived
// service. The directories are handed to each store as it is built; the platform registry
// starts empty, and the host (or a test) registers its services before anything asks for them.
// Nothing here is process-wide: a test builds one over a temporary folder and throws it away.
class AppServices : public QObject {
    Q_OBJECT
public:
    // Throws StateError when `serviceUrl` is invalid. `writeFaults` is handed to every store's
    // atomic writes (tests).
    AppServices(AppDirectories directories, const QString& serviceUrl, atomic_file::FaultInjector writeFaults = {},
                QObject* parent = nullptr);
    ~AppServices() override;

    const AppDirectories& directories() const { return m_directories; }
    PlatformRegistry& platform() { return m_platform; }
    const PlatformRegistry& platform() const { return m_platform; }

    ApiClient& api() const { return *m_api; }
    // Downloaded courses, the offline answer queue and the offline profile.
    OfflineLearningStore& offlineLearning() const { return *m_offlineLearning; }
    // The interface layout chosen on this device.
    AppearanceSettings& appearance() const { return *m_appearance; }
    AppState& state() const { return *m_state; }

    LocalMediaStore& localMedia() const { return *m_localMedia; }
    LocalReviewSettings& reviewSettings() const { return *m_reviewSettings; }
    // Shared by the requests that go to services the learner chose (the assistant); one manager
    // for the program's lifetime, so no reply outlives its manager.
    QNetworkAccessManager& network() const { return *m_network; }
    // The assistant's settings are not shared: every screen makes its own over the same file
    // and key store, and disposes it.
    LocalAiSettings* newLocalAiSettings(QObject* parent = nullptr) const;

private:
    // Built in this order and torn down in the reverse: every service goes before those it uses.
    const AppDirectories m_directories;
    const atomic_file::FaultInjector m_writeFaults;
    PlatformRegistry m_platform;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<OfflineLearningStore> m_offlineLearning;
    std::unique_ptr<AppearanceSettings> m_appearance;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<LocalMediaStore> m_localMedia;
    std::unique_ptr<LocalReviewSettings> m_reviewSettings;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
