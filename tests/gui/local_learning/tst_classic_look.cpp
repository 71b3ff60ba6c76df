// The classic learning screen as a learner sees it under the application's theme: what is read on
// the dark screen, measured on the drawn window at the widths a learner uses.

#include "gui/local_learning/learning_fixture.h"

#include "core/base/task.h"
#include "gui/contrast.h"
#include "gui/local_learning/classic_view.h"
#include "gui/local_learning/cue_list_model.h"
#include "gui/local_learning/dictation_input.h"
#include "gui/ui/theme.h"
#include "support/fake_learning_service.h"
#include "support/style_changes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>

#include <cmath>
#include <optional>

using namespace learning_test;
using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// The window as drawn.
QImage drawn(QWidget* window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The part of `w` a learner sees, in the window's coordinates.
QRect seen(QWidget* w)
{
    QWidget* window = w->window();
    QRect area(w->mapTo(window, QPoint(0, 0)), w->size());
    // Clipped by every parent, a scroll area's viewport among them.
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        area &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return area & window->rect();
}

// Each shown, enabled text of the screen that reads at less than 4.5:1, with its ratio.
QStringList faintTexts(QWidget* window, QWidget* screen)
{
    const QImage shot = drawn(window);
    QStringList faint;
    const auto check = [&](QWidget* w, const QString& text) {
        if (text.trimmed().isEmpty() || !w->isVisible() || !w->isEnabled())
            return;
        const QRect area = seen(w);
        if (area.width() < 2 || area.height() < 2)
            return;
        const double ratio = strongestContrast(shot, area);
        if (ratio < 4.5)
            faint << u"%1 \"%2\": %3"_s.arg(w->objectName(), text.left(20)).arg(ratio, 0, 'f', 2);
    };
    for (QLabel* label : screen->findChildren<QLabel*>())
        check(label, label->text());
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>())
        check(button, button->text());
    for (QComboBox* box : screen->findChildren<QComboBox*>())
        check(box, box->currentText());
    for (QListWidget* list : screen->findChildren<QListWidget*>())
        check(list->viewport(), list->count() ? list->item(0)->text() : QString());
    return faint;
}

// The box around everything drawn in `area` that stands out from its ground; none when nothing
// does.
std::optional<QRect> inkBox(const QImage& shot, const QRect& area)
{
    const QColor base = ground(shot, area);
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrast(QColor(shot.pixel(x, y)), base) > 1.5)
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
        return std::nullopt;
    return box;
}

// The height of `text`'s ink in `font`, drawn with room all round.
int inkHeight(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QImage canvas(metrics.horizontalAdvance(text) + 40, metrics.height() * 3, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(canvas.rect(), Qt::AlignCenter, text);
    painter.end();
    const std::optional<QRect> ink = inkBox(canvas, canvas.rect());
    return ink ? ink->height() : 0;
}

// The option a drop-down paints itself with.
QStyleOptionComboBox optionOf(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.currentText = box->currentText();
    option.currentIcon = box->itemIcon(box->currentIndex());
    option.iconSize = box->iconSize();
    option.subControls = QStyle::SC_All;
    return option;
}

LocalMediaItem someStates(Fixture& f, int cues)
{
    LocalMediaItem::Fields fields = f.item({.cues = cues}).fields();
    const qint64 now = f.clock.toMSecsSinceEpoch();
    fields.mastered.insert(1);
    fields.reviewAt.insert(1, now + 86'400'000LL);
    fields.wrong.insert(2);
    fields.ignored.insert(3);
    fields.subtitles.replace(0, LocalSubtitle(fields.subtitles[0].startMs(), fields.subtitles[0].endMs(),
                                        u"She says hello to the neighbours every single morning"_s, u"她每天早上都向邻居问好"_s));
    return LocalMediaItem(fields);
}

} // namespace

