// The microphone adapter against a real sound server of the test's own: its default input hears
// the null sink, into which the test plays a tone. The recording is a 16 kHz mono
// 16-bit WAV file whose samples carry the tone.

#include "core/playback/native_local_media_playback.h"
#include "host/qt_audio_recorder.h"
#include "support/run_task.h"
#include "support/sound_server.h"
#include "support/test_media.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

using namespace test_support;

namespace {

quint16 u16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

class TestQtAudioRecorder : public QObject {
    Q_OBJECT

    SoundServer m_sound;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString failure = m_sound.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void aToneIntoTheSinkIsRecorded()
    {
        const QString tone = m_dir.filePath(QStringLiteral("tone.wav"));
        writeTestMedia(tone, {2, false, true});
        NativeLocalMediaPlayback player;
        runTask(player.open(tone, false));
        runTask(player.setLooping(true));
        runTask(player.play());
        QTRY_VERIFY_WITH_TIMEOUT(!m_sound.ownPlayingStreams().isEmpty(), 15000);

        QtAudioRecorder recorder;
        QVERIFY(runTask(recorder.hasPermission()));
        const QString path = m_dir.filePath(QStringLiteral("recording.wav"));
        runTask(recorder.start(path));
        // A second of sound at 16 kHz, 16-bit, mono, past the 44-byte header.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= 44 + 32000, 15000);
        QCOMPARE(runTask(recorder.stop()), path);
        runTask(player.dispose());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QVERIFY(wav.size() >= 44 + 32000);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(u32(wav, 4), quint32(wav.size() - 8));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u16(wav, 20), quint16(1));         // PCM
        QCOMPARE(u16(wav, 22), quint16(1));         // mono
        QCOMPARE(u32(wav, 24), quint32(16000));     // samples per second
        QCOMPARE(u32(wav, 28), quint32(32000));     // bytes per second
        QCOMPARE(u16(wav, 32), quint16(2));         // bytes per sample
        QCOMPARE(u16(wav, 34), quint16(16));        // bits per sample
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(wav, 40), quint32(wav.size() - 44));

        // The tone is there: many samples far from silence.
        int loud = 0;
        for (int at = 44; at + 1 < wav.size(); at += 2) {
            if (std::abs(qFromLittleEndian<qint16>(wav.constData() + at)) > 2000)
                ++loud;
        }
        QVERIFY2(loud > 1000, qPrintable(QString::number(loud)));
    }

    void aCancelledRecordingLeavesNoFile()
    {
        QtAudioRecorder recorder;
        const QString path = m_dir.filePath(QStringLiteral("cancelled.wav"));
        runTask(recorder.start(path));
        QVERIFY(QFile::exists(path));
        runTask(recorder.cancel());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestQtAudioRecorder)
#include "tst_qt_audio_recorder.moc"
