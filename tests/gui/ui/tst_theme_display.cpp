// Renders the shared elements in both themes and writes one PNG per theme to
// $VELDMARK_SCREENSHOT_DIR (or a temporary folder) for a look by eye.

#include "support/screenshots.h"
#include "gui/ui/theme.h"
#include "gui/ui/empty_state.h"
#include "gui/ui/page_header.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {

// The kind is kept as a dynamic property, which a style sheet can select on. It is set before the
// frame is first shown, so it is in place when Qt polishes the widget; a change made later would
// need a repolish to be seen.
QFrame* surface(const char* kind, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("surface", QString::fromLatin1(kind));
    return frame;
}

// A null `variant` leaves the property unset, so the button matches no style sheet selector that
// asks for a variant.
QPushButton* button(const QString& text, const char* variant, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    if (variant)
        b->setProperty("variant", QString::fromLatin1(variant));
    return b;
}

QLabel* label(const QString& text, const char* role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setProperty("role", QString::fromLatin1(role));
    return l;
}

// Navigation buttons of a rail or a bottom bar; `selected` is the current destination's icon.
void addDestinations(QWidget* holder, QBoxLayout* layout, const char* kind,
                     const QList<std::pair<QString, QString>>& destinations, const QString& selected)
{
    for (const auto& [icon, text] : destinations) {
        auto* nav = new QToolButton(holder);
        nav->setProperty("nav", QString::fromLatin1(kind));
        nav->setCheckable(true);
        // Selection goes by the icon name, not the text: with `selected` as "school", the button
        // labelled 课程 is checked. A name found in no pair leaves them all unchecked, and nothing
        // here makes the buttons exclude one another.
        nav->setChecked(icon == selected);
        nav->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        nav->setIcon(KorrinTheme::icon(icon, ThemeColor::navIcon, ThemeColor::navIconSelected));
        nav->setIconSize(QSize(24, 24));
        nav->setText(text);
        // Expanding lets a button fill the width of the rail, or share the width of the bottom bar
        // with its neighbours; a tool button would otherwise keep to its size hint.
        nav->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(nav);
    }
}

// Plain pointers that own nothing. The window has no parent, so the caller must delete it, and the
// two controls inside it are gone once it is.
struct Sample {
    QWidget* window = nullptr;
    QPushButton* filled = nullptr;
    QLineEdit* focused = nullptr;
};