class TestClassicLook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The screen stands in the application, under its theme's style sheet.
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    // Choosing the other layout on the screen restyles the program after the outgoing body is
    // gone: that body is never restyled, and what lies under the screen takes the new look.
    void aLayoutSwitchRestylesTheProgramWithoutTheOutgoingBody_data()
    {
        QTest::addColumn<LocalMediaLayout>("from");
        QTest::addColumn<LocalMediaLayout>("to");
        QTest::newRow("to cards") << LocalMediaLayout::classic << LocalMediaLayout::cards;
        QTest::newRow("to classic") << LocalMediaLayout::cards << LocalMediaLayout::classic;
    }
    void aLayoutSwitchRestylesTheProgramWithoutTheOutgoingBody()
    {
        QFETCH(LocalMediaLayout, from);
        QFETCH(LocalMediaLayout, to);
        const auto bodyName = [](LocalMediaLayout layout) {
            return layout == LocalMediaLayout::classic ? u"local-classic-view"_s : u"local-learning-cards-view"_s;
        };
        Fixture f;
        AppearanceSettings& appearance = f.services().appearance();
        runTask(appearance.selectLayout(from));
        // The program's look follows the layout, as in the application.
        KorrinTheme::follow(&appearance);
        f.layout = from;
        auto* page = f.open({});
        QWidget* old = page->findChild<QWidget*>(bodyName(from));
        QVERIFY(old);
        StyleChanges oldBody;
        old->installEventFilter(&oldBody);
        for (QWidget* w : old->findChildren<QWidget*>())
            w->installEventFilter(&oldBody);
        StyleChanges under;
        f.navigator()->root()->installEventFilter(&under);

        page->state().changeLayout(to);
        QTRY_VERIFY_WITH_TIMEOUT(!page->findChild<QWidget*>(bodyName(from)), kWaitMs);
        QVERIFY(page->findChild<QWidget*>(bodyName(to))->isVisible());
        QCOMPARE(oldBody.count, 0);
        QVERIFY(under.count > 0);
        QCOMPARE(KorrinTheme::current().layout, to);
        QCOMPARE(qApp->styleSheet(), KorrinTheme::forLayout(to).styleSheet());
        QCOMPARE(QApplication::palette().color(QPalette::Window), KorrinTheme::forLayout(to).background);
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    // Every text on the dark screen, in every tab of the side panel, with the timing panel and
    // the on-screen keyboard, in a wide and a narrow window.
    void everyTextReads()
    {
        test_support::FakeLearningService service;
        QVERIFY(service.start());
        service.onJson("GET", u"/dict/v1/words/en/says"_s, 200,
                       R"({"word":"says","phonetic":"sez","definitions":[{"pos":"v.","translation":"说"}],)"
                       R"("examples":[{"sentence":"She says hello.","translation":"她说你好。"}]})");
        Fixture f({.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 15000}, service.baseUrl());
        f.provideAppState();
        f.window().resize(1400, 900);
        auto* page = f.openItem(someStates(f, 12));
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        QWidget* window = &f.window();
        presentation.setTranslationVisible(true);
        state.showOriginal(true);
        state.setInput(u"sa"_s);

        QStringList faint;
        const auto look = [&](const QString& where) {
            for (const QString& text : faintTexts(window, window))
                faint << where + u": "_s + text;
        };
        for (const LocalSidebarTab tab : {LocalSidebarTab::subtitles, LocalSidebarTab::words, LocalSidebarTab::statistics,
                                          LocalSidebarTab::assistant}) {
            presentation.setSidebar(true, true, tab);
            look(u"tab %1"_s.arg(int(tab)));
        }
        presentation.lookup(u"says"_s);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel*>(u"local-dictionary-word"_s), kWaitMs);
        look(u"dictionary"_s);
        state.setTimingVisible(true);
        look(u"timing"_s);
        state.setTimingVisible(false);

        f.window().resize(420, 900);
        presentation.setSidebar(true, false, LocalSidebarTab::statistics);
        look(u"narrow"_s);
        auto* input = page->findChild<LocalClassicLearningInput*>(u"local-dictation-input"_s);
        QVERIFY(input);
        input->cycleMode();
        look(u"keyboard"_s);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u"\n"_s)));
    }

    // The repeat delay's drop-down: "10秒" whole beside its clock and a real arrow, closed; every
    // choice whole and the current one legible, open.
    void delayDropDownReads_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1400") << 1400;
        QTest::newRow("700") << 700;
        QTest::newRow("420") << 420;
    }
    void delayDropDownReads()
    {
        QFETCH(int, width);
        Fixture f;
        f.window().resize(width, 900);
        auto* page = f.open({.cues = 3, .repeatDelaySeconds = 10});
        page->presentation().setSidebar(true, false, LocalSidebarTab::statistics);
        auto* delay = page->findChild<QComboBox*>(u"local-repeat-delay"_s);
        QVERIFY(delay && delay->isVisible() && delay->isEnabled());
        QCOMPARE(delay->currentText(), u"10秒"_s);

        const QImage shot = drawn(&f.window());
        const QStyleOptionComboBox option = optionOf(delay);
        const QRect text = delay->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, delay);
        const int needed = delay->iconSize().width() + 4 + QFontMetrics(delay->font()).horizontalAdvance(u"10秒"_s);
        QVERIFY2(text.width() >= needed, qPrintable(u"%1 < %2"_s.arg(text.width()).arg(needed)));
        const QRect arrow = delay->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, delay);
        QVERIFY(arrow.width() >= 8 && arrow.right() < delay->width());
        const double arrowInk = strongestContrast(shot, QRect(delay->mapTo(&f.window(), arrow.topLeft()), arrow.size()));
        QVERIFY2(arrowInk >= 3, qPrintable(QString::number(arrowInk)));

        delay->showPopup();
        QAbstractItemView* list = delay->view();
        QTRY_VERIFY(list->isVisible());
        for (int row = 0; row < delay->count(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            QVERIFY2(list->visualRect(index).width() >= list->sizeHintForIndex(index).width(), qPrintable(delay->itemText(row)));
        }
        // The pointer rests on it, as after the click that opened the list.
        QTest::mouseMove(list->viewport(), list->visualRect(list->currentIndex()).center());
        const QImage open = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The entry's text, right of its clock.
        const QRect entry = list->visualRect(list->currentIndex()).adjusted(delay->iconSize().width() + 12, 0, 0, 0);
        const double current = strongestContrast(open, entry & open.rect());
        QVERIFY2(current >= 4.5, qPrintable(QString::number(current)));
        delay->hidePopup();
    }

    // The masked line is scaled down whole into its band: no letter is cut at either edge, in a
    // wide and a narrow window.
    void maskedLineFitsItsBand_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1400") << 1400;
        QTest::newRow("420") << 420;
    }
    void maskedLineFitsItsBand()
    {
        QFETCH(int, width);
        Fixture f;
        f.window().resize(width, 900);
        LocalMediaItem::Fields fields = f.item({.cues = 2}).fields();
        fields.subtitles.replace(0, LocalSubtitle(fields.subtitles[0].startMs(), fields.subtitles[0].endMs(),
                                            u"The committee postponed the announcement until the representatives had finished"_s));
        auto* page = f.openItem(LocalMediaItem(fields));
        page->presentation().setSidebar(true, false, LocalSidebarTab::statistics);
        auto* reveal = page->findChild<QWidget*>(u"local-word-reveal"_s);
        QVERIFY(reveal && reveal->isVisible());
        const QImage shot = drawn(&f.window());
        const QRect band = seen(reveal);
        const std::optional<QRect> ink = inkBox(shot, band);
        QVERIFY(ink);
        // The text box is 8 in from each side; ink that meets its edges was cut there.
        QVERIFY2(ink->left() > band.left() + 8 && ink->right() < band.right() - 8,
                 qPrintable(u"band %1..%2, ink %3..%4"_s.arg(band.left()).arg(band.right()).arg(ink->left()).arg(ink->right())));
    }

    // The word typed stands whole in its band, in a type no taller than 0.76 of the band, in the
    // middle of it: with the on-screen keyboard in a wide window, in the system input method's
    // band in a middle one, alone in a narrow one.
    void typedWordIsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("mode");
        QTest::newRow("1400, on-screen keyboard") << 1400 << 2;
        QTest::newRow("700, system input method") << 700 << 3;
        QTest::newRow("420, field alone") << 420 << 1;
    }
    void typedWordIsWhole()
    {
        QFETCH(int, width);
        QFETCH(int, mode);
        Fixture f;
        f.window().resize(width, 900);
        auto* page = f.open({.cues = 3});
        LocalLearningPresentation& presentation = page->presentation();
        presentation.setSidebar(true, false, LocalSidebarTab::statistics);
        auto* input = page->findChild<LocalClassicLearningInput*>(u"local-dictation-input"_s);
        QVERIFY(input);
        while (input->inputMode() != mode)
            input->cycleMode();
        // The mode button gives the field the keyboard back, then the learner types.
        QTRY_VERIFY(input->field()->hasFocus());
        QLineEdit* field = input->field();
        const QString text = u"Jigsaw"_s;
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), text);
        QVERIFY(field->font().pixelSize() <= 0.76 * input->bandHeight() + 0.5);

        const QImage shot = drawn(&f.window());
        const QRect band = seen(field);
        // Leave the caret out: it is as tall as the line, not the word.
        const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int caretX = field->mapTo(&f.window(), caret.center()).x();
        std::optional<QRect> ink;
        for (const QRect part : {QRect(QPoint(band.left(), band.top()), QPoint(caretX - 3, band.bottom())),
                                 QRect(QPoint(caretX + 3, band.top()), band.bottomRight())}) {
            if (const std::optional<QRect> some = inkBox(shot, part & band))
                ink = ink ? (*ink | *some) : *some;
        }
        QVERIFY(ink);
        const int whole = inkHeight(text, field->font());
        QVERIFY2(ink->height() >= whole - 1, qPrintable(u"drawn %1 of %2"_s.arg(ink->height()).arg(whole)));
        QVERIFY(ink->top() > band.top() && ink->bottom() < band.bottom());
        // Centred: the word's middle in the band's middle third.
        QVERIFY(std::abs(ink->center().y() - band.center().y()) <= band.height() / 6);
    }

    // The cue's translation stands on its faint green strip.
    void translationStripIsGreen()
    {
        Fixture f;
        f.window().resize(1400, 900);
        auto* page = f.openItem(someStates(f, 3));
        page->presentation().setTranslationVisible(true);
        auto* strip = page->findChild<QLabel*>(u"local-translation"_s);
        QVERIFY(strip && strip->isVisible());
        const QImage shot = drawn(&f.window());
        const QColor under = ground(shot, seen(strip));
        QVERIFY2(under.green() > under.red() + 8 && under.green() > under.blue() + 8, qPrintable(under.name()));
    }

    // A long cue in the side panel's list stops after three lines with "…"; a short one shows
    // whole. In a wide window and in the panel of a narrow one.
    void longCueEndsWithAnEllipsis_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1400") << 1400;
        QTest::newRow("420") << 420;
    }
    void longCueEndsWithAnEllipsis()
    {
        QFETCH(int, width);
        Fixture f;
        f.window().resize(width, 900);
        LocalMediaItem::Fields fields = f.item({.cues = 3}).fields();
        const QString lengthy = u"The committee postponed the announcement until the international representatives had "
                                u"finished reviewing every single one of the documents submitted during the "
                                u"extraordinary session last Thursday afternoon."_s;
        fields.subtitles.replace(1, LocalSubtitle(fields.subtitles[1].startMs(), fields.subtitles[1].endMs(), lengthy));
        auto* page = f.openItem(LocalMediaItem(fields));
        page->presentation().setSidebar(true, true, LocalSidebarTab::subtitles);
        drawn(&f.window());
        auto* list = page->findChild<QListView*>(u"local-subtitle-list"_s);
        QVERIFY(list && list->isVisible());
        // The entries draw their text as their delegate breaks it, 14 px, 10 px in from each side.
        QFont font = list->font();
        font.setPixelSize(14);
        const int room = list->viewport()->width() - 20;
        const QModelIndex longOne = list->model()->index(1, 0);
        QVERIFY(longOne.data().toString().startsWith(u"2. The committee"_s));
        const QStringList lines = localWrappedLines(longOne.data().toString(), font, room, 3);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.last().endsWith(u"…"_s), qPrintable(lines.last()));
        for (const QString& line : lines)
            QVERIFY(QFontMetrics(font).horizontalAdvance(line) <= room);
        // The entry has room for all three.
        QVERIFY(list->visualRect(longOne).height() >= 3 * QFontMetrics(font).lineSpacing());
        const QStringList shortOne = localWrappedLines(list->model()->index(0, 0).data().toString(), font, room, 3);
        QCOMPARE(shortOne.size(), 1);
        QVERIFY(!shortOne.first().contains(u"…"_s));
    }

    // A cue written on two lines shows every word in the list, in order, up to three lines with
    // "…" where it is cut; its entry has room for the lines it shows.
    void twoLineCueKeepsItsWords_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1400") << 1400;
        QTest::newRow("700") << 700;
        QTest::newRow("420") << 420;
    }
    void twoLineCueKeepsItsWords()
    {
        QFETCH(int, width);
        Fixture f;
        f.window().resize(width, 900);
        LocalMediaItem::Fields fields = f.item({.cues = 8}).fields();
        fields.subtitles.replace(6, LocalSubtitle(fields.subtitles[6].startMs(), fields.subtitles[6].endMs(),
                                                  u"We can't stay long today,\nbecause the bus leaves at noon."_s));
        auto* page = f.openItem(LocalMediaItem(fields));
        page->presentation().setSidebar(true, true, LocalSidebarTab::subtitles);
        drawn(&f.window());
        auto* list = page->findChild<QListView*>(u"local-subtitle-list"_s);
        QVERIFY(list && list->isVisible());
        QFont font = list->font();
        font.setPixelSize(14);
        const int room = list->viewport()->width() - 20;
        const QModelIndex entry = list->model()->index(6, 0);
        const QStringList lines = localWrappedLines(entry.data().toString(), font, room, 3);
        QVERIFY(!lines.isEmpty() && lines.size() <= 3);
        QString shown = lines.join(u' ');
        const QString whole = u"7. We can't stay long today, because the bus leaves at noon."_s;
        if (shown.endsWith(u"…"_s))
            shown.chop(1);
        else
            QCOMPARE(shown, whole);
        QVERIFY2(whole.startsWith(shown.trimmed()), qPrintable(lines.join(u" / "_s)));
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(u'\n'), qPrintable(line));
            QVERIFY(QFontMetrics(font).horizontalAdvance(line) <= room);
        }
        QVERIFY(list->visualRect(entry).height() >= int(lines.size()) * QFontMetrics(font).lineSpacing());
    }

    // The dialogs over the dark screen are dark, every text on them legible.
    void dialogsAreDark()
    {
        Fixture f;
        f.window().resize(1400, 900);
        auto* page = f.open({.cues = 3});
        startTask(page, [](LocalMediaLearningPage* p) -> QCoro::Task<void> {
            auto asking = p->askSubtitleOffset(1500);
            co_await std::move(asking);
        }(page));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = page->findChild<QDialog*>(u"local-offset-dialog"_s)) != nullptr && dialog->isVisible());
        const QImage shot = drawn(dialog);
        QVERIFY2(luminance(ground(shot, shot.rect())) < 0.05, qPrintable(ground(shot, shot.rect()).name()));
        const QStringList faint = faintTexts(dialog, dialog);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u"\n"_s)));
        dialog->reject();
    }

    // The cue list's scroll bar stands out from the dark panel (3:1 for a control).
    void cueListScrollBarShows()
    {
        Fixture f;
        f.window().resize(1400, 900);
        auto* page = f.openItem(someStates(f, 40));
        page->presentation().setSidebar(true, true, LocalSidebarTab::subtitles);
        auto* list = page->findChild<QAbstractScrollArea*>(u"local-subtitle-list"_s);
        QVERIFY(list);
        QScrollBar* bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        const QImage shot = drawn(&f.window());
        const double ratio = strongestContrast(shot, seen(bar));
        QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
    }
};

QTEST_MAIN(TestClassicLook)
#include "tst_classic_look.moc"
