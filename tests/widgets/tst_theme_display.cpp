// Renders the shared elements in both themes and writes one PNG per theme to
// $VELDMARK_SCREENSHOT_DIR (or a temporary folder) for a look by eye.

#include "theme.h"
#include "widgets/empty_state.h"
#include "widgets/page_header.h"

#include <QtTest>

namespace {

// The property is set before the widget is first shown, so style rules that select on it match
// from the start; Qt does not re-evaluate them by itself when a property changes later.
QFrame* surface(const char* kind, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("surface", QString::fromLatin1(kind));
    return frame;
}

// A null `variant` leaves the property unset, which gives a button that no variant rule matches.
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

// What the test needs back from the page. `window` has no parent, so the caller must delete it;
// the other two pointers belong to its widget tree and dangle once it is gone.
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
    // Makes the window paint its background from the style sheet.
    window->setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QHBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* rail = surface("navigation-rail", window);
    // The rail fills the window's left edge for 96 pixels, and its 16 pixel bottom margin stays
    // empty. The test's last colour check reads a pixel there, so a button or another surface in
    // that corner would break it.
    rail->setFixedWidth(96);
    auto* railLayout = new QVBoxLayout(rail);
    railLayout->setContentsMargins(0, 16, 0, 16);
    const QList<std::pair<QString, QString>> destinations{{QStringLiteral("home"), QStringLiteral("首页")},
                                                          {QStringLiteral("school"), QStringLiteral("课程")},
                                                          {QStringLiteral("video_library"), QStringLiteral("本地媒体")},
                                                          {QStringLiteral("book"), QStringLiteral("生词本")}};
    for (const auto& [icon, text] : destinations) {
        auto* nav = new QToolButton(rail);
        nav->setProperty("nav", QStringLiteral("rail"));
        nav->setCheckable(true);
        // One checked entry among four puts the selected and the normal look side by side in the
        // picture.
        nav->setChecked(icon == QStringLiteral("school"));
        nav->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        nav->setIcon(KorrinTheme::icon(icon, ThemeColor::navIcon, ThemeColor::navIconSelected));
        nav->setIconSize(QSize(24, 24));
        nav->setText(text);
        nav->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        railLayout->addWidget(nav);
    }
    // Takes up the spare height, so the buttons stay at the top and the rail's lower end shows its
    // bare background.
    railLayout->addStretch();
    outer->addWidget(rail);

    auto* content = new QWidget(window);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only the content stretches: in a window 1180 wide it gets 1180 - 96 = 1084 pixels.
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
    body->addLayout(row, 1);

    auto* card = surface("card", content);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 22, 24, 22);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(label(QStringLiteral("新概念英语 第一册"), "subtitle", card));
    cardLayout->addWidget(label(QStringLiteral("第 12 课 · Whose is this? 共 24 句，已完成 9 句"), "secondary", card));
    auto* progress = new QProgressBar(card);
    progress->setRange(0, 24);
    // Agrees with the text above it: 9 of 24 sentences, so the bar is three eighths full.
    progress->setValue(9);
    cardLayout->addWidget(progress);
    auto* chips = new QHBoxLayout;
    for (const QString& text : {QStringLiteral("全部"), QStringLiteral("未完成"), QStringLiteral("需复习")}) {
        auto* chip = button(text, "chip", card);
        chip->setCheckable(true);
        // The chips share no button group, so this alone decides that just the middle one starts
        // checked.
        chip->setChecked(text == QStringLiteral("未完成"));
        chips->addWidget(chip);
    }
    chips->addStretch();
    cardLayout->addLayout(chips);
    // The three fields show one state each: idle with a placeholder, focused with text, and
    // disabled.
    auto* idle = new QLineEdit(card);
    idle->setPlaceholderText(QStringLiteral("手机号或邮箱"));
    cardLayout->addWidget(idle);
    // Handed back in the sample because focus can only be given once the window is shown and
    // active.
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
    buttons->addStretch();
    cardLayout->addLayout(buttons);
    cardLayout->addStretch();
    // The two cards share the row 3 to 2. Of the 1084 pixels, 56 go to the body's margins and 16
    // to the spacing, so 1012 are left: about 607 and 405, as far as the cards' minimum sizes
    // allow.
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

// Picks the folder for the pictures. With the variable unset or empty it is the caller's temporary
// one, so `fallback` must live until the file is written, and the picture disappears along with
// it.
QString outputDirectory(QTemporaryDir& fallback)
{
    const QString dir = qEnvironmentVariable("VELDMARK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return fallback.path();
    // Creates missing parent folders too. A failure is not reported here but shows up when the
    // image is saved.
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// Runs once per layout: applies the theme, builds and shows the page, saves a picture of it, then
// compares three of its pixels with the theme's colours.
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
        // Must come before the page is built, since buildSample() asks the theme for its icons
        // while it creates the widgets.
        KorrinTheme::apply(layout);
        const AppTheme& theme = KorrinTheme::current();

        Sample sample = buildSample();
        // A failing QVERIFY or QCOMPARE returns from the function at once; the owner deletes the
        // window on those paths as well.
        std::unique_ptr<QWidget> owner(sample.window);
        sample.window->resize(1180, 720);
        sample.window->show();
        sample.window->activateWindow();
        // A widget has keyboard focus only while its window is active, so this wait has to precede
        // the focus request and the check on it.
        QVERIFY(QTest::qWaitForWindowActive(sample.window));
        sample.focused->setFocus();
        QTRY_VERIFY(sample.focused->hasFocus());

        // Taken after the focus has arrived, or the field would be drawn without its focus border.
        const QImage image = sample.window->grab().toImage();
        QTemporaryDir fallback;
        // The layout's name is part of the file name, so the second row does not overwrite the
        // first one's picture.
        const QString path = outputDirectory(fallback) + QStringLiteral("/theme-%1.png").arg(localMediaLayoutName(layout));
        QVERIFY(image.save(path));
        qInfo("screenshot: %s", qPrintable(path));

        // The filled button and the focus ring carry the theme's colours.
        const QRect b = sample.filled->geometry().translated(sample.filled->parentWidget()->mapTo(sample.window, QPoint()));
        // geometry() is relative to the parent, hence the shift into window coordinates. The point
        // lies 8 pixels in from the left edge at mid-height, away from the outline and the
        // corners, where blended pixels would fail an exact comparison.
        QCOMPARE(image.pixelColor(b.left() + 8, b.center().y()), theme.buttonBackground);
        const QRect f = sample.focused->geometry().translated(sample.focused->parentWidget()->mapTo(sample.window, QPoint()));
        // The middle of the topmost pixel row lies on the border itself, well away from the
        // corners.
        QCOMPARE(image.pixelColor(f.center().x(), f.top()), theme.fieldFocusBorder);
        // For a picture 720 high this is the point (4, 716), inside the rail's empty bottom
        // margin.
        QCOMPARE(image.pixelColor(4, image.height() - 4), theme.railBackground);
    }
};

// Widgets need a QApplication, which this macro creates when they are in use.
QTEST_MAIN(TestThemeDisplay)
#include "tst_theme_display.moc"
