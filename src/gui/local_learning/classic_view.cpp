/*
 * Builds the classic learning screen: a dark column with the picture, subtitle text, controls and
 * dictation field, beside an icon rail and an optional side panel. The learning state and the
 * presentation settings hold what is shown; clicks and drags write to those two, and render()
 * reads them back and pushes the values into the child widgets. Sizes come from two free
 * functions, one for the panel's width and one for the picture's height. render() ends with
 * arrange(), which places column, panel and rail by hand; the column's resize event then fits the
 * picture again to the height it really got. The top bar belongs to the page, so the view dresses
 * it in attachTopBar() and undoes that in its destructor.
 */
#include "gui/local_learning/classic_view.h"

#include "core/base/task.h"
#include "core/local_learning/local_learning_rules.h"
#include "gui/local_learning/classic_controls.h"
#include "gui/local_learning/learning_display.h"
#include "gui/local_learning/classic_sidebar.h"
#include "gui/local_learning/dictation_input.h"
#include "gui/local_learning/subtitle_band.h"
#include "gui/local_learning/timing_panel.h"
#include "gui/ui/layout_menu.h"
#include "gui/playback/video_output.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// The panel's width for a window width, by the same 600 limit that arrange() uses to choose
// between a floating and a docked panel. The share drops at the limit: a window of 599 gets 360,
// one of 600 gets 260.
int localClassicPanelWidth(int windowWidth)
{
    // Floating over the column, the panel may take three quarters of the window: 400 gives 300,
    // 240 would give 180 and is raised to 200, and from 480 on it stays at 360.
    if (windowWidth < 600)
        return int(std::clamp(windowWidth * 0.75, 200.0, 360.0));
    // Docked, the panel takes its width away from the column: 1000 gives 280, 600 would give 168
    // and is raised to 260.
    return int(std::clamp(windowWidth * 0.28, 260.0, 360.0));
}

// The picture gets the share of the column that the user asked for, unless the rows below it would
// then lack room. With 800 high, ratio 0.5, both texts shown and 150 for controls and strip, the
// reserve is 262; adding 48 for the divider and 96 more leaves 394, so the wanted 400 is cut to
// 394.
int localClassicVideoHeight(int height, int width, bool landscape, bool textShown, bool translationShown, double ratio)
{
    // Must agree with the divider heights set in render() and eventFilter(), or the reserve no
    // longer matches the real layout.
    const int divider = height <= 600 ? 24 : 48;
    int reserve = LocalClassicControls::heightFor(width, landscape) + LocalProgressStrip::heightFor(landscape);
    if (textShown)
        reserve += 64;
    if (translationShown)
        reserve += 48;
    const double wanted = height * ratio;
    // In a very low column the reserve can exceed the height; the inner max turns that negative
    // rest into a picture height of 0.
    return int(std::min(wanted, double(std::max(0, height - (reserve + divider + 96)))));
}

// ---- the video area ----

// The grip of a draggable edge: reports the vertical distance dragged since the press.
class LocalDragGrip : public QWidget {
public:
    // onPress runs before the first onDrag, so the owner can note its start value there. onDrag
    // then gets the whole distance since the press, not the step since the last move, and must add
    // it to that start value.
    LocalDragGrip(std::function<void()> onPress, std::function<void(double)> onDrag, QWidget* parent)
        : QWidget(parent), m_onPress(std::move(onPress)), m_onDrag(std::move(onDrag))
    {
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Global coordinates are needed because the grip itself moves while its edge is dragged;
        // positions relative to the grip would shift along with it.
        m_pressY = event->globalPosition().y();
        m_onPress();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_onDrag(event->globalPosition().y() - m_pressY);
    }

private:
    std::function<void()> m_onPress;
    std::function<void(double)> m_onDrag;
    double m_pressY = 0;
};

