#pragma once

// Writes small media files for playback tests with the player library's own encoder, so no
// external tool is needed. Generated `av://lavfi:` sources play but cannot seek backwards and
// report no reliable length; a written file behaves like the learner's media.

#include <QFile>
#include <QString>

#include <mpv/client.h>

#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>

namespace test_support {

struct TestMedia {
    double seconds = 5;
    bool video = true;    // a test pattern at 25 frames per second
    bool audio = true;    // a 440 Hz tone (16-bit PCM)
    const char* size = "320x240";
    const char* videoCodec = "mpeg4"; // MPEG-4 part 2; "libx264" for H.264
};

// Writes `media` to `path`; the extension chooses the container (".mkv", ".wav" ...), and ".mp3"
// an MP3 sound. Throws std::runtime_error when the encoder fails.
inline void writeTestMedia(const QString& path, const TestMedia& media)
{
    std::setlocale(LC_NUMERIC, "C");
    const std::string length = std::to_string(media.seconds);
    std::string source = "av://lavfi:";
    if (media.video)
        source += "testsrc=duration=" + length + ":size=" + media.size + ":rate=25" + (media.audio ? "[out0];" : "");
    if (media.audio)
        source += "sine=frequency=440:sample_rate=44100:duration=" + length + (media.video ? "[out1]" : "");

    mpv_handle* mpv = mpv_create();
    if (!mpv)
        throw std::runtime_error("mpv_create failed");
    const QByteArray out = QFile::encodeName(path);
    mpv_set_option_string(mpv, "config", "no");
    mpv_set_option_string(mpv, "o", out.constData());
    mpv_set_option_string(mpv, "ovc", media.videoCodec);
    mpv_set_option_string(mpv, "ovcopts", std::strcmp(media.videoCodec, "libx264") == 0 ? "preset=ultrafast" : "b=800k");
    mpv_set_option_string(mpv, "oac", path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive) ? "libmp3lame" : "pcm_s16le");
    mpv_set_option_string(mpv, "idle", "once");
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        throw std::runtime_error("mpv_initialize failed");
    }
    const char* load[] = {"loadfile", source.c_str(), nullptr};
    mpv_command(mpv, load);
    int error = 0;
    for (;;) {
        mpv_event* event = mpv_wait_event(mpv, 60);
        if (event->event_id == MPV_EVENT_NONE) {
            error = MPV_ERROR_GENERIC;
            break;
        }
        if (event->event_id == MPV_EVENT_END_FILE) {
            error = static_cast<mpv_event_end_file*>(event->data)->error;
            break;
        }
    }
    mpv_terminate_destroy(mpv);   // finishes the file
    if (error < 0 || !QFile::exists(path))
        throw std::runtime_error(std::string("writing test media failed: ") + mpv_error_string(error));
}

} // namespace test_support
