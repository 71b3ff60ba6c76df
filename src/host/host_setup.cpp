#include "host_setup.h"

#include "core/platform/platform_registry.h"
#include "core/playback/mpv_library.h"
#include "deferred_media_services.h"
#include "desktop_services.h"
#include "gui/playback/mpv_video_output.h"
#include "keychain_key_store.h"
#include "qt_file_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <fontconfig/fontconfig.h>

std::jthread loadFontConfiguration()
{
    // fontconfig keeps one configuration for the process; a second caller finds it loaded.
    return std::jthread([] { FcInit(); });
}

void loadPlayerAfterFirstPaint(QApplication* application)
{
    class FirstPaint : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Paint events are sent while the frame is drawn; the timer fires once it is flushed.
            if (event->type() == QEvent::Paint && !m_seen) {
                m_seen = true;
                QTimer::singleShot(0, this, [this] {
                    preloadMpvLibrary();
                    deleteLater();
                });
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        bool m_seen = false;
    };
    application->installEventFilter(new FirstPaint(application));
}

void setApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("veldmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veldmark"));
    QApplication::setApplicationVersion(QStringLiteral(VELDMARK_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
}

PlatformRegistration nativePlatformServices(QMainWindow* window, QApplication* application)
{
    return [window, application](PlatformRegistry& registry) {
        auto* keepAwake = new ScreenSaverKeepAwake(application);
        registry.registerService(QString::fromLatin1(platform_names::fileDialogs), new QtFileDialogs(window, application));
        registry.registerService(QString::fromLatin1(platform_names::keyStore), new KeychainKeyStore(application));
        registry.registerService(QString::fromLatin1(platform_names::speech), new DeferredSpeechSynthesizer(mediaServicesModulePath(), application));
        registry.registerService(QString::fromLatin1(platform_names::videoOutput), new MpvVideoOutput(keepAwake, application));
        registry.registerService(QString::fromLatin1(platform_names::appInformation), new BuildAppInformation(application));
        registry.registerService(QString::fromLatin1(platform_names::audioRecorder), new DeferredAudioRecorder(mediaServicesModulePath(), application));
        registry.registerService(QString::fromLatin1(platform_names::keepAwake), keepAwake);
    };
}