// The divider between the video and the text: a rounded bar; dragging it moves the share of the
// column the video wants.
class LocalVideoDivider : public LocalDragGrip {
public:
    // The base is constructed before m_look and m_column are set. That works because the two
    // callbacks only capture this and first run on a mouse event, after construction. A drag of 80
    // down in a column of 800 raises a share of 0.5 to 0.6; the max keeps a column without height
    // from dividing by zero.
    LocalVideoDivider(LocalLearningPresentation& look, QWidget* column, QWidget* parent)
        : LocalDragGrip([this] { m_start = m_look.fields().videoRatio; },
                        [this](double dy) { m_look.setVideoRatio(m_start + dy / std::max(1, m_column->height())); },
                        parent),
          m_look(look), m_column(column)
    {
        setObjectName(QStringLiteral("local-video-divider"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The view fixes the height at 24 or 48, so this picks the thin bar for low columns.
        const bool small = height() <= 24;
        const QSizeF bar = small ? QSizeF(50, 5) : QSizeF(80, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(KorrinTheme::current().dark.iconFaint);
        p.drawRoundedRect(QRectF(QPointF(width() / 2.0 - bar.width() / 2, height() / 2.0 - bar.height() / 2), bar),
                          bar.height() / 2, bar.height() / 2);
    }

private:
    LocalLearningPresentation& m_look;
    QWidget* m_column;
    // The share at the moment of the press, the base for each distance of that drag.
    double m_start = 0.5;
};

// The black box of the picture: a centred 16:9 frame with the player's picture, the mask over
// its lower part and the repeat notice at the top left.
class LocalClassicVideoArea : public QWidget {
public:
    LocalClassicVideoArea(LocalMediaLearningState& state, LocalLearningPresentation& look, LocalVideoViewFactory factory,
                          QWidget* parent)
        : QWidget(parent), m_state(state), m_look(look), m_factory(std::move(factory))
    {
        setObjectName(QStringLiteral("local-video-area"));
        m_mask = new QWidget(this);
        m_mask->setObjectName(QStringLiteral("local-video-mask-panel"));
        m_mask->setAttribute(Qt::WA_StyledBackground);
        // The mask is attached to the frame's bottom, so dragging up must make it taller, hence
        // the minus. In a frame 450 high, a drag of 45 upwards (dy = -45) turns a share of 0.2
        // into 0.3.
        m_grip = new LocalDragGrip([this] { m_start = m_look.fields().maskHeight; },
                                   [this](double dy) { m_look.setMaskHeight(m_start - dy / std::max(1, frame().height())); },
                                   m_mask);
        m_grip->setObjectName(QStringLiteral("local-video-mask"));
        auto* gripBar = new QWidget(m_grip);
        gripBar->setObjectName(QStringLiteral("local-video-mask-bar"));
        // Presses on the small bar pass through to the grip below it, which does the dragging.
        gripBar->setAttribute(Qt::WA_TransparentForMouseEvents);
        gripBar->setAttribute(Qt::WA_StyledBackground);
        gripBar->setFixedSize(40, 3);
        m_gripBar = gripBar;
        m_repeat = plainLabel(QString(), this, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-repeat-waiting"),
                                                .pixelSize = 12});
        // Has to come after the mask, grip and notice are created, since a picture made here calls
        // arrange(), which touches all of them. Without a playback yet, this does nothing and the
        // view calls it again on playbackCreated.
        showPicture();
    }

    // An area of 1000 by 450 is limited by its height: the width is 800, so the frame starts at x
    // = 100. The mask's height and its drag are measured against this frame, not the whole area,
    // so the mask keeps its share of the picture when black borders appear.
    QRect frame() const
    {
        // The largest 16:9 box that fits, centred.
        const double w = std::min<double>(width(), height() * 16.0 / 9.0);
        const double h = w * 9.0 / 16.0;
        return QRectF((width() - w) / 2, (height() - h) / 2, w, h).toRect();
    }

    // Creates the picture at most once; later calls return early. It also stays away for an item
    // without video, a missing factory or a playback that does not exist yet. If the factory
    // returns null, m_picture stays null and a later call tries again.
    void showPicture()
    {
        LocalMediaPlayback* playback = m_state.playback();
        if (m_picture || !playback || !m_factory || !m_state.fields().item.video())
            return;
        m_picture = m_factory(*playback, this);
        if (!m_picture)
            return;
        m_picture->setObjectName(QStringLiteral("local-video-picture"));
        m_picture->show();
        // A new child widget lies on top of its siblings, so without this the picture would cover
        // the mask and the repeat notice.
        m_picture->lower();
        arrange();
    }

    void render()
    {
        const LocalLearningFields& f = m_state.fields();
        const LocalPresentationFields& look = m_look.fields();
        m_mask->setVisible(look.maskVisible);
        m_repeat->setVisible(f.repeating);
        m_repeat->setText(QStringLiteral("停顿 %1 秒后重听本句").arg(f.item.repeatDelaySeconds()));
        // The notice is in no layout, so it has to take the size of its new text itself.
        m_repeat->adjustSize();
        // Geometry is redone here only when the mask's share changed; a changed size of the area
        // goes through resizeEvent().
        if (look.maskHeight != m_maskHeight) {
            m_maskHeight = look.maskHeight;
            arrange();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), KorrinTheme::current().videoBackground); }
    void resizeEvent(QResizeEvent*) override { arrange(); }

private:
    void arrange()
    {
        const QRect box = frame();
        if (m_picture)
            m_picture->setGeometry(box);
        const int maskHeight = int(std::round(box.height() * m_look.fields().maskHeight));
        // QRect::bottom() is the last row inside the box, hence the + 1. For a box from 0 to 449
        // and a mask of 90, the top is 449 + 1 - 90 = 360 and the mask ends exactly at the frame's
        // lower edge.
        m_mask->setGeometry(box.left(), box.bottom() + 1 - maskHeight, box.width(), maskHeight);
        // Relative to the mask, as the grip is its child. It covers the mask's top 20 rows, or
        // fewer when the mask is lower than that.
        m_grip->setGeometry(0, 0, box.width(), std::min(20, std::max(1, maskHeight)));
        m_gripBar->move((box.width() - 40) / 2, (m_grip->height() - 3) / 2);
        m_repeat->move(8, 6);
        m_mask->raise();
        m_repeat->raise();
    }

    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_look;
    LocalVideoViewFactory m_factory;
    QWidget* m_picture = nullptr;
    QWidget* m_mask;
    LocalDragGrip* m_grip;
    QWidget* m_gripBar;
    QLabel* m_repeat;
    double m_start = 0.2;
    // The share last laid out. The start value -1 differs from a share in use, so the first
    // render() arranges the area.
    double m_maskHeight = -1;
};

// ---- the rail ----

// The icon column at the panel's side: one entry per tab and, at the bottom, the panel switch.
class LocalSidebarRail : public QWidget {
public:
    LocalSidebarRail(LocalMediaLearningState& state, LocalLearningPresentation& look, QWidget* parent)
        : QWidget(parent), m_state(state), m_look(look)
    {
        setObjectName(QStringLiteral("local-sidebar-rail"));
        // The position in this list is cast to LocalSidebarTab below and in render(), so its order
        // must follow that enumeration. The second text of each pair is the icon's name; the icons
        // themselves are first set in render().
        const QList<std::pair<QString, QString>> tabs{{QStringLiteral("字幕列表"), QStringLiteral("subtitles")},
                                                      {QStringLiteral("查词"), QStringLiteral("translate")},
                                                      {QStringLiteral("字幕单词"), QStringLiteral("menu_book")},
                                                      {QStringLiteral("统计"), QStringLiteral("bar_chart")},
                                                      {QStringLiteral("AI 对话"), QStringLiteral("chat")}};
        for (int i = 0; i < tabs.size(); ++i) {
            auto* entry = new QToolButton(this);
            entry->setObjectName(QStringLiteral("local-sidebar-%1").arg(i));
            entry->setToolTip(tabs[i].first);
            entry->setProperty("glyph", tabs[i].second);
            entry->setFocusPolicy(Qt::NoFocus);
            entry->setIconSize(QSize(24, 24));
            entry->setGeometry(0, 16 + i * 56, 54, 56);
            const auto tab = LocalSidebarTab(i);
            connect(entry, &QToolButton::clicked, this, [this, tab] {
                const LocalPresentationFields& f = m_look.fields();
                // A tap on the current tab's entry opens or closes the panel; a tap on another
                // entry switches to that tab and opens the panel if it was closed.
                if (f.sidebarTab == tab)
                    m_look.setSidebar(f.sidebarVisible, !f.sidebarOpen, tab);
                else
                    m_look.setSidebar(f.sidebarVisible, true, tab);
                // The keyboard goes back to the answer field, so the user can keep typing after
                // using the rail.
                m_state.focusInput();
            });
            m_entries << entry;
        }
        m_switch = new QToolButton(this);
        m_switch->setObjectName(QStringLiteral("local-sidebar-switch"));
        m_switch->setFocusPolicy(Qt::NoFocus);
        m_switch->setIconSize(QSize(24, 24));
        connect(m_switch, &QToolButton::clicked, this, [this] {
            const LocalPresentationFields& f = m_look.fields();
            m_look.setSidebar(f.sidebarVisible, !f.sidebarOpen, f.sidebarTab);
            m_state.focusInput();
        });
    }