// A page as the application builds them: rail, top bar, header, a card with a form, an empty list.
Sample buildSample()
{
    Sample s;
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("sample-window"));
    window->setProperty("surface", QStringLiteral("page"));
    // A plain QWidget has no painting of its own; this asks Qt to draw the style sheet's
    // background for it.
    window->setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QHBoxLayout(window);
    // Without margins or spacing the rail reaches the window's left and bottom edges, where
    // rendersBothThemes() samples its colour.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* rail = surface("navigation-rail", window);
    rail->setFixedWidth(96);
    auto* railLayout = new QVBoxLayout(rail);
    // The 16 pixels kept free at the bottom, with the stretch below the buttons, leave bare rail
    // background for the pixel check near the lower left corner.
    railLayout->setContentsMargins(0, 16, 0, 16);
    addDestinations(rail, railLayout, "rail",
                    {{QStringLiteral("home"), QStringLiteral("首页")},
                     {QStringLiteral("school"), QStringLiteral("课程")},
                     {QStringLiteral("video_library"), QStringLiteral("本地媒体")},
                     {QStringLiteral("book"), QStringLiteral("生词本")}},
                    QStringLiteral("school"));
    railLayout->addStretch();
    outer->addWidget(rail);

    auto* content = new QWidget(window);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch gives the content all the width the fixed rail leaves: 1180 - 96 = 1084 pixels
    // at the size the test uses.
    outer->addWidget(content, 1);

    auto* topBar = surface("top-bar", content);
    auto* barLayout = new QHBoxLayout(topBar);
    barLayout->setContentsMargins(24, 10, 16, 10);
    barLayout->addWidget(label(QStringLiteral("Veldmark 英语学习"), "top-bar-title", topBar));
    barLayout->addStretch();
    for (const QString& icon : {QStringLiteral("construction"), QStringLiteral("settings"), QStringLiteral("account_circle")}) {
        auto* action = new QToolButton(topBar);
        action->setProperty("variant", QStringLiteral("icon"));
        action->setIcon(KorrinTheme::icon(icon));
        action->setIconSize(QSize(22, 22));
        barLayout->addWidget(action);
    }
    column->addWidget(topBar);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(28, 24, 28, 24);
    body->setSpacing(16);
    column->addLayout(body, 1);

    auto* trailing = button(QStringLiteral("下载离线"), "outlined", content);
    trailing->setIcon(KorrinTheme::icon(QStringLiteral("download"), ThemeColor::primary));
    body->addWidget(new PageHeader(QStringLiteral("学习中心"), QStringLiteral("我的课程"),
                                   QStringLiteral("继续上次的进度，或者从新的课程开始。"), trailing, content));

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // The row takes the height left under the header. Its two cards share the width 3 to 2: of
    // 1084 pixels, 56 go to the body's margins and 16 to the gap, so 1012 remain, about 607 and
    // 405 if no minimum size interferes.
    body->addLayout(row, 1);

    auto* card = surface("card", content);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 22, 24, 22);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(label(QStringLiteral("新概念英语 第一册"), "subtitle", card));
    cardLayout->addWidget(label(QStringLiteral("第 12 课 · Whose is this? 共 24 句，已完成 9 句"), "secondary", card));
    auto* progress = new QProgressBar(card);
    // Matches the label above, 9 of 24 sentences, so the bar is filled to 37.5 percent.
    progress->setRange(0, 24);
    progress->setValue(9);
    cardLayout->addWidget(progress);
    // This layout has no parent until addLayout() below hands it to the card's layout, so the
    // chips are given the card as their parent directly.
    auto* chips = new QHBoxLayout;
    for (const QString& text : {QStringLiteral("全部"), QStringLiteral("未完成"), QStringLiteral("需复习")}) {
        auto* chip = button(text, "chip", card);
        chip->setCheckable(true);
        chip->setChecked(text == QStringLiteral("未完成"));
        chips->addWidget(chip);
    }
    chips->addStretch();
    cardLayout->addLayout(chips);
    auto* idle = new QLineEdit(card);
    idle->setPlaceholderText(QStringLiteral("手机号或邮箱"));
    cardLayout->addWidget(idle);
    // Kept in the sample because the focus can't be given here: the test sets it once the window
    // is active.
    s.focused = new QLineEdit(card);
    s.focused->setObjectName(QStringLiteral("focused-field"));
    s.focused->setText(QStringLiteral("Whose shirt is that?"));
    cardLayout->addWidget(s.focused);
    auto* disabled = new QLineEdit(card);
    disabled->setPlaceholderText(QStringLiteral("不可编辑"));
    disabled->setEnabled(false);
    cardLayout->addWidget(disabled);
    auto* error = label(QStringLiteral("答案不正确，再听一遍试试。"), "error", card);
    cardLayout->addWidget(error);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    s.filled = button(QStringLiteral("继续学习"), "filled", card);
    s.filled->setObjectName(QStringLiteral("filled-button"));
    buttons->addWidget(s.filled);
    buttons->addWidget(button(QStringLiteral("复习"), "tonal", card));
    buttons->addWidget(button(QStringLiteral("详情"), "outlined", card));
    buttons->addWidget(button(QStringLiteral("稍后"), "text", card));
    // Takes up the spare width, so the buttons keep their natural size instead of being spread
    // across the card.
    buttons->addStretch();
    cardLayout->addLayout(buttons);
    cardLayout->addStretch();
    row->addWidget(card, 3);

    auto* emptyCard = surface("card", content);
    auto* emptyLayout = new QVBoxLayout(emptyCard);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(new EmptyState(QStringLiteral("inbox"), QStringLiteral("还没有生词"),
                                          QStringLiteral("查词时点击收藏，单词就会出现在这里。"),
                                          new QPushButton(QStringLiteral("去查词")), emptyCard));
    row->addWidget(emptyCard, 2);

    s.window = window;
    return s;
}

