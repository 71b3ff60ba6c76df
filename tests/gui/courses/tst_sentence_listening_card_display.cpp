// The sentence listening card: what it shows for its state, which controls rest while it works,
// and how it looks wide and narrow.

#include "core/base/task.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/ui/theme.h"
#include "gui/named_child.h"
#include "gui/wait_painted.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

// Operates the sentence listening card on a fake speech synthesizer and a fake recorder, and reads
// back its texts and which controls are visible or enabled. init makes new fakes for each row,
// card() builds a card that fetches them through callbacks, and cleanup deletes them after the
// test's own card is gone. A card has to be shown before visibility is checked, because a child of
// a hidden widget never counts as visible. The last test saves a picture of the card at two
// widths.
class TestSentenceListeningCard : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced for each row; the card's callbacks capture the test object and read this pointer
    // when they are called, not when the card is built.
    FakeSpeechSynthesizer* m_speech = nullptr;
    FakeAudioRecorder* m_recorder = nullptr;

    // The caller owns the returned card. With a clip it gets a media address and the stretch from
    // 3.5 to 5.0 seconds; without one it has only the text and must use the device's voice.
    SentenceListeningCard* card(bool withClip)
    {
        SentenceListeningConfig config;
        config.text = u"Could you say that again, please?"_s;
        if (withClip) {
            config.mediaUrl = u"https://media.example/lesson.mp3"_s;
            config.startSeconds = 3.5;
            config.endSeconds = 5.0;
        }
        SentenceListeningEnvironment env;
        env.recorder = [this] { return m_recorder; };
        env.speech = [this] { return m_speech; };
        env.temporaryDirectory = m_dir.path();
        auto* c = new SentenceListeningCard(std::move(config), std::move(env));
        c->resize(560, c->sizeHint().height());
        return c;
    }

    template <typename T>
    static T* find(QWidget* root, const QString& name)
    {
        return namedChild<T>(*root, name);
    }

