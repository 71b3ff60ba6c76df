#include "core/app/app_services.h"

#include "core/appearance/appearance_settings.h"
#include "core/assistant/local_ai_settings.h"
#include "core/courses/offline_learning_store.h"
#include "core/local_learning/local_review_settings.h"
#include "core/local_media/local_media_store.h"
#include "core/session/api_client.h"
#include "core/session/app_state.h"

#include <QNetworkAccessManager>

AppServices::AppServices(AppDirectories directories, const QString& serviceUrl,
                         atomic_file::FaultInjector writeFaults, QObject* parent)
    : QObject(parent), m_directories(std::move(directories)), m_writeFaults(writeFaults)
{
    const QString data = m_directories.data;
    const auto dataDirectory = [data] { return data; };
    // The client first: it checks the URL, and nothing else is built when that fails.
    auto* api = new ApiClient(serviceUrl, m_platform);
    auto offline = std::make_unique<OfflineLearningStore>(dataDirectory, OfflineLearningStore::Clock(), writeFaults);
    auto* appearance = new AppearanceSettings(std::make_shared<FileAppearanceStore>(dataDirectory, writeFaults));
    m_state = new AppState(api, std::move(offline), appearance, this);
    m_localMedia = std::make_unique<LocalMediaStore>(data, std::function<qint64()>(), writeFaults);
    m_reviewSettings = new LocalReviewSettings(FileLocalReviewStore(dataDirectory, writeFaults), this);
    m_network = new QNetworkAccessManager(this);
}

AppServices::~AppServices()
{
    // Before the registry and the media store they use go with the members.
    delete m_reviewSettings;
    delete m_state;
}

ApiClient& AppServices::api() const
{
    return m_state->api();
}

OfflineLearningStore& AppServices::offlineLearning() const
{
    return m_state->offlineLearning();
}

AppearanceSettings& AppServices::appearance() const
{
    return m_state->appearance();
}

LocalAiSettings* AppServices::newLocalAiSettings(QObject* parent) const
{
    const QString data = m_directories.data;
    return new LocalAiSettings(FileLocalAiConfigurationStore([data] { return data; }, m_writeFaults),
                               SecureLocalAiSecretStore(m_platform), parent);
}