    void render()
    {
        const LocalPresentationFields& f = m_look.fields();
        for (int i = 0; i < m_entries.size(); ++i) {
            QToolButton* entry = m_entries[i];
            const bool open = f.sidebarOpen && f.sidebarTab == LocalSidebarTab(i);
            // Skips entries whose state did not change, which saves a new icon and a new polish on
            // each render. The isValid() test matters on the first render: an unset property reads
            // as false, so closed entries would otherwise be skipped and never get an icon.
            if (entry->property("open").isValid() && entry->property("open").toBool() == open)
                continue;
            entry->setProperty("open", open);
            const AppTheme::Dark& dark = KorrinTheme::current().dark;
            entry->setIcon(localDarkIcon(entry->property("glyph").toString(), open ? dark.icon : dark.iconFaint, 24));
            // The style sheet reads the property once per polish.
            entry->style()->unpolish(entry);
            entry->style()->polish(entry);
        }
        m_switch->setToolTip(f.sidebarOpen ? QStringLiteral("收起面板") : QStringLiteral("展开面板"));
        m_switch->setIcon(localDarkIcon(f.sidebarOpen ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"),
                                        KorrinTheme::current().dark.iconMuted, 24));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), KorrinTheme::current().dark.rail); }
    void resizeEvent(QResizeEvent*) override { m_switch->setGeometry(0, height() - 56, 54, 56); }

