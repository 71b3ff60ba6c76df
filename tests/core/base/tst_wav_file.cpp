// The WAV files of the learner's recordings: the header the players read, and what a partly
// delivered sample does.

#include "core/base/errors.h"
#include "core/base/wav_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
// The header keeps its numbers little-endian at fixed offsets, so they are read straight from the
// bytes. Nothing checks the range: at + 4 must stay within the array.
quint32 u32(const QByteArray& bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }
quint16 u16(const QByteArray& bytes, int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }
} // namespace

class TestWavFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headerDescribesSixteenKilohertzMono()
    {
        const QByteArray header = wavHeader(WavFormat{}, 32000);
        QCOMPARE(header.size(), 44);
        QCOMPARE(header.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first eight bytes: 44 - 8 = 36 bytes of header, plus
        // the data.
        QCOMPARE(u32(header, 4), 36u + 32000u);
        QCOMPARE(header.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u32(header, 16), 16u);       // PCM chunk size
        QCOMPARE(u16(header, 20), quint16(1)); // PCM
        QCOMPARE(u16(header, 22), quint16(1)); // channels
        QCOMPARE(u32(header, 24), 16000u);
        QCOMPARE(u32(header, 28), 32000u);     // bytes per second: 256 kbit/s
        // Bytes per sample frame: one channel of 16 bits makes 2, and 16000 frames of 2 bytes give
        // the 32000 above.
        QCOMPARE(u16(header, 32), quint16(2));
        QCOMPARE(u16(header, 34), quint16(16));
        QCOMPARE(header.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(header, 40), 32000u);
    }

    void writerCompletesTheHeaderAndKeepsHalfSamplesBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("take.wav"));
        WavWriter writer;
        writer.open(path, WavFormat{});
        QCOMPARE(QFile(path).size(), 44);   // a header with zero sizes from the start
        // Three bytes are one whole sample and half of the next, so only two count; 03 waits for
        // its other half.
        writer.append(QByteArray("\x01\x02\x03", 3));
        QCOMPARE(writer.dataBytes(), 2u);
        // 03 and 04 now form the second sample. 05 is still unpaired at finish() and is left out,
        // hence 44 + 4 = 48 bytes in the file.
        writer.append(QByteArray("\x04\x05", 2));
        QCOMPARE(writer.dataBytes(), 4u);
        writer.finish();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), 48);
        // finish() has to replace the zero sizes written by open() with those for 4 data bytes.
        QCOMPARE(bytes.left(44), wavHeader(WavFormat{}, 4));
        QCOMPARE(bytes.mid(44), QByteArray("\x01\x02\x03\x04", 4));
    }

    void unwritablePlaceFails()
    {
        QTemporaryDir dir;
        WavWriter writer;
        // The temporary directory exists but its subdirectory does not, and open() is expected to
        // throw rather than create it.
        QVERIFY_THROWS_EXCEPTION(VeldmarkError, writer.open(dir.filePath(QStringLiteral("missing/take.wav")), WavFormat{}));
        QVERIFY(!writer.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestWavFile)
#include "tst_wav_file.moc"
