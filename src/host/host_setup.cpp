#include "host_setup.h"

#include "core/platform/platform_registry.h"
#include "desktop_services.h"
#include "gui/playback/mpv_video_output.h"
#include "keychain_key_store.h"
#include "qt_audio_recorder.h"
#include "qt_file_dialogs.h"
#include "qt_speech_synthesizer.h"

#include <QApplication>
#include <QMainWindow>

#include <fontconfig/fontconfig.h>

std::jthread loadFontConfiguration()
{
    // fontconfig keeps one configuration for the process; a second caller finds it loaded.
    return std::jthread([] { FcInit(); });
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
        registry.registerService(QString::fromLatin1(platform_names::speech), new QtSpeechSynthesizer(application));
        registry.registerService(QString::fromLatin1(platform_names::videoOutput), new MpvVideoOutput(keepAwake, application));
        registry.registerService(QString::fromLatin1(platform_names::appInformation), new BuildAppInformation(application));
        registry.registerService(QString::fromLatin1(platform_names::audioRecorder), new QtAudioRecorder(application));
        registry.registerService(QString::fromLatin1(platform_names::keepAwake), keepAwake);
    };
}