private:
    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_look;
    QList<QToolButton*> m_entries;
    QToolButton* m_switch;
};

namespace {

// The dark veil behind the floating panel of a narrow window; a tap closes the panel.
class Scrim : public QWidget {
public:
    // Covers the whole view under the panel and the rail, so taps beside the panel land here
    // instead of on the column's controls.
    Scrim(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("local-sidebar-scrim"));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), KorrinTheme::current().dark.scrim); }
    void mousePressEvent(QMouseEvent*) override { m_onTap(); }

private:
    std::function<void()> m_onTap;
};

} // namespace

// ---- the view ----

LocalLearningClassicView::LocalLearningClassicView(LocalMediaLearningState& state, LocalLearningPresentation& look,
                                                   LocalVideoViewFactory videoView, QWidget* parent)
    : LocalLearningView(parent), m_state(state), m_look(look)
{
    setObjectName(QStringLiteral("local-classic-view"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(KorrinTheme::current().darkStyleSheet());

    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("local-player-column"));
    m_column->setAttribute(Qt::WA_StyledBackground);
    // The column's final height is known only once it is resized, so eventFilter() fits divider
    // and picture at that point.
    m_column->installEventFilter(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_opening = new QProgressBar(m_column);
    m_opening->setObjectName(QStringLiteral("local-opening"));
    // An equal minimum and maximum makes the bar a busy indicator without a percentage.
    m_opening->setRange(0, 0);
    m_opening->setTextVisible(false);
    m_opening->setFixedHeight(2);
    column->addWidget(m_opening);
    m_error = plainLabel(QString(), m_column,
                         {.role = QStringLiteral("error"), .objectName = QStringLiteral("local-error"), .wrap = true, .pixelSize = 12});
    column->addWidget(m_error);
    m_video = new LocalClassicVideoArea(state, look, std::move(videoView), m_column);
    column->addWidget(m_video);
    m_band = new LocalSubtitleBand([this](const QString& word) { m_look.lookup(word); }, m_column);
    column->addWidget(m_band);
    m_divider = new LocalVideoDivider(look, m_column, m_column);
    column->addWidget(m_divider);
    m_controls = new LocalClassicControls(state, look, m_column);
    column->addWidget(m_controls);
    m_strip = new LocalProgressStrip(state, m_column);
    column->addWidget(m_strip);

    // The notice, the timing panel and the dictation field share the stretch of the column.
    // render() shows exactly one of them: the notice without a cue, else the timing panel or the
    // dictation field depending on timingVisible.
    m_noCues = plainLabel(QStringLiteral("暂无字幕，请返回媒体库添加字幕。"), m_column,
                          {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-no-cues"), .wrap = true});
    m_noCues->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noCues, 1);

    m_timingPanel = new LocalLearningTimingPanel(state);
    auto* timing = new QScrollArea(m_column);
    timing->setWidgetResizable(true);
    timing->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the timing panel, which is why that was created without a
    // parent.
    timing->setWidget(m_timingPanel);
    m_timing = timing;
    column->addWidget(m_timing, 1);

    m_dictation = new LocalClassicLearningInput([this](const QString& text) { m_state.setInput(text); },
                                               [this] { m_state.submit(); }, m_column);
    column->addWidget(m_dictation, 1);

    // Closes only the panel; the rail stays shown and the chosen tab is kept for the next opening.
    m_scrim = new Scrim([this] {
        const LocalPresentationFields& f = m_look.fields();
        m_look.setSidebar(f.sidebarVisible, false, f.sidebarTab);
    }, this);
    m_rail = new LocalSidebarRail(state, look, this);

    connect(&m_state, &LocalMediaLearningState::playbackCreated, this, [this] { m_video->showPicture(); });
    // No top bar is attached yet, so renderBar() returns at once during this call; attachTopBar()
    // runs it again.
    render();
}

// The bar can outlive this view when the page changes its layout, so the view's buttons, the
// "look" property and the dark style sheet are taken off it here. Otherwise the next view would
// find them still in place.
LocalLearningClassicView::~LocalLearningClassicView()
{
    delete m_sidebarToggle.data();
    delete m_layoutMenu.data();
    if (m_bar) {
        m_bar->setProperty("look", QVariant());
        m_bar->setStyleSheet(QString());
    }
}

QLineEdit* LocalLearningClassicView::input() const
{
    return m_dictation->field();
}

int LocalLearningClassicView::windowWidth() const
{
    return window() ? window()->width() : width();
}

// Judged by the window rather than by this view, whose own shape also depends on what surrounds
// it. A square window counts as portrait.
bool LocalLearningClassicView::landscape() const
{
    const QWidget* w = window();
    return w ? w->width() > w->height() : width() > height();
}

void LocalLearningClassicView::attachTopBar(PageTopBar* bar)
{
    m_bar = bar;
    // Set before the style sheet, because selectors on a property are evaluated when the sheet is
    // applied, not when the property changes later.
    bar->setProperty("look", QStringLiteral("dark"));
    bar->setStyleSheet(KorrinTheme::current().darkStyleSheet());
    const QColor icon = KorrinTheme::current().dark.icon;
    if (QToolButton* back = bar->backButton())
        back->setIcon(localDarkIcon(QStringLiteral("arrow_back"), icon, 24));
    QToolButton* settings = bar->findChild<QToolButton*>(QStringLiteral("open-settings"));
    if (settings)
        settings->setIcon(localDarkIcon(QStringLiteral("settings"), icon, 20));
    if (auto* tools = bar->findChild<QToolButton*>(QStringLiteral("local-learning-tools")))
        tools->setIcon(localDarkIcon(QStringLiteral("more_vert"), icon, 24));

    // Before the settings button: tools, layout, settings, then the panel switch.
    LocalMediaLayoutMenu* menu = addLayoutMenu(bar, m_state);
    menu->setIcon(localDarkIcon(QStringLiteral("dashboard_customize"), icon, 20));
    m_layoutMenu = menu;

    m_sidebarToggle = new QToolButton(bar);
    m_sidebarToggle->setObjectName(QStringLiteral("local-sidebar-toggle"));
    m_sidebarToggle->setFocusPolicy(Qt::NoFocus);
    m_sidebarToggle->setIconSize(QSize(20, 20));
    connect(m_sidebarToggle, &QToolButton::clicked, this, [this] {
        const LocalPresentationFields& f = m_look.fields();
        m_look.setSidebar(!f.sidebarVisible, f.sidebarOpen, f.sidebarTab);
        m_state.focusInput();
    });
    bar->addTrailing(m_sidebarToggle);
    renderBar();
}

void LocalLearningClassicView::renderBar()
{
    if (!m_bar)
        return;
    const bool wide = landscape();
    m_bar->setFixedHeight(wide ? 28 : 56);
    QFont title = m_bar->titleLabel()->font();
    title.setPixelSize(wide ? 12 : 18);
    m_bar->titleLabel()->setFont(title);
    // The bar's buttons fit its height: a landscape bar is only 28 high.
    const int button = wide ? 28 : 40;
    // Direct children only, so buttons nested inside other widgets of the bar keep their own
    // sizes. The icon sizes set here replace those given when the buttons were made.
    for (QToolButton* b : m_bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->minimumSize() != QSize(button, button) || b->maximumSize() != QSize(button, button))
            b->setFixedSize(button, button);
        b->setIconSize(QSize(wide ? 18 : 22, wide ? 18 : 22));
    }
    if (m_sidebarToggle) {
        const bool shown = m_look.fields().sidebarVisible;
        m_sidebarToggle->setToolTip(shown ? QStringLiteral("隐藏侧栏") : QStringLiteral("显示侧栏"));
        // Filled while the panel's column is shown, outlined otherwise.
        m_sidebarToggle->setIcon(localDarkIcon(shown ? QStringLiteral("view_sidebar") : QStringLiteral("crop_portrait"),
                                               KorrinTheme::current().dark.icon, 20));
    }
}

// Brings every part in line with the state and the presentation. The order matters: m_landscape is
// set first because the controls, the strip and fitVideo() use it, and arrange() comes last
// because renderSidebar() may just have created or dropped the panel it places.
void LocalLearningClassicView::render()
{
    const LocalLearningFields& f = m_state.fields();
    m_landscape = landscape();
    m_opening->setVisible(opening(f));
    // Only one message fits the row: a playback error hides a save error until it is gone.
    const std::optional<QString> error = f.playbackError ? f.playbackError : f.saveError;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());

    const LocalPresentationFields& look = m_look.fields();
    const bool cue = m_state.hasCue();
    m_video->setVisible(look.videoVisible);
    m_video->render();
    m_divider->setVisible(look.videoVisible);
    m_divider->setFixedHeight(m_column->height() <= 600 ? 24 : 48);
    m_band->setVisible(cue && (f.originalVisible || look.translationVisible));
    // hasCue() guards the access by index here and below; without a cue there may be no subtitle
    // to read.
    if (cue) {
        const LocalSubtitle& current = f.item.subtitles().at(f.index);
        m_band->present(current.text(), f.originalVisible, current.translation(), look.translationVisible);
    }
    m_controls->render(m_landscape);
    m_strip->render(m_landscape);

    m_noCues->setVisible(!cue);
    m_timing->setVisible(cue && f.timingVisible);
    if (cue && f.timingVisible)
        m_timingPanel->render();
    m_dictation->setVisible(cue && !f.timingVisible);
    // Filled only while shown. Typing is possible once the state is ready and no completion is
    // running.
    if (cue && !f.timingVisible) {
        const QString masked = localMaskedSentence(f.item.subtitles().at(f.index).text(), f.revealed);
        m_dictation->setInputs({.revealText = masked, .resultText = f.feedback, .enabled = f.ready && !f.completing, .largeText = true},
                               f.input);
    }
    fitVideo();
    renderSidebar();
    m_rail->render();
    renderBar();
    arrange();
}

// The panel exists only while it is open: it is created on the first render that shows it and
// dropped on the first that does not. While it exists, each render hands it the current values.
void LocalLearningClassicView::renderSidebar()
{
    const LocalLearningFields& f = m_state.fields();
    const LocalPresentationFields& look = m_look.fields();
    const bool open = look.sidebarVisible && look.sidebarOpen;
    if (!open) {
        if (m_sidebar) {
            // Closing drops the panel and whatever its dictionary showed.
            m_sidebar->hide();
            // Deletion waits for the event loop, because this render may have been started by a
            // click inside the panel whose handler is still running. Clearing the pointer at once
            // keeps arrange() away from the dying panel.
            m_sidebar->deleteLater();
            m_sidebar = nullptr;
        }
        return;
    }
    if (!m_sidebar) {
        // The callbacks hold the state and the presentation, not the view, so both must live as
        // long as the panel can call them.
        LocalMediaLearningState* s = &m_state;
        LocalLearningPresentation* shown = &m_look;
        LocalClassicSidebarActions actions{
            .select = [s](int i) {
                s->seekSentence(i);
                s->focusInput();
            },
            .retry = [s] { s->retry(); },
            .complete = [s] { startTask(s, s->complete(false)); },
            .editNote = [s] { startTask(s, s->tools().editNote()); },
            .adjustOffset = [s] { startTask(s, s->adjustOffset()); },
            .lookup = [shown](const QString& word) { shown->lookup(word); },
            .ai = [s] { startTask(s, s->tools().learningTool(LocalLearningTool::assistant)); },
        };
        m_sidebar = new LocalClassicSidebar(std::move(actions), this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_sidebar->show();
    }
    // The time is taken anew on each render, so due tests in the panel are as fresh as the last
    // render and do not advance between two of them.
    m_sidebar->setInputs({.item = f.item,
                          .index = f.index,
                          .tab = look.sidebarTab,
                          .nowMs = m_state.now().toMSecsSinceEpoch(),
                          .largeText = true,
                          .enabled = f.ready && !f.completing,
                          .lookupWord = look.lookupWord});
}

void LocalLearningClassicView::fitVideo()
{
    const LocalLearningFields& f = m_state.fields();
    const LocalPresentationFields& look = m_look.fields();
    const bool cue = m_state.hasCue();
    // An empty translation takes no room, so it must not lower the picture even when translations
    // are switched on.
    const bool translation = cue && look.translationVisible && !f.item.subtitles().at(f.index).translation().isEmpty();
    const int height = localClassicVideoHeight(m_column->height(), m_column->width(), m_landscape, cue && f.originalVisible,
                                               translation, look.videoRatio);
    // This also runs on column resizes, so an unchanged height is not set again and causes no
    // further layout. The minimum is compared too, since the height may match by chance before it
    // was ever fixed.
    if (m_video->height() != height || m_video->minimumHeight() != height)
        m_video->setFixedHeight(height);
}

// Places the parts from the right edge inwards: rail, panel, column. Docked in a view and window
// of 1000, the rail starts at 946, the panel of 280 at 666, and the column gets the 666 left of
// it. At 400 the column keeps 346 and the panel of 300 floats over it from x = 46.
void LocalLearningClassicView::arrange()
{
    const LocalPresentationFields& f = m_look.fields();
    const int w = width();
    const int h = height();
    const bool narrow = windowWidth() < 600;
    const int panel = localClassicPanelWidth(windowWidth());
    const bool railShown = f.sidebarVisible;
    const bool panelShown = f.sidebarVisible && f.sidebarOpen;
    constexpr int kRail = 54;
    m_rail->setVisible(railShown);
    if (railShown)
        m_rail->setGeometry(w - kRail, 0, kRail, h);
    if (narrow) {
        // The column ends at the rail, so no control hides under it; the panel floats over it.
        m_column->setGeometry(0, 0, std::max(0, w - (railShown ? kRail : 0)), h);
        m_scrim->setVisible(panelShown);
        if (panelShown)
            m_scrim->setGeometry(0, 0, w, h);
        // The rail's width can be subtracted without a test, since renderSidebar() keeps a panel
        // only while the rail is shown as well.
        if (m_sidebar)
            m_sidebar->setGeometry(w - kRail - panel, 0, panel, h);
    } else {
        m_scrim->hide();
        const int side = (railShown ? kRail : 0) + (panelShown ? panel : 0);
        m_column->setGeometry(0, 0, std::max(0, w - side), h);
        if (m_sidebar)
            m_sidebar->setGeometry(w - kRail - panel, 0, panel, h);
    }
    // From bottom to top: column, veil, panel, rail. The rail comes last so that its entries stay
    // usable while the veil covers the rest.
    m_scrim->raise();
    if (m_sidebar)
        m_sidebar->raise();
    m_rail->raise();
}

void LocalLearningClassicView::resizeEvent(QResizeEvent* event)
{
    LocalLearningView::resizeEvent(event);
    // The window's shape decides the sizes: everything follows it.
    render();
}

bool LocalLearningClassicView::eventFilter(QObject* watched, QEvent* event)
{
    // render() measures the column before arrange() resizes it, so its divider and picture heights
    // can stem from the old size. This corrects both with the new one; the event itself is passed
    // on as usual.
    if (watched == m_column && event->type() == QEvent::Resize) {
        m_divider->setFixedHeight(m_column->height() <= 600 ? 24 : 48);
        fitVideo();
    }
    return LocalLearningView::eventFilter(watched, event);
}