// The common controls every page uses, in one panel: lists, tabs, choices, a slider, a
// multi-line field and the bottom navigation bar of narrow windows.
QWidget* buildControls()
{
    // Returned without a parent, so the caller owns it; the tests hold it in a unique_ptr, and
    // deleting it deletes every control inside.
    auto* window = new QWidget;
    window->setProperty("surface", QStringLiteral("page"));
    window->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(16);
    column->addLayout(body, 1);

    auto* listCard = surface("card", window);
    auto* listLayout = new QVBoxLayout(listCard);
    listLayout->setContentsMargins(12, 16, 12, 12);
    listLayout->addWidget(label(QStringLiteral("字幕"), "subtitle", listCard));
    auto* list = new QListWidget(listCard);
    for (const QString& text : {QStringLiteral("00:01  Excuse me!"), QStringLiteral("00:04  Yes?"),
                                QStringLiteral("00:06  Is this your handbag?"), QStringLiteral("00:09  Pardon?"),
                                QStringLiteral("00:11  Is this your handbag?"), QStringLiteral("00:14  Yes, it is."),
                                QStringLiteral("00:16  Thank you very much."), QStringLiteral("00:19  谢谢你。"),
                                QStringLiteral("00:21  Whose is this?"), QStringLiteral("00:24  It's mine.")})
        list->addItem(text);
    // Rows count from zero, so this selects the third line, "00:06  Is this your handbag?". It has
    // to follow the loop, as an empty list has no such row.
    list->setCurrentRow(2);
    listLayout->addWidget(list);
    body->addWidget(listCard, 2);

    auto* formCard = surface("card", window);
    auto* form = new QVBoxLayout(formCard);
    form->setContentsMargins(20, 16, 20, 20);
    form->setSpacing(12);
    auto* tabs = new QTabBar(formCard);
    tabs->addTab(QStringLiteral("字幕"));
    tabs->addTab(QStringLiteral("查词"));
    tabs->addTab(QStringLiteral("统计"));
    // The first tab becomes current by itself when added; choosing the second shows that the
    // selected look follows the index.
    tabs->setCurrentIndex(1);
    form->addWidget(tabs);
    auto* combo = new QComboBox(formCard);
    combo->addItems({QStringLiteral("经典布局（旧版）"), QStringLiteral("卡片布局（新版）")});
    form->addWidget(combo);
    auto* spin = new QSpinBox(formCard);
    // The range comes before the value because setValue() clamps to the range in force. The suffix
    // is display only: the field reads "3 秒" while its value stays 3.
    spin->setRange(1, 10);
    spin->setValue(3);
    spin->setSuffix(QStringLiteral(" 秒"));
    form->addWidget(spin);
    auto* checks = new QHBoxLayout;
    auto* check = new QCheckBox(QStringLiteral("自动跳过空白"), formCard);
    check->setChecked(true);
    checks->addWidget(check);
    auto* radio = new QRadioButton(QStringLiteral("逐句重复"), formCard);
    radio->setChecked(true);
    checks->addWidget(radio);
    checks->addStretch();
    form->addLayout(checks);
    auto* slider = new QSlider(Qt::Horizontal, formCard);
    slider->setRange(0, 100);
    slider->setValue(35);
    form->addWidget(slider);
    auto* busy = new QProgressBar(formCard);
    // A real range with a fixed value gives a still bar at 70 percent. A range of 0 to 0 would
    // turn it into an animated busy indicator, and the picture would depend on the moment it was
    // taken.
    busy->setRange(0, 100);
    busy->setValue(70);
    form->addWidget(busy);
    auto* notes = new QPlainTextEdit(formCard);
    notes->setPlaceholderText(QStringLiteral("写下这句话的笔记"));
    // A text edit grows to take spare height, so without this cap it would dominate the card.
    notes->setMaximumHeight(90);
    form->addWidget(notes);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(button(QStringLiteral("删除"), "danger", formCard));
    actions->addWidget(button(QStringLiteral("保存"), "filled", formCard));
    form->addLayout(actions);
    body->addWidget(formCard, 3);

    auto* bar = surface("bottom-bar", window);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    addDestinations(bar, barLayout, "bar",
                    {{QStringLiteral("home"), QStringLiteral("首页")},
                     {QStringLiteral("school"), QStringLiteral("课程")},
                     {QStringLiteral("replay"), QStringLiteral("复习")},
                     {QStringLiteral("person"), QStringLiteral("我的")}},
                    QStringLiteral("replay"));
    // Added after the body, which has the stretch, so the bar keeps its own height at the bottom
    // edge.
    column->addWidget(bar);
    return window;
}

// The caller must keep `fallback` alive while it uses the path: a QTemporaryDir deletes its folder
// when destroyed, along with a picture saved there.
QString outputDirectory(QTemporaryDir& fallback)
{
    return test_support::screenshotDirectory(fallback.path());
}

} // namespace

