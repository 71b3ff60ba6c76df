/*
 * Checks the two looks of the application, the switch between them, and the shared widgets drawn
 * with them. A look is applied to the whole application, as its style sheet and palette, so that
 * state outlives each test: tests that switch to another look go back to classic at their end.
 * Most widget tests show a real window and wait until it is exposed before they measure, since
 * geometry is settled only then.
 */
#include "gui/appearance/appearance_scope.h"
#include "core/appearance/appearance_settings.h"
#include "support/run_task.h"
#include "support/style_changes.h"
#include "support/temp_app_dirs.h"
#include "gui/ui/theme.h"
#include "gui/ui/theme_restyle_hold.h"
#include "gui/contrast.h"
#include "gui/ui/app_root.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/empty_state.h"
#include "gui/ui/icons.h"
#include "gui/ui/page_header.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace test_support;

namespace {
// Polishing lets the style sheet's colours reach the widget's palette; a widget not yet polished
// could still report the palette it had before.
QColor textColour(QWidget* w)
{
    w->ensurePolished();
    return w->palette().color(QPalette::WindowText);
}
} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before the first test, so the cache folder is already redirected when a style sheet is
    // first asked for.
    void initTestCase()
    {
        // The arrows' cache folder is the test's own.
        QStandardPaths::setTestModeEnabled(true);
    }

    void forLayoutPicksTheLayoutsTheme()
    {
        QCOMPARE(KorrinTheme::forLayout(LocalMediaLayout::classic).layout, LocalMediaLayout::classic);
        QCOMPARE(KorrinTheme::forLayout(LocalMediaLayout::cards).layout, LocalMediaLayout::cards);
        QCOMPARE(KorrinTheme::forLayout(LocalMediaLayout::cards).styleSheet(), KorrinTheme::light().styleSheet());
        // The two sheets must differ, or the later checks that a switch replaced the sheet would
        // pass without any switch.
        QVERIFY(KorrinTheme::classic().styleSheet() != KorrinTheme::light().styleSheet());
        // Every placeholder of the style sheet is filled in.
        QVERIFY(!KorrinTheme::classic().styleSheet().contains(QLatin1Char('@')));
        QVERIFY(KorrinTheme::fontFamilies().contains(QStringLiteral("Noto Sans CJK SC")));
    }

    // Placeholder text stays well apart from typed text in both layouts.
    void placeholdersAreMuted_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void placeholdersAreMuted()
    {
        QFETCH(LocalMediaLayout, layout);
        const QPalette palette = KorrinTheme::forLayout(layout).palette();
        const int typed = palette.color(QPalette::Text).lightness();
        const int hint = palette.color(QPalette::PlaceholderText).lightness();
        // The difference is signed, on a scale of 0 to 255: a hint has to be lighter than typed
        // text, not just different. With typed text at 40, a hint at 120 passes and one at 119
        // fails.
        QVERIFY2(hint - typed >= 80, qPrintable(QStringLiteral("%1 vs %2").arg(hint).arg(typed)));
    }

    // Every text of the dark learning screen on what it stands on, at 4.5:1 or more.
    void darkTextReads_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("ground");
        const AppTheme theme = KorrinTheme::classic();
        const AppTheme::Dark& d = theme.dark;
        // The highlight of the current cue is laid over the panel's surface first, because the
        // contrast has to be taken against the colour that ends up behind the text.
        const QColor currentCue = composed(d.current, d.surface);
        QTest::newRow("panel text") << d.text << d.surface;
        QTest::newRow("panel secondary") << d.textMuted << d.surface;
        QTest::newRow("other cues") << d.textFaint << d.surface;
        QTest::newRow("current cue") << d.text << currentCue;
        QTest::newRow("current cue times") << d.textFaint << currentCue;
        QTest::newRow("dictionary example") << d.textSecondary << d.surface;
        QTest::newRow("empty tab") << d.idle << d.surface;
        QTest::newRow("look-up failure") << d.warning << d.surface;
        QTest::newRow("panel button") << d.text << d.field;
        QTest::newRow("progress figures") << d.textSecondary << d.background;
        QTest::newRow("legend and notices") << d.textMuted << d.background;
        QTest::newRow("failure line") << d.warning << d.background;
        QTest::newRow("right word") << d.success << d.background;
        QTest::newRow("wrong word") << d.danger << d.background;
        QTest::newRow("translation") << d.text << composed(d.translationStrip, d.background);
        QTest::newRow("timeline times") << d.textMuted << composed(d.timeline, d.background);
        QTest::newRow("delay") << d.text << d.controlBar;
        QTest::newRow("menu entry") << d.text << d.menu;
        QTest::newRow("chosen entry") << d.text << d.selection;
        QTest::newRow("keys") << d.text << d.track;
        QTest::newRow("submit key") << d.text << d.selection;
        QTest::newRow("timing panel") << d.textMuted << d.controlBar;
        QTest::newRow("timing panel link") << d.link << d.controlBar;
    }
    void darkTextReads()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, ground);
        // The text is laid over its ground too, so a translucent text colour is judged as it
        // appears and not as if it were opaque.
        const double ratio = contrast(composed(text, ground), ground);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    }

    // The dark look is the same in both themes and names no colour it was not given.
    void darkLookIsShared()
    {
        QCOMPARE(KorrinTheme::classic().darkStyleSheet(), KorrinTheme::light().darkStyleSheet());
        QVERIFY(!KorrinTheme::classic().darkStyleSheet().contains(QLatin1Char('@')));
    }

    // Drives the theme through the settings instead of calling apply: follow() takes up the stored
    // layout, and later choices arrive by notification.
    void followsTheLayoutAtOnce()
    {
        // A folder of its own keeps a layout saved elsewhere from deciding the starting look,
        // which is expected to be classic.
        TempAppDirs dirs;
        AppearanceSettings settings(std::make_shared<FileAppearanceStore>([dir = dirs.dataDir()] { return dir; }));
        KorrinTheme::follow(&settings);
        QCOMPARE(KorrinTheme::current().layout, LocalMediaLayout::classic);
        QCOMPARE(qApp->styleSheet(), KorrinTheme::classic().styleSheet());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xF7, 0xFA, 0xFC));

        // Made after follow(), so taking up the first look is not counted.
        QSignalSpy themed(KorrinTheme::notifier(), &ThemeNotifier::changed);
        // The task is kept and not yet waited for. The checks up to the wait therefore see the
        // state while the save is still open.
        auto saving = settings.selectLayout(LocalMediaLayout::cards);
        // Applied before the save ends.
        QCOMPARE(themed.count(), 1);
        QCOMPARE(KorrinTheme::current().layout, LocalMediaLayout::cards);
        QCOMPARE(qApp->styleSheet(), KorrinTheme::light().styleSheet());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xF5, 0xF5, 0xEF));
        QVERIFY(runTask(std::move(saving)));
        QCOMPARE(themed.count(), 1); // the save's own notice does not re-theme
        // Goes back through the same settings, which the theme is following, so the application is
        // classic again before they are destroyed.
        runTask(settings.selectLayout(LocalMediaLayout::classic));
    }

    // What a change of layout costs is restyling the widgets: each is restyled once per change.
    void aChangeRestylesEachWidgetOnce()
    {
        KorrinTheme::apply(LocalMediaLayout::classic);
        QPushButton button(QStringLiteral("学习"));
        button.show();
        // The first polish happens before the filter is installed, so the counts below hold
        // nothing but the two theme changes.
        button.ensurePolished();
        StyleChanges changes;
        button.installEventFilter(&changes);
        KorrinTheme::apply(LocalMediaLayout::cards);
        QCOMPARE(changes.count, 1);
        KorrinTheme::apply(LocalMediaLayout::classic);
        QCOMPARE(changes.count, 2);
    }

    // Under a hold the theme changes at once for what is made next; the widgets are restyled once
    // the hold goes (released: at once; ended: on the next turn), and not at all when the theme
    // came back meanwhile.
    void aHeldRestyleWaitsForTheHold_data()
    {
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("back");
        QTest::newRow("released") << true << false;
        QTest::newRow("ended") << false << false;
        QTest::newRow("back before the end") << true << true;
    }
    // In the first two rows one restyle is owed when the hold goes. In the third the look has gone
    // to cards and back, so none is owed and the count stays 0.
    void aHeldRestyleWaitsForTheHold()
    {
        QFETCH(bool, released);
        QFETCH(bool, back);
        KorrinTheme::apply(LocalMediaLayout::classic);
        QLabel label(QStringLiteral("学习"));
        label.show();
        label.ensurePolished();
        StyleChanges changes;
        label.installEventFilter(&changes);
        auto hold = std::make_unique<ThemeRestyleHold>();
        KorrinTheme::apply(LocalMediaLayout::cards);
        // Under the hold the two sources disagree on purpose: current() already names cards while
        // the application still carries the classic sheet. Code that reads one must not assume the
        // other has caught up.
        QCOMPARE(KorrinTheme::current().layout, LocalMediaLayout::cards);
        if (back)
            KorrinTheme::apply(LocalMediaLayout::classic);
        QCOMPARE(changes.count, 0);
        QCOMPARE(qApp->styleSheet(), KorrinTheme::classic().styleSheet());
        if (released) {
            hold->release();
        } else {
            // Destroying the hold only schedules the restyle, hence 0 straight after and 1 after a
            // turn of the event loop. The released rows have no such wait, so the count checked
            // after this block must be right at once.
            hold.reset();
            QCOMPARE(changes.count, 0);
            QTRY_COMPARE(changes.count, 1);
        }
        const AppTheme& shown = back ? KorrinTheme::classic() : KorrinTheme::light();
        QCOMPARE(changes.count, back ? 0 : 1);
        QCOMPARE(qApp->styleSheet(), shown.styleSheet());
        QCOMPARE(QApplication::palette().color(QPalette::Window), shown.background);
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    // The header and the empty state are built once and kept through both changes, so their
    // colours have to follow the look in place, without the widgets being made again.
    void sharedElementsRecolourWithTheLayout()
    {
        KorrinTheme::apply(LocalMediaLayout::classic);
        PageHeader header(QStringLiteral("学习"), QStringLiteral("我的课程"), QStringLiteral("继续上次的进度"));
        EmptyState empty(QStringLiteral("inbox"), QStringLiteral("还没有内容"), QStringLiteral("导入文件后会显示在这里"));
        header.show();
        empty.show();
        QCOMPARE(textColour(header.eyebrowLabel()), KorrinTheme::classic().primary);
        QCOMPARE(textColour(header.descriptionLabel()), KorrinTheme::classic().onSurfaceVariant);
        QCOMPARE(textColour(empty.iconLabel()), KorrinTheme::classic().primary);

        KorrinTheme::apply(LocalMediaLayout::cards);
        QCOMPARE(textColour(header.eyebrowLabel()), KorrinTheme::light().primary);
        QCOMPARE(textColour(header.descriptionLabel()), KorrinTheme::light().onSurfaceVariant);
        QCOMPARE(textColour(empty.iconLabel()), KorrinTheme::light().primary);
        QCOMPARE(textColour(empty.messageLabel()), KorrinTheme::light().onSurfaceVariant);
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    void headerTrailingSitsAtTheEndOnTheBaseline_data()
    {
        QTest::addColumn<bool>("withTrailing");
        QTest::newRow("without trailing") << false;
        QTest::newRow("with trailing") << true;
    }
    void headerTrailingSitsAtTheEndOnTheBaseline()
    {
        QFETCH(bool, withTrailing);
        auto* button = withTrailing ? new QPushButton(QStringLiteral("新建")) : nullptr;
        PageHeader header(QStringLiteral("词汇"), QStringLiteral("生词本"), QStringLiteral("收藏的单词都在这里"), button);
        header.resize(640, header.sizeHint().height());
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        // Geometry is relative to the parent; the comparisons below take the description and the
        // button in the same coordinates.
        const QRect description = header.descriptionLabel()->geometry();
        QCOMPARE(header.trailing(), button);
        if (!withTrailing) {
            QCOMPARE(description.width(), header.width());
            return;
        }
        // right() is the last column inside, 639 in a header 640 wide.
        QCOMPARE(button->geometry().right(), header.width() - 1);
        QCOMPARE(button->geometry().bottom(), description.bottom());
        // A gap of 16 pixels. With a button 80 wide its left is 560, so the description must end
        // at column 543: 543 + 1 + 16 = 560.
        QCOMPARE(description.right() + 1 + 16, button->geometry().left());
    }

    // A description that wraps in a narrow column keeps all its lines, beside a trailing button too.
    void headerKeepsItsWrappedDescription_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void headerKeepsItsWrappedDescription()
    {
        QFETCH(LocalMediaLayout, layout);
        KorrinTheme::apply(layout);
        CenteredColumn column(1180, false);
        column.columnLayout()->setContentsMargins(28, 24, 28, 28);
        auto* header = new PageHeader(QStringLiteral("LEARNING OVERVIEW"), QStringLiteral("今天也向前一点"),
                                      QStringLiteral("学习统计来自迁移历史和新版幂等作答记录。"), new QToolButton, column.column());
        column.columnLayout()->addWidget(header);
        // The stretch takes the spare height, so the description can't reach its full height
        // merely by being handed leftover room.
        column.columnLayout()->addStretch(1);
        column.resize(420, 800);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QLabel* description = header->descriptionLabel();
        // Asked at the width the label really got: 420 less the two margins of 28 leaves at most
        // 364, and the trailing button takes its share of that.
        const int needed = description->heightForWidth(description->width());
        // Guards the test itself: if the text fitted on one line, the height check would prove
        // nothing.
        QVERIFY2(needed > description->fontMetrics().height(), "the description wraps at this width");
        QTRY_VERIFY2(description->height() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(description->height()).arg(needed)));
        QVERIFY(header->rect().contains(description->geometry()));
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    // A trailing element too wide to stand beside the texts of a narrow header goes under them.
    void narrowHeaderPutsItsTrailingUnderTheTexts()
    {
        auto* wide = new QWidget;
        wide->setFixedSize(260, 40);
        // 260 of the 320 pixels go to the trailing widget, which would leave at most 60 for the
        // texts beside it.
        PageHeader header(QStringLiteral("REVIEW"), QStringLiteral("复习"), QStringLiteral("先复习到期词条，再学习新收藏的单词。"), wide);
        // The height depends on the arrangement, so it is asked for again at each width.
        header.resize(320, header.heightForWidth(320));
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        // A larger minimum would keep a narrow page from ever shrinking the header to the width
        // where the trailing element moves down.
        QVERIFY(header.minimumSizeHint().width() <= 320);
        QTRY_VERIFY(wide->geometry().right() < header.width());
        // Mapped into the header's coordinates, so the comparison holds whichever widget the label
        // sits in.
        const QRect texts(header.descriptionLabel()->mapTo(&header, QPoint(0, 0)), header.descriptionLabel()->size());
        QVERIFY(wide->geometry().top() > texts.bottom());
        QCOMPARE(wide->geometry().left(), 0);

        header.resize(900, header.heightForWidth(900));   // wide again: beside the texts, at the end
        QTRY_COMPARE(wide->geometry().right(), header.width() - 1);
        QLabel* description = header.descriptionLabel();
        QCOMPARE(wide->geometry().bottom(), description->mapTo(&header, QPoint(0, description->height() - 1)).y());
    }

    // A drop-down opens below its box with the first entry in sight, whichever entry is chosen.
    void dropDownShowsItsFirstEntry_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void dropDownShowsItsFirstEntry()
    {
        QFETCH(LocalMediaLayout, layout);
        KorrinTheme::apply(layout);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // Pushes the box to the bottom of the window, where a list opening below it has the least
        // room within the window.
        column->addStretch(1);
        auto* box = new QComboBox(&window);
        for (int i = 0; i < 6; ++i)
            box->addItem(QStringLiteral("选项 %1").arg(i));
        // The last entry is chosen, the hardest case: a list that scrolled to the chosen entry, or
        // laid it over the box, could put the first one out of sight.
        box->setCurrentIndex(5);
        column->addWidget(box);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        // visualRect() answers in the viewport's coordinates, hence the comparison with the
        // viewport's rectangle and not the list's.
        const QRect first = list->visualRect(box->model()->index(0, 0));
        QVERIFY2(list->viewport()->rect().contains(first), "the first entry is in sight");
        // One pixel of overlap is allowed: for a box whose lower edge is at 300 on the screen, the
        // list may start at 299.
        QVERIFY(list->mapToGlobal(QPoint(0, 0)).y() >= box->mapToGlobal(QPoint(0, box->height())).y() - 1);
        box->hidePopup();
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    // The arrows each look names are drawn whole, and kept where the next start finds them.
    void arrowImagesAreKeptForTheNextStart_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void arrowImagesAreKeptForTheNextStart()
    {
        QFETCH(LocalMediaLayout, layout);
        KorrinTheme::apply(layout);
        const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        // Captures the path between the quotes, so url("/a/b.png") yields /a/b.png.
        static const QRegularExpression named(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
        QStringList images;
        for (const QRegularExpressionMatch& match : named.globalMatch(qApp->styleSheet()))
            images << match.captured(1);
        // Several rules may name the same file; without this the count of at least four could be
        // reached by repeats.
        images.removeDuplicates();
        QVERIFY(images.size() >= 4);
        for (const QString& path : std::as_const(images)) {
            // The slash at the end matters: without it a neighbouring folder whose name merely
            // starts like the cache's would pass.
            QVERIFY2(QFileInfo(path).absolutePath().startsWith(cache.absolutePath() + QLatin1Char('/')), qPrintable(path));
            const QImage image(path);
            // Also catches a missing or unreadable file, which loads as a null image of size 0 by
            // 0.
            QCOMPARE(image.size(), QSize(40, 40));
            // A fully transparent image has the right size as well, so one pixel with some opacity
            // is looked for; both loops stop at the first.
            bool inked = false;
            for (int y = 0; y < image.height() && !inked; ++y)
                for (int x = 0; x < image.width() && !inked; ++x)
                    inked = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(inked, qPrintable(path));
        }
        // Nothing half-written is left beside them.
        const QStringList kept = QFileInfo(images.first()).dir().entryList(QDir::Files);
        for (const QString& file : kept)
            QVERIFY2(file.endsWith(QLatin1String(".png")), qPrintable(file));
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    // A fixed-colour icon shows at the size it is asked for, never larger than its own, in its
    // colour (faded when disabled).
    void fixedColourIconKeepsItsSizeAndColour_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("its own size") << 24 << 24 << false;
        QTest::newRow("smaller") << 16 << 16 << false;
        QTest::newRow("larger") << 40 << 24 << false;
        QTest::newRow("disabled") << 24 << 24 << true;
    }
    // Asking for 40 from an icon of 24 has to give 24, not an enlarged picture.
    void fixedColourIconKeepsItsSizeAndColour()
    {
        QFETCH(int, asked);
        QFETCH(int, shown);
        QFETCH(bool, disabled);
        const QColor red(200, 0, 0);
        const QIcon icon = icons::icon(QStringLiteral("home"), red, 24);
        const QPixmap pixmap = icon.pixmap(QSize(asked, asked), disabled ? QIcon::Disabled : QIcon::Normal);
        QCOMPARE(pixmap.size(), QSize(shown, shown));
        // This format keeps colour apart from opacity: a faded pixel still reads as red 200 and is
        // not darkened by its alpha.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Finds the most opaque pixel. Smoothed edges are partly transparent and their colour
        // suffers from rounding, so the strongest one tells both colour and fading best.
        int strongest = 0;
        QColor colour;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > strongest) {
                    strongest = c.alpha();
                    colour = c;
                }
        QVERIFY(strongest > 0);   // something was drawn
        QVERIFY(qAbs(colour.red() - red.red()) <= 3);
        QVERIFY(colour.green() <= 3 && colour.blue() <= 3);
        // Disabled, 255 * 0.38 = 96.9 rounds to 97, so 95 to 99 passes; otherwise 253 and up.
        QVERIFY(qAbs(strongest - (disabled ? qRound(255 * 0.38) : 255)) <= 2);
    }

    void emptyStateEndsWithItsMessageOrItsButton()
    {
        EmptyState bare(QStringLiteral("inbox"), QStringLiteral("暂无笔记"), QStringLiteral("学习时记下的笔记会出现在这里"));
        QVERIFY(!bare.action());
        QVERIFY(!bare.findChild<QAbstractButton*>());

        auto* button = new QPushButton(QStringLiteral("去学习"));
        EmptyState withAction(QStringLiteral("inbox"), QStringLiteral("暂无笔记"), QStringLiteral("学习时记下的笔记会出现在这里"),
                              button);
        withAction.resize(480, 480);
        withAction.show();
        QVERIFY(QTest::qWaitForWindowExposed(&withAction));
        // The button was made without a parent; the empty state has to adopt it, and so deletes it
        // along with itself.
        QCOMPARE(button->parentWidget(), &withAction);
        QCOMPARE(button->property("variant").toString(), QStringLiteral("filled"));
        // bottom() is the last row inside, hence the extra 1: a message ending at row 200 and a
        // button starting at 219 leave 18 rows between.
        QCOMPARE(button->geometry().top() - withAction.messageLabel()->geometry().bottom() - 1, 18);
        // Centred: equal room above the icon and below the button.
        const int above = withAction.iconLabel()->geometry().top();
        const int below = withAction.height() - 1 - button->geometry().bottom();
        // An odd number of spare rows can't be split evenly, so the halves may differ by one.
        QVERIFY(qAbs(above - below) <= 1);
    }

    void scopeFindsTheSettingsOfTheRoot()
    {
        TempAppDirs dirs;
        QWidget window;
        auto* root = new AppRoot(&window);
        auto* page = new QWidget(root);
        // Two levels below the root, so the lookup has to climb past the page to find the
        // settings.
        auto* inner = new QLabel(page);
        QCOMPARE(AppearanceScope::maybeOf(inner), nullptr);

        AppearanceSettings settings(std::make_shared<FileAppearanceStore>([dir = dirs.dataDir()] { return dir; }));
        root->provide(&settings);
        QCOMPARE(AppearanceScope::maybeOf(inner), &settings);
        QCOMPARE(&AppearanceScope::of(page), &settings);

        int calls = 0;
        // Returns the settings it found, and ties the callback to the label's lifetime.
        QCOMPARE(AppearanceScope::watch(inner, [&] { ++calls; }), &settings);
        runTask(settings.selectLayout(LocalMediaLayout::cards));
        // A lower bound only, as one choice of layout can notify more than once: the save gives a
        // notice of its own.
        QVERIFY(calls >= 2);
        // Deleting the watching widget must end the watch; the next change of layout then leaves
        // the count where it was.
        delete inner;
        const int before = calls;
        runTask(settings.selectLayout(LocalMediaLayout::classic));
        QCOMPARE(calls, before);
    }
};

// Supplies main() with the application object that the widgets and the style sheet checks need.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
