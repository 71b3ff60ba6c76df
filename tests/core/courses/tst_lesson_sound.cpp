// A lesson's audio and a sentence's clip of it, through the players the course page makes and
// a real sound server of the test's own, the media served over HTTP by the fake service. Without
// any sound output the learner is told so, not sent to check the network.

#include "core/base/task.h"
#include "core/courses/course_media_state.h"
#include "core/courses/sentence_listening.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/sound_server.h"
#include "support/test_media.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;

// The sound server, the served lesson and the temporary directory are set up once and shared by
// the tests, while each test makes its own player. Playback is judged from both ends: by the
// player's state and by the streams the sound server reports.
class TestLessonSound : public QObject {
    Q_OBJECT

    SoundServer m_sound;
    // Holds the generated lesson, the temporary files of the clip card and the path of the
    // unreachable sound server.
    QTemporaryDir m_dir;
    FakeLearningService m_service;
    QByteArray m_lesson;

    QString lessonUrl() const { return m_service.baseUrl() + QStringLiteral("/media/lesson.mp3"); }

    // A listening card over the lesson's clip from 0.5 s to 2.0 s, playing through `player`.
    std::unique_ptr<SentenceListeningState> clipCard(LocalMediaPlaybackFactory player, int* listened)
    {
        SentenceListeningConfig config;
        config.text = QStringLiteral("Nice to meet you.");
        config.mediaUrl = lessonUrl();
        config.startSeconds = 0.5;
        config.endSeconds = 2.0;
        // The counter belongs to the caller and has to outlive the card, so the tests declare it
        // first.
        config.onListened = [listened] { ++*listened; };
        SentenceListeningEnvironment env;
        env.clipPlayer = std::move(player);
        env.temporaryDirectory = m_dir.path();
        return std::make_unique<SentenceListeningState>(std::move(config), std::move(env));
    }

    // Points the process at a sound server that is not there until the guard goes.
    auto withoutSound()
    {
        // The variable is process-wide, so the old value is kept and put back; otherwise later
        // tests would look for the missing server too.
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", unreachableSoundServer(m_dir.path()).toUtf8());
        // The caller has to keep the guard in a named variable, as a discarded one would restore
        // the server at once.
        return qScopeGuard([server] { qputenv("PULSE_SERVER", server); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString failure = m_sound.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString lesson = m_dir.filePath(QStringLiteral("lesson.mp3"));
        writeTestMedia(lesson, {4, false, true});
        QFile file(lesson);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_lesson = file.readAll();
        QVERIFY(m_service.start());
        m_service.onFile(QStringLiteral("/media/lesson.mp3"), m_lesson, "audio/mpeg");
    }

    void theLessonsAudioPlaysThroughTheSoundServer()
    {
        CourseMediaState media({QUrl(lessonUrl()), false, 0}, courseMediaPlayback());
        runTask(media.open());
        QTRY_VERIFY_WITH_TIMEOUT(media.ready(), 15000);
        QCOMPARE(media.error(), std::nullopt);

        media.togglePlaying();
        // An open stream shows that sound reaches the server, and a position past 500 ms that
        // playback really moves on.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sound.ownPlayingStreams().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(media.positionMs() > 500, 15000);
        QVERIFY(media.playing());
        QCOMPARE(media.error(), std::nullopt);
        runTask(media.pause());
    }

    void aSentenceClipPlaysThroughTheSoundServer()
    {
        int listened = 0;
        auto card = clipCard(courseMediaPlayback(), &listened);
        QVERIFY(card->clipMode());
        bool heard = false;
        startTask(card.get(), card->play());
        QTRY_VERIFY_WITH_TIMEOUT(card->playing(), 5000);
        while (card->playing()) {
            // The stream is looked for while the clip plays, since it may be gone afterwards; one
            // sighting is enough. `qWait` also runs the event loop, without which the card would
            // never leave its playing state.
            heard = heard || !m_sound.ownPlayingStreams().isEmpty();
            QTest::qWait(20);
        }
        QCOMPARE(card->error(), std::nullopt);
        QCOMPARE(listened, 1);
        QVERIFY(heard);
    }

    void noSoundOutputIsNotTheNetwork()
    {
        // Declared before the player, so the player is destroyed while the missing server is still
        // set.
        const auto guard = withoutSound();
        CourseMediaState media({QUrl(lessonUrl()), false, 0}, courseMediaPlayback(QStringLiteral("pulse")));
        runTask(media.open());
        QTRY_VERIFY_WITH_TIMEOUT(media.error().has_value(), 15000);
        // The lesson is still being served here, so the only thing lacking is the sound output,
        // and the text has to say that.
        QCOMPARE(*media.error(), noAudioOutputText());
    }

    void aClipWithoutSoundOutputSaysSo()
    {
        const auto guard = withoutSound();
        int listened = 0;
        auto card = clipCard(courseMediaPlayback(QStringLiteral("pulse")), &listened);
        runTask(card->play(), 30000);
        QCOMPARE(card->error(), std::optional<QString>(noAudioOutputText()));
        // A clip that could not be played must not count as listened to.
        QCOMPARE(listened, 0);
    }
};

QTEST_GUILESS_MAIN(TestLessonSound)
#include "tst_lesson_sound.moc"
