// The module the program opens on the first recording or spoken sentence
// (deferred_media_services.h).
#include "deferred_media_services.h"
#include "qt_audio_recorder.h"
#include "qt_speech_synthesizer.h"

#include <cstring>

extern "C" Q_DECL_EXPORT PlatformService* veldmark_create_media_service(const char* name, QObject* parent)
{
    if (std::strcmp(name, platform_names::speech) == 0)
        return new QtSpeechSynthesizer(parent);
    if (std::strcmp(name, platform_names::audioRecorder) == 0)
        return new QtAudioRecorder(parent);
    return nullptr;
}
