// libFuzzer target for the subtitle reader: bytes are decoded as a subtitle file would be, then
// parsed with the extension chosen by the first byte. Checks that only format errors escape and
// that every result is sorted with 0 <= start < end and a non-blank text.
#include "core/base/errors.h"
#include "core/local_media/local_subtitle_parser.h"
#include "core/base/text_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "subtitle fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const extensions[] = {"srt", "vtt", "ass", "ssa", "lrc", ".SRT", "txt"};
    const QString extension = QString::fromLatin1(extensions[data[0] % (sizeof extensions / sizeof *extensions)]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QList<LocalSubtitle> cues;
    try {
        cues = parseLocalSubtitles(decodeLocalSubtitleBytes(bytes), extension);
    } catch (const FormatError& e) {
        check(!e.message().isEmpty(), "empty failure text");
        return 0;
    }
    check(!cues.isEmpty(), "empty result without a failure");
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const LocalSubtitle& cue = cues[i];
        check(cue.startMs() >= 0, "negative start");
        check(cue.startMs() < cue.endMs(), "start not before end");
        check(!text::trim(cue.text()).isEmpty(), "blank text");
        check(i == 0 || cues[i - 1].startMs() <= cue.startMs(), "unsorted cues");
    }
    return 0;
}
