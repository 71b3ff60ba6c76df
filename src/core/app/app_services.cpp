#include "core/app/app_services.h"

#include "core/appearance/appearance_settings.h"
#include "core/assistant/local_ai_settings.h"
#include "core/courses/offline_learning_store.h"
#include "core/local_learning/local_review_settings.h"
#include "core/local_media/local_media_store.h"
#include "core/session/api_client.h"
#include "core/session/app_state.h"

#include <QNetworkAccessManager>

namespace {

std::function<QString()> fixedDirectory(const QString& directory)
{
    return [directory] { return directory; };
}

} // namespace

// The client first: it checks the URL, and nothing else is built when that fails.
AppServices::AppServices(AppDirectories directories, const QString& serviceUrl,
                         atomic_file::FaultInjector writeFaults, QObject* parent)
    : QObject(parent)
    , m_directories(std::move(directories))
    , m_writeFaults(std::move(writeFaults))
    , m_api(std::make_unique<ApiClient>(serviceUrl, m_platform))
    , m_offlineLearning(std::make_unique<OfflineLearningStore>(fixedDirectory(m_directories.data),
                                                               OfflineLearningStore::Clock(), m_writeFaults))
    , m_appearance(std::make_unique<AppearanceSettings>(
          std::make_shared<FileAppearanceStore>(fixedDirectory(m_directories.data), m_writeFaults)))
    , m_state(std::make_unique<AppState>(*m_api, *m_offlineLearning))
    , m_localMedia(std::make_unique<LocalMediaStore>(m_directories.data, std::function<qint64()>(), m_writeFaults))
    , m_reviewSettings(std::make_unique<LocalReviewSettings>(
          FileLocalReviewStore(fixedDirectory(m_directories.data), m_writeFaults)))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

AppServices::~AppServices() = default;

LocalAiSettings* AppServices::newLocalAiSettings(QObject* parent) const
{
    return new LocalAiSettings(FileLocalAiConfigurationStore(fixedDirectory(m_directories.data), m_writeFaults),
                               SecureLocalAiSecretStore(m_platform), parent);
}
