// The classic learning screen on a real display with a real video (a test pattern): wide and
// narrow windows, each tab of the side panel, the on-screen keyboard and the offset dialog,
// written to $VELDMARK_SCREENSHOT_DIR (or a temporary folder) for a look by eye.

#include "support/screenshots.h"
#include "gui/local_learning/learning_fixture.h"
#include "gui/wait_painted.h"

#include "core/base/task.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/local_learning/classic_view.h"
#include "gui/local_learning/dictation_input.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/ui/theme.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/test_media.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

QString screenshotDir()
{
    // Static, so the shots of one run share this folder, which stays until the program exits and
    // is then removed. Its path is only the argument handed on as the fallback.
    static QTemporaryDir fallback;
    return test_support::screenshotDirectory(fallback.path());
}

bool shoot(QWidget* widget, const QString& name)
{
    // A widget that does not get painted gives false here, so the caller's QVERIFY fails instead
    // of a blank picture being saved.
    if (!test_support::waitPainted(widget))
        return false;
    return widget->grab().save(screenshotDir() + u"/"_s + name);
}

} // namespace

// One slot walks a single page through its screens, so the order of the steps matters: a shot
// inherits what the earlier ones left. The translation switched on before the first shot, for
// instance, is not switched off again.
class TestClassicViewDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // As in the program: under the application's theme.
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    void classicScreens()
    {
        // Started before the fixture is made, because the fixture takes its base URL. The answer
        // for "says" is set up here and used by the look-up further down.
        test_support::FakeLearningService service;
        QVERIFY(service.start());
        service.onJson("GET", u"/dict/v1/words/en/says"_s, 200,
                       R"({"word":"says","phonetic":"sez","definitions":[{"pos":"v.","translation":"说；讲"},
                          {"pos":"v.","translation":"表明"}],"examples":[{"sentence":"She says hello.","translation":"她说你好。"}]})");
        // Ten minutes between autosaves keeps them out of the run, while 15 s for the length
        // leaves room for a real file to be opened.
        Fixture f({.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 15000}, service.baseUrl());
        f.provideAppState();
        test_support::FakeKeepAwake keepAwake;
        MpvVideoOutput output(&keepAwake);
        f.videoView = [&output](LocalMediaPlayback& playback, QWidget* parent) { return output.createView(playback, parent); };
        // The real player decodes the file but sends its sound to the null output, so the test
        // needs no sound device.
        f.realPlayer = [] {
            NativeLocalMediaPlayback::Options options;
            options.audioOutput = u"null"_s;
            return std::unique_ptr<LocalMediaPlayback>(std::make_unique<NativeLocalMediaPlayback>(options));
        };
        // The start position, 1200 ms, lies inside the first cue (800 to 1800), and the last cue
        // ends at 5800, within the 6 s of media.
        const ItemSpec spec{.cues = 5, .positionMs = 1200, .extension = u"mkv"_s,
                            .times = {{800, 1800}, {2000, 2900}, {3000, 3900}, {4000, 4900}, {5000, 5800}}};
        // The folder has to exist before the media is written to the item's path.
        QDir().mkpath(f.storeRoot() + u"/files"_s);
        test_support::writeTestMedia(f.item(spec).path(), {.seconds = 6, .video = true, .audio = true});
        LocalMediaItem::Fields fields = f.item(spec).fields();
        // The cues get different marks so that the panels have something to show: 1 is mastered
        // with a review 86,400,000 ms (24 hours) ahead of the fixture's clock, 2 is wrong, 4 is
        // ignored, 0 has a note and 3 stays untouched.
        fields.mastered.insert(1);
        fields.reviewAt.insert(1, f.clock.toMSecsSinceEpoch() + 86'400'000LL);
        fields.wrong.insert(2);
        fields.ignored.insert(4);
        fields.notes.insert(0, u"注意 hello 的重音"_s);

        f.window().resize(1400, 800);
        auto* page = f.openItem(LocalMediaItem(fields));
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        QVERIFY(state.fields().ready);
        auto* picture = page->findChild<QWidget*>(u"local-video-picture"_s);
        QVERIFY(picture);
        // The start of "says", typed but not submitted, so the input is shown in use.
        state.setInput(u"sa"_s);
        presentation.setTranslationVisible(true);
        QWidget* window = &f.window();
        QVERIFY(shoot(window, u"classic_wide_statistics.png"_s));

        presentation.setSidebar(true, true, LocalSidebarTab::subtitles);
        QVERIFY(shoot(window, u"classic_wide_cues.png"_s));
        state.showOriginal(true);
        presentation.lookup(u"says"_s);
        // The look-up is answered over HTTP, so the shot waits for the word's label to appear.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel*>(u"local-dictionary-word"_s), kWaitMs);
        QVERIFY(shoot(window, u"classic_wide_dictionary.png"_s));
        presentation.setSidebar(true, true, LocalSidebarTab::words);
        QVERIFY(shoot(window, u"classic_wide_words.png"_s));
        presentation.setSidebar(true, true, LocalSidebarTab::assistant);
        presentation.setMaskVisible(true);
        QVERIFY(shoot(window, u"classic_wide_assistant_mask.png"_s));
        presentation.setMaskVisible(false);

        // The timing panel with its timeline in place of the input.
        state.setTimingVisible(true);
        QVERIFY(shoot(window, u"classic_wide_timing.png"_s));
        state.setTimingVisible(false);

        // Upright and not narrow: the tall bars and the legend.
        f.window().resize(700, 1000);
        presentation.setSidebar(true, true, LocalSidebarTab::statistics);
        QVERIFY(shoot(window, u"classic_upright.png"_s));

        // Narrow: the panel floats over the player behind the scrim; closed, the rail stays.
        f.window().resize(420, 800);
        QVERIFY(shoot(window, u"classic_narrow_panel.png"_s));
        presentation.setSidebar(true, false, LocalSidebarTab::statistics);
        auto* input = page->findChild<LocalClassicLearningInput*>(u"local-dictation-input"_s);
        // One step reaches the on-screen keyboard; the two after the shot move on from it before
        // the window is widened again.
        input->cycleMode();
        QVERIFY(shoot(window, u"classic_narrow_keyboard.png"_s));
        input->cycleMode();
        input->cycleMode();

        // The offset dialog.
        f.window().resize(1400, 800);
        // The coroutine lasts as long as its dialog is open, so it runs as a task and the test
        // goes on to press the buttons.
        startTask(&state, state.adjustOffset());
        QDialog* dialog = waitForDialog(u"local-offset-dialog"_s);
        QVERIFY(dialog);
        // Fifteen presses give the dialog a shifted offset to show; cancelling below ends it
        // without accepting that offset.
        for (int i = 0; i < 15; ++i)
            dialog->findChild<QAbstractButton*>(u"local-offset-later"_s)->click();
        QVERIFY(shoot(dialog, u"classic_offset_dialog.png"_s));
        QVERIFY(shoot(window, u"classic_offset_dialog_window.png"_s));
        QVERIFY(pressInDialog(dialog, u"local-offset-cancel"_s));
        // Waits for the state to see the dialog closed, so the task is not still in its question
        // when the fixture goes.
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
    }
};

QTEST_MAIN(TestClassicViewDisplay)
#include "tst_classic_view_display.moc"
