#include "host_setup.h"

#include "core/platform/platform_registry.h"
#include "core/playback/mpv_library.h"
#include "deferred_media_services.h"
#include "desktop_services.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/ui/theme.h"
#include "keychain_key_store.h"
#include "qt_file_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QMainWindow>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <chrono>

std::jthread loadFontConfiguration()
{
    // fontconfig keeps one configuration for the process; a second caller finds it loaded.
    return std::jthread([] { FcInit(); });
}

QString drawIconsFromTrueTypeFile()
{
    const QByteArray family = KorrinTheme::iconFont(1).family().toUtf8();
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.constData(), nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    QString trueType;
    for (int i = 0; fonts && i < fonts->nfont && trueType.isEmpty(); ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
        if (path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) || path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive))
            trueType = path;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    if (trueType.isEmpty())
        return {};
    // Read before, the installed copies would be registered after this one and win.
    QFontDatabase::families();
    QFontDatabase::addApplicationFont(trueType);
    return trueType;
}

void loadPlayerAfterFirstPaint(QApplication* application)
{
    class FirstPaint : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Paint events are sent while the frame is drawn; flushed, the frame still has to be
            // shown. Opening the player's 180-odd libraries right after the flush held the first
            // frame back from the screen by 5-7 ms (median of 15 starts). The player is needed no
            // sooner than a learner can open an item.
            if (event->type() == QEvent::Paint) {
                qApp->removeEventFilter(this);
                QTimer::singleShot(std::chrono::milliseconds(500), this, [this] {
                    preloadMpvLibrary();
                    deleteLater();
                });
            }
            return QObject::eventFilter(watched, event);
        }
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