private Q_SLOTS:
    void initTestCase() { KorrinTheme::apply(LocalMediaLayout::classic); }

    void init()
    {
        m_speech = new FakeSpeechSynthesizer(this);
        // The order matters: the voice box is checked by position, and removing the last entry
        // later leaves Daniel alone.
        m_speech->offered = {{u"Daniel"_s, u"Daniel"_s, u"en-GB"_s}, {u"Samantha"_s, u"Samantha"_s, u"en-US"_s}};
        m_recorder = new FakeAudioRecorder(this);
    }

    void cleanup()
    {
        // The fakes are also children of the test object; deleting them here takes them off its
        // child list, so they are not deleted twice.
        delete m_speech;
        delete m_recorder;
    }

    void texts_data()
    {
        QTest::addColumn<bool>("withClip");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("play");
        QTest::newRow("clip") << true << u"听读与跟读 · 课程原音"_s << u"播放本句原音"_s;
        QTest::newRow("device") << false << u"听读与跟读 · 设备朗读"_s << u"朗读本句"_s;
    }

    void texts()
    {
        QFETCH(bool, withClip);
        QFETCH(QString, heading);
        QFETCH(QString, play);
        std::unique_ptr<SentenceListeningCard> c(card(withClip));
        c->show();
        QCOMPARE(find<QLabel>(c.get(), u"listening-heading"_s)->text(), heading);
        QCOMPARE(find<QPushButton>(c.get(), u"listening-play"_s)->text(), play);
        QCOMPARE(find<QPushButton>(c.get(), u"listening-source"_s)->isVisible(), withClip);
        auto* rate = find<QComboBox>(c.get(), u"listening-rate"_s);
        QCOMPARE(rate->count(), 5);
        QCOMPARE(rate->itemText(2), u"1.0 倍速"_s);
        QCOMPARE(rate->currentText(), u"1.0 倍速"_s);
        QVERIFY(!find<QPushButton>(c.get(), u"listening-stop"_s)->isVisible());
    }

    void voiceChoiceAppearsAfterTheFirstPlayback()
    {
        std::unique_ptr<SentenceListeningCard> c(card(false));
        c->show();
        auto* voice = find<QComboBox>(c.get(), u"listening-voice"_s);
        QVERIFY(!voice->isVisible());
        // The box was hidden although the synthesizer already offered two voices; it takes a
        // playback to bring it up.
        runTask(c->state().play());
        QVERIFY(voice->isVisible());
        QCOMPARE(voice->itemText(1), u"Samantha (en-US)"_s);

        // One English voice offers nothing to choose.
        m_speech->offered.pop_back();
        // A second card is needed, as the first has already gone through a playback with two
        // voices.
        std::unique_ptr<SentenceListeningCard> single(card(false));
        single->show();
        runTask(single->state().play());
        QVERIFY(!find<QComboBox>(single.get(), u"listening-voice"_s)->isVisible());
    }

    void savingARecordingRestsEveryControlButTheLoop()
    {
        // Stretches the stop to 300 ms, so the checks between the click and the end of saving meet
        // the card while it is still stopping.
        m_recorder->stopDelayMs = 300;
        std::unique_ptr<SentenceListeningCard> c(card(true));
        c->show();
        find<QPushButton>(c.get(), u"listening-record"_s)->click();
        QTRY_VERIFY(c->state().recording());
        auto* stop = find<QPushButton>(c.get(), u"listening-stop"_s);
        QCOMPARE(stop->text(), u"结束录音"_s);
        // Waits for a full second to be counted, so there is something recorded before the stop.
        QTRY_COMPARE(find<QLabel>(c.get(), u"listening-recorded"_s)->text(), u"已录制 1 / 60 秒"_s);
        stop->click();
        // Checked without running the event loop: the click itself must enter the stopping state,
        // or a second press could get in.
        QVERIFY(c->state().stopping());
        QVERIFY(stop->isVisible());
        QVERIFY(!stop->isEnabled());
        for (const QString& name : {u"listening-play"_s, u"listening-record"_s, u"listening-source"_s})
            QVERIFY2(!find<QPushButton>(c.get(), name)->isEnabled(), qPrintable(name));
        QVERIFY(!find<QComboBox>(c.get(), u"listening-rate"_s)->isEnabled());
        QVERIFY(find<QPushButton>(c.get(), u"listening-loop"_s)->isEnabled());

        QTRY_VERIFY(!c->state().stopping());
        QVERIFY(find<QPushButton>(c.get(), u"listening-replay"_s)->isVisible());
        QVERIFY(find<QPushButton>(c.get(), u"listening-delete"_s)->isEnabled());
        // Copied out while the card lives, because its state is gone after the reset and the path
        // is still needed to see that the file went too.
        const QString recording = *c->state().recordingPath();
        QVERIFY(QFile::exists(recording));
        c.reset();
        QVERIFY(!QFile::exists(recording));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 720;
        QTest::newRow("narrow") << 300;
    }

    void screenshots()
    {
        QFETCH(int, width);
        std::unique_ptr<SentenceListeningCard> c(card(true));
        c->state().setForceDevice(true);
        runTask(c->state().play());
        m_recorder->failStop = true;
        runTask(c->state().record());
        // heightForWidth() returns -1 for a widget whose height does not depend on its width; the
        // size hint steps in then.
        c->resize(width, c->heightForWidth(width) > 0 ? c->heightForWidth(width) : c->sizeHint().height());
        c->show();
        c->adjustSize();
        // adjustSize() may have changed the width as well, so the row's width is set again and
        // only the new height is kept.
        c->resize(width, c->height());
        QVERIFY(waitPainted(c.get()));
        // The controls are shown whole at every width.
        QCOMPARE(notFullyShown(c.get(), {u"listening-play"_s, u"listening-loop"_s, u"listening-record"_s}).join(u", "_s),
                 QString());
        const QString dir = screenshotDirectory(m_dir.path());
        // The row's name goes into the file name, giving sentence-listening-wide.png and
        // sentence-listening-narrow.png, so neither overwrites the other.
        QVERIFY(c->grab().save(dir + u"/sentence-listening-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
    }
};

QTEST_MAIN(TestSentenceListeningCard)
#include "tst_sentence_listening_card_display.moc"
