// Parses a generated subtitle file of each format and prints the best time of several runs.
// usage: bench_subtitle_parse [MiB, default 5] [runs, default 7] [formats, default srt,vtt,ass,ssa,lrc]
#include "core/local_media/local_subtitle_parser.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Builds a zero-padded time from whole-number divisions: 3723004 ms gives 01:02:03,004 with
// `comma` set and 01:02:03.004 without. Passing `hours` as false leaves out the hour field.
QString clock(qint64 ms, bool comma, bool hours = true)
{
    const qint64 h = ms / 3600000;
    const qint64 m = ms / 60000 % 60;
    const qint64 s = ms / 1000 % 60;
    const qint64 f = ms % 1000;
    QString out = hours ? QStringLiteral("%1:").arg(h, 2, 10, QLatin1Char('0')) : QString();
    return out + QStringLiteral("%1:%2%3%4")
                     .arg(m, 2, 10, QLatin1Char('0'))
                     .arg(s, 2, 10, QLatin1Char('0'))
                     .arg(comma ? QLatin1Char(',') : QLatin1Char('.'))
                     .arg(f, 3, 10, QLatin1Char('0'));
}

// Builds cues until the UTF-8 size reaches `bytes`; every third cue is bilingual.
QString generate(const QString& format, qint64 bytes)
{
    static const QString english = QStringLiteral("The <i>quick</i> brown fox jumps over the lazy dog &amp; runs");
    static const QString chinese = QStringLiteral("敏捷的棕色狐狸跳过了懒狗");
    QString out;
    qint64 size = 0;
    // Counts encoded bytes rather than QString length, because a Chinese character is one UTF-16
    // unit here but three bytes in UTF-8.
    auto add = [&](const QString& s) {
        out += s;
        size += s.toUtf8().size();
    };
    if (format == QLatin1String("vtt"))
        add(QStringLiteral("WEBVTT\n\n"));
    if (format == QLatin1String("ass") || format == QLatin1String("ssa"))
        add(QStringLiteral("[Script Info]\nTitle: bench\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                           "MarginL, MarginR, MarginV, Effect, Text\n"));
    // The size is tested before each cue, so the text ends with a whole cue and may pass `bytes`
    // by part of one.
    for (qint64 i = 0; size < bytes; ++i) {
        // Cues start 2000 ms apart and the formats with an end time last 1500 ms, so they come out
        // sorted with a 500 ms gap.
        const qint64 start = i * 2000;
        const QString text = english + QStringLiteral(" %1").arg(i);
        const bool bilingual = i % 3 == 0;
        // The ass and ssa times are cut from the same clock text: `mid(1, 10)` turns 00:00:03.500
        // into 0:00:03.50, one hour digit and hundredths. The last branch takes lrc and every
        // unrecognised name; its `left(8)` turns 00:02.000 into 00:02.00.
        if (format == QLatin1String("srt"))
            add(QStringLiteral("%1\r\n%2 --> %3\r\n%4%5\r\n\r\n")
                    .arg(i + 1)
                    .arg(clock(start, true), clock(start + 1500, true), text,
                         bilingual ? QStringLiteral("\r\n") + chinese : QString()));
        else if (format == QLatin1String("vtt"))
            add(QStringLiteral("%1 --> %2 align:start\n%3%4\n\n")
                    .arg(clock(start, false), clock(start + 1500, false), text,
                         bilingual ? QStringLiteral("\n") + chinese : QString()));
        else if (format == QLatin1String("ass") || format == QLatin1String("ssa"))
            add(QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\i1}%3%4\n")
                    .arg(clock(start, false).mid(1, 10), clock(start + 1500, false).mid(1, 10), text,
                         bilingual ? QStringLiteral("\\N") + chinese : QString()));
        else
            add(QStringLiteral("[%1]%2\n").arg(clock(start, false, false).left(8), text));
    }
    return out;
}

// Keeps the minimum instead of a mean, since other load on the machine can only add to a run's
// time.
double bestMs(int runs, const std::function<void()>& work)
{
    // Starts far above a real timing so the first run replaces it; with no runs this value is
    // returned as it is.
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double mib = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    const qint64 bytes = qint64(mib * 1024 * 1024);
    const QStringList formats = QString::fromLatin1(argc > 3 ? argv[3] : "srt,vtt,ass,ssa,lrc").split(QLatin1Char(','));
    for (const QString& name : formats) {
        // Holds the bytes that `format` points into, so it has to live until the last printf.
        const QByteArray formatName = name.toLatin1();
        const char* format = formatName.constData();
        // Text and encoded bytes are both made before the timers start, so neither cost is
        // measured.
        const QString content = generate(name, bytes);
        const QByteArray utf8 = content.toUtf8();
        qsizetype cues = 0;
        const double parse = bestMs(runs, [&] { cues = parseLocalSubtitles(content, name).size(); });
        // Decoding is timed on its own, and the decode_parse figure adds the two best times: 12 ms
        // and 3 ms print as 15 ms, even if they came from different runs.
        const double decode = bestMs(runs, [&] { decodeLocalSubtitleBytes(utf8); });
        std::printf("subtitle_parse_%s_%gMiB %.1f ms\n", format, mib, parse);
        std::printf("subtitle_decode_parse_%s_%gMiB %.1f ms\n", format, mib, parse + decode);
        std::printf("subtitle_cues_%s_%gMiB %lld cues\n", format, mib, static_cast<long long>(cues));
    }
    return 0;
}