// The theme is application-wide state, so each test applies the one it needs before building its
// widgets and doesn't rely on what an earlier test left behind.
class TestThemeDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersBothThemes_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void rendersBothThemes()
    {
        QFETCH(LocalMediaLayout, layout);
        KorrinTheme::apply(layout);
        const AppTheme& theme = KorrinTheme::current();

        Sample sample = buildSample();
        // A failing check returns from the function at once; the owner still deletes the window
        // then.
        std::unique_ptr<QWidget> owner(sample.window);
        sample.window->resize(1180, 720);
        sample.window->show();
        sample.window->activateWindow();
        // Being exposed is not enough here: a widget only gets the keyboard focus while its window
        // is active, and the focus ring is checked below.
        QVERIFY(QTest::qWaitForWindowActive(sample.window));
        sample.focused->setFocus();
        QTRY_VERIFY(sample.focused->hasFocus());

        // Grabbed after the focus has arrived, so the ring is in the picture. The file is saved
        // before the colours are compared, so a mismatch still leaves an image to look at.
        const QImage image = sample.window->grab().toImage();
        QTemporaryDir fallback;
        const QString path = outputDirectory(fallback) + QStringLiteral("/theme-%1.png").arg(localMediaLayoutName(layout));
        QVERIFY(image.save(path));
        qInfo("screenshot: %s", qPrintable(path));

        // The filled button and the focus ring carry the theme's colours.
        const QRect b = sample.filled->geometry().translated(sample.filled->parentWidget()->mapTo(sample.window, QPoint()));
        // geometry() is relative to the parent, hence the shift into window coordinates: a button
        // 24 pixels into a card that starts at 124 has its left edge at 148 and is sampled at 156.
        // Eight pixels in avoids the rounded corner and the centred text. Widget coordinates index
        // the image directly, which holds at a device pixel ratio of 1.
        QCOMPARE(image.pixelColor(b.left() + 8, b.center().y()), theme.buttonBackground);
        const QRect f = sample.focused->geometry().translated(sample.focused->parentWidget()->mapTo(sample.window, QPoint()));
        // The middle of the topmost pixel row lies on the border itself, away from the corners.
        QCOMPARE(image.pixelColor(f.center().x(), f.top()), theme.fieldFocusBorder);
        // At a height of 720 this is row 716, inside the rail's empty bottom margin of rows 704 to
        // 719.
        QCOMPARE(image.pixelColor(4, image.height() - 4), theme.railBackground);
    }

    // Qt Test finds a test's data by its name plus "_data", so sharing the rows takes a function
    // of this name.
    void rendersCommonControls_data() { rendersBothThemes_data(); }
    void rendersCommonControls()
    {
        QFETCH(LocalMediaLayout, layout);
        KorrinTheme::apply(layout);
        std::unique_ptr<QWidget> window(buildControls());
        window->resize(960, 560);
        window->show();
        // No control needs the focus here, so waiting for exposure is enough.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTemporaryDir fallback;
        const QString path = outputDirectory(fallback) + QStringLiteral("/controls-%1.png").arg(localMediaLayoutName(layout));
        QVERIFY(window->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

    void switchingFadesFromTheOldLook()
    {
        // A known starting point, so that the switch below is a real change of theme.
        KorrinTheme::apply(LocalMediaLayout::classic);
        std::unique_ptr<QWidget> window(buildControls());
        window->resize(640, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        KorrinTheme::apply(LocalMediaLayout::cards, KorrinTheme::Transition::fade);
        // The widgets already carry the new look; a picture of the old one covers them briefly.
        QCOMPARE(qApp->styleSheet(), KorrinTheme::light().styleSheet());
        // Looked up before the event loop runs again, so the fade has had no chance to finish.
        auto* cover = window->findChild<QLabel*>(QStringLiteral("theme-transition"));
        QVERIFY(cover);
        QCOMPARE(cover->geometry(), window->rect());
        // The waiting macro runs the event loop, which lets the fade proceed. The cover is
        // searched for afresh on each try, because the pointer above dangles once the label is
        // deleted.
        QTRY_VERIFY(!window->findChild<QLabel*>(QStringLiteral("theme-transition")));
        KorrinTheme::apply(LocalMediaLayout::classic);
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(TestThemeDisplay)
#include "tst_theme_display.moc"
