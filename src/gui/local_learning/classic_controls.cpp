/*
 * Puts the learning state on screen as a bar of buttons, a strip of cue colours and a position
 * slider, and turns presses on them into calls on the state, its player or the presentation. The
 * widgets decide nothing about learning themselves: a press changes the state, and what they show
 * follows at the next render. The bar and the strip are told by the caller whether the window is
 * landscape, and lay themselves out again when that changes. The bar finds its cells by number, so
 * the order of creation, the numbers in render and the ranges in arrange have to agree. The strip
 * keeps the colours it worked out last, because render can run on every key.
 */
#include "gui/local_learning/classic_controls.h"

#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/local_learning/local_learning_rules.h"
#include "core/local_learning/local_media_learning_state.h"
#include "gui/local_learning/learning_display.h"
#include "gui/local_learning/learning_presentation.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/position_slider.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- control bar ----

LocalClassicControls::LocalClassicControls(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                                           QWidget* parent)
    : QWidget(parent), m_state(state), m_presentation(presentation)
{
    // The order of the calls below fixes the cell numbers: 0 to 5 run from previous to auto-skip,
    // 6 is the delay drop-down, and 7 to 12 run from video to timing. A control put in between
    // shifts the later numbers, which render and arrange use.
    setObjectName(QStringLiteral("local-controls"));
    // After each action the focus goes back where typing goes.
    const auto then = [this](std::function<void()> action) {
        // The inner lambda holds its own copy of the action, as it runs on clicks long after this
        // constructor has returned.
        return [this, action] {
            action();
            m_state.focusInput();
        };
    };
    // Capturing s by reference reaches the state object itself, not this local name, so the clicks
    // can still use it later; the state has to outlive the bar.
    LocalMediaLearningState& s = m_state;
    // The index is not checked here: render disables this button at the first cue, and the next
    // button at the last one.
    control(QStringLiteral("local-previous"), then([&s] { s.seekSentence(s.fields().index - 1); }));
    // Play and pause are two buttons, so a press on play while the media is playing must not reach
    // the toggle, which would stop it.
    control(QStringLiteral("local-media-play"), then([&s] {
        if (!s.fields().playing)
            s.togglePlaying();
    }));
    control(QStringLiteral("local-media-pause"), then([&s] { s.pause(); }));
    control(QStringLiteral("local-next-sentence"), then([&s] { s.seekSentence(s.fields().index + 1); }));
    control(QStringLiteral("local-repeat"), then([&s] { s.changeRepeat(!s.fields().loop); }));
    control(QStringLiteral("local-auto-skip"), then([&s] { s.toggleAutoSkip(); }));

    m_delay = new QComboBox(this);
    m_delay->setObjectName(QStringLiteral("local-repeat-delay"));
    m_delay->setFocusPolicy(Qt::NoFocus);
    m_delay->setIconSize(QSize(16, 16));
    // activated comes from the user's choice alone, so the setCurrentIndex in render does not come
    // back here as a change. The row is looked up in m_delays, which render keeps in step with the
    // drop-down's items.
    connect(m_delay, &QComboBox::activated, this, [this](int row) {
        if (row >= 0 && row < m_delays.size())
            m_state.changeRepeatDelay(m_delays.at(row));
    });
    m_cells << m_delay;

    LocalLearningPresentation& p = m_presentation;
    control(QStringLiteral("local-video-toggle"), then([&p] { p.setVideoVisible(!p.fields().videoVisible); }));
    control(QStringLiteral("local-original-toggle"), then([&s] { s.showOriginal(!s.fields().originalVisible); }));
    control(QStringLiteral("local-translation-toggle"), then([&p] { p.setTranslationVisible(!p.fields().translationVisible); }));
    control(QStringLiteral("local-mask-toggle"), then([&p] { p.setMaskVisible(!p.fields().maskVisible); }));
    control(QStringLiteral("local-ignore"), then([&s] { startTask(&s, s.complete(true)); }));
    control(QStringLiteral("local-timing-toggle"), then([&s] { s.setTimingVisible(!s.fields().timingVisible); }));
}

// Makes a button and appends it to m_cells, so the moment of the call decides its number. It has
// no icon, tooltip or enabled state of its own until render passes it to look. Without focus, a
// click does not take the keyboard away from the input.
QToolButton* LocalClassicControls::control(const QString& name, std::function<void()> action)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setMinimumSize(24, 24);
    connect(button, &QToolButton::clicked, this, std::move(action));
    m_cells << button;
    return button;
}

// Brings one button up to date, making its icon anew only when glyph, colour or size differ from
// last time. These are joined into a key kept on the button as a property: pause in #ff336699 at
// 24 gives "pause#ff33669924". The alpha is part of the key, so two colours that differ in nothing
// else still count as different.
void LocalClassicControls::look(QToolButton* button, const QString& tooltip, const QString& glyph, const QColor& color,
                                bool enabled)
{
    // Play and pause are larger than their neighbours: 24 against 18 in landscape, 32 against 24
    // upright.
    const int size = (glyph == QStringLiteral("play_arrow") || glyph == QStringLiteral("pause"))
        ? (m_landscape ? 24 : 32)
        : m_iconSize;
    button->setToolTip(tooltip);
    const QString key = glyph + color.name(QColor::HexArgb) + QString::number(size);
    if (button->property("look").toString() != key) {
        button->setProperty("look", key);
        button->setIcon(localDarkIcon(glyph, color, size));
        button->setIconSize(QSize(size, size));
    }
    button->setEnabled(enabled);
}

// From 500 wide there is one row. Below that the height is two rows and the one-pixel line between
// them: 24 + 1 + 22 = 47 in landscape, 48 + 1 + 44 = 93 upright. The limit of 500 and the first
// row's 24 or 48 appear again in arrange and paintEvent and must change together.
int LocalClassicControls::heightFor(int width, bool landscape)
{
    if (width >= 500)
        return landscape ? 30 : 60;
    return landscape ? 24 + 1 + 22 : 48 + 1 + 44;
}

void LocalClassicControls::render(bool landscape)
{
    const LocalLearningFields& f = m_state.fields();
    const bool landscapeChanged = landscape != m_landscape;
    // Set before the first call of look, which takes the icon sizes from these two members.
    m_landscape = landscape;
    m_iconSize = landscape ? 18 : 24;
    const int cues = int(f.item.subtitles().size());
    // Most buttons act on a cue and need one as well as ready media. Play and pause need just the
    // media; the video and mask buttons are always enabled.
    const bool learning = f.ready && m_state.hasCue();
    // The cast holds for tool buttons only, so number 6, the drop-down, must not be asked for.
    const auto cell = [this](int i) { return static_cast<QToolButton*>(m_cells.at(i)); };
    const AppTheme::Dark& dark = KorrinTheme::current().dark;
    const QColor plain = dark.icon;
    const QColor off = dark.idle;
    look(cell(0), QStringLiteral("上一句"), QStringLiteral("skip_previous"), plain, learning && f.index > 0);
    look(cell(1), QStringLiteral("播放"), QStringLiteral("play_arrow"), dark.success, f.ready);
    look(cell(2), QStringLiteral("暂停"), QStringLiteral("pause"), dark.warning, f.ready);
    // With 10 cues this is off at index 9, and with none at all learning is already false.
    look(cell(3), QStringLiteral("下一句"), QStringLiteral("skip_next"), plain, learning && f.index < cues - 1);
    look(cell(4), f.loop ? QStringLiteral("复读模式：开") : QStringLiteral("复读模式：关"),
         f.loop ? QStringLiteral("repeat_one_on") : QStringLiteral("repeat_one"), f.loop ? dark.success : off, learning);
    const bool skip = f.item.autoSkipGaps();
    // The icon shows the item's setting even while repeat is off, but the button can be pressed
    // only with repeat on.
    look(cell(5), skip ? QStringLiteral("自动跳转：开 (F2)") : QStringLiteral("自动跳转：关 (F2)"), QStringLiteral("skip_next"),
         skip ? dark.amber : dark.iconFaint, learning && f.loop);

    const QList<int> delays = localRepeatDelayChoices(f.item.repeatDelaySeconds());
    const bool delaysChanged = delays != m_delays;
    // Refilled only when the choices differ, so an ordinary render leaves the items alone.
    if (delaysChanged) {
        m_delays = delays;
        m_delay->clear();
        for (int d : delays)
            m_delay->addItem(localDarkIcon(QStringLiteral("schedule"), dark.iconMuted, 16), QString::number(d) + QStringLiteral("秒"));
    }
    // A delay missing from the choices gives -1, which leaves the drop-down with nothing selected.
    m_delay->setCurrentIndex(int(m_delays.indexOf(f.item.repeatDelaySeconds())));
    m_delay->setEnabled(learning);
    m_delay->setToolTip(QStringLiteral("复读停顿"));

    const LocalPresentationFields& shown = m_presentation.fields();
    look(cell(7), shown.videoVisible ? QStringLiteral("隐藏视频画面 (F4)") : QStringLiteral("显示视频画面 (F4)"),
         shown.videoVisible ? QStringLiteral("videocam") : QStringLiteral("videocam_off"), shown.videoVisible ? dark.accent : off,
         true);
    look(cell(8), f.originalVisible ? QStringLiteral("隐藏原文字幕 (Tab)") : QStringLiteral("显示原文字幕 (Tab)"),
         f.originalVisible ? QStringLiteral("subtitles") : QStringLiteral("subtitles_off"), f.originalVisible ? dark.accent : off,
         learning);
    look(cell(9), shown.translationVisible ? QStringLiteral("隐藏翻译字幕 (`)") : QStringLiteral("显示翻译字幕 (`)"),
         QStringLiteral("translate"), shown.translationVisible ? dark.accent : off, learning);
    look(cell(10), shown.maskVisible ? QStringLiteral("隐藏遮罩面板") : QStringLiteral("显示遮罩面板"),
         QStringLiteral("visibility_off"), shown.maskVisible ? dark.warning : off, true);
    // Disabled while a completion is under way, so a second click cannot start another.
    look(cell(11), QStringLiteral("忽略当前句"), QStringLiteral("visibility_off"), plain, learning && !f.completing);
    look(cell(12), f.timingVisible ? QStringLiteral("隐藏字幕微调") : QStringLiteral("字幕时间微调"), QStringLiteral("tune"),
         f.timingVisible ? dark.amber : off, learning);
    // Other choices can want another width for the drop-down.
    if (landscapeChanged || delaysChanged)
        arrange();
}

void LocalClassicControls::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Fixes the bar's height for its present width and places the cells by hand, with no Qt layout. It
// runs on resizes, and from render when the orientation or the delay choices change.
void LocalClassicControls::arrange()
{
    const int w = width();
    const int wanted = heightFor(w, m_landscape);
    // Setting the height can cause another resize, which leads back here; the test ends that, as
    // the second pass finds the height already right.
    if (minimumHeight() != wanted || maximumHeight() != wanted)
        setFixedHeight(wanted);
    const auto place = [this](int from, int to, double top, double rowHeight) {
        // The cells share the row evenly, but the delay's drop-down keeps the width its longest
        // choice needs: "10秒" is not cut short in a narrow bar.
        const int count = to - from;
        // Cells from up to, but not including, to share one row. In a bar 360 wide the second row
        // has 7 cells of about 51; if the drop-down needs 66, it gets 70 with its margins and the
        // other six get (360 - 70) / 6, about 48 each.
        double cellWidth = double(width()) / count;
        double delayWidth = cellWidth;
        const int delayCell = int(m_cells.indexOf(m_delay));
        // In two rows the first one ends before the drop-down, so its cells stay equal.
        if (from <= delayCell && delayCell < to && count > 1) {
            delayWidth = std::max(cellWidth, double(this->delayWidth() + 4));
            cellWidth = std::max(0.0, (width() - delayWidth) / (count - 1));
        }
        double left = 0;
        for (int i = from; i < to; ++i) {
            QWidget* cell = m_cells.at(i);
            const double cellSpan = cell == m_delay ? delayWidth : cellWidth;
            const QRectF box(left, top, cellSpan, rowHeight);
            // The left edge adds up as a double and is rounded only for the geometry, so rounding
            // errors do not pile up along the row.
            left += cellSpan;
            if (cell == m_delay) {
                // The drop-down is at most 24 high, in the middle of its row: in a row of 60 it
                // starts at 18. The 2 pixels left free on both sides are the 4 added to its width
                // above.
                const int h = std::min(int(rowHeight), 24);
                cell->setGeometry(QRectF(box.left() + 2, box.center().y() - h / 2.0, box.width() - 4, h).toRect());
            } else {
                cell->setGeometry(box.toRect());
            }
        }
    };
    if (w >= 500) {
        place(0, 13, 0, wanted);
    } else {
        const int first = m_landscape ? 24 : 48;
        place(0, 6, 0, first);
        // Starts one pixel below the first row, leaving room for the line paintEvent draws:
        // upright at 49, with 93 - 48 - 1 = 44 of height.
        place(6, 13, first + 1, wanted - first - 1);
    }
    update();
}

// Measures the widest item, adds the icon and a gap of 4, and has the style add its frame and
// arrow. With a longest text of 30 the contents are 16 + 4 + 30 = 50 wide before the style's
// share.
int LocalClassicControls::delayWidth() const
{
    // As the drop-down measures itself, but for its present choices and style.
    m_delay->ensurePolished();
    // Polishing first lets a style sheet's font take effect before the texts are measured.
    QStyleOptionComboBox option;
    option.initFrom(m_delay);
    option.frame = m_delay->hasFrame();
    option.iconSize = m_delay->iconSize();
    const QFontMetrics metrics = m_delay->fontMetrics();
    int text = 0;
    for (int i = 0; i < m_delay->count(); ++i)
        text = std::max(text, metrics.horizontalAdvance(m_delay->itemText(i)));
    const QSize contents(option.iconSize.width() + 4 + text, std::max(metrics.height(), option.iconSize.height()));
    return m_delay->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, m_delay).width();
}

void LocalClassicControls::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const AppTheme::Dark& dark = KorrinTheme::current().dark;
    p.fillRect(rect(), dark.controlBar);
    if (width() < 500) {
        const int first = m_landscape ? 24 : 48;
        p.fillRect(QRect(0, first, width(), 1), dark.line);
    }
}

// ---- progress strip ----

class LocalProgressStrip::Bar : public QWidget {
public:
    // The state serves the presses alone; the colours and the current cue to paint come in through
    // present.
    Bar(LocalMediaLearningState& state, QWidget* parent) : QWidget(parent), m_state(state)
    {
        setObjectName(QStringLiteral("local-learning-progress"));
    }

    // Takes over what the strip worked out and repaints only if something differs. The caller says
    // whether the colours changed, which spares comparing the lists here.
    void present(const QList<QColor>& colors, bool colorsChanged, int current, bool landscape)
    {
        setFixedHeight(landscape ? 10 : 20);
        if (!colorsChanged && current == m_current && landscape == m_landscape)
            return;
        m_colors = colors;
        m_current = current;
        m_landscape = landscape;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = int(m_colors.size());
        const AppTheme::Dark& dark = KorrinTheme::current().dark;
        if (n == 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(dark.line);
            p.drawRoundedRect(QRectF(rect()), 2, 2);
            return;
        }
        const double w = width();
        const double h = height();
        const double gap = 2;
        // n segments have n - 1 gaps between them. In 400 pixels, 100 cues get (400 - 198) / 100 =
        // 2.02 each and are drawn one by one; 200 cues would get 0.01, so the bar is painted by
        // columns instead.
        const double segment = (w - gap * (n - 1)) / n;
        p.setPen(Qt::NoPen);
        // Remembered in the loop and outlined after it, so that no later segment paints over the
        // mark.
        QRectF current;
        if (segment >= 1) {
            for (int i = 0; i < n; ++i) {
                const QRectF box(i * (segment + gap), 0, segment, h);
                p.setBrush(m_colors.at(i));
                p.drawRoundedRect(box, 2, 2);
                if (i == m_current)
                    current = box;
            }
        } else {
            // More cues than pixels: each column of the bar shows the cue under it.
            p.setRenderHint(QPainter::Antialiasing, false);
            for (int x = 0; x < int(w); ++x) {
                // Column 100 of 400 with 1000 cues shows cue 250. Some cues then have no column of
                // their own; the minimum keeps rounding from reaching past the last one.
                const int i = std::min(n - 1, int(double(x) / w * n));
                p.fillRect(QRectF(x, 0, 1, h), m_colors.at(i));
            }
            p.setRenderHint(QPainter::Antialiasing);
            // The mark is 4 wide around the cue's place, as the cue itself would be too thin: cue
            // 250 of 1000 in 400 pixels lies at 100 and is marked from 98 to 102.
            const double x = double(m_current) / n * w;
            current = QRectF(std::max(0.0, x - 2), 0, 4, h);
        }
        if (m_current >= 0 && m_current < n) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(dark.accent, 2));
            // A pen 2 wide is centred on its path, so the path is drawn in by 1 to keep the
            // outline inside the segment.
            p.drawRoundedRect(current.adjusted(1, 1, -1, -1), 2, 2);
            const double dot = m_landscape ? 4 : 6;
            p.setPen(Qt::NoPen);
            p.setBrush(dark.icon);
            // dot is the diameter, while drawEllipse wants the two radii.
            p.drawEllipse(current.center(), dot / 2, dot / 2);
        }
    }

    // Finds the cue by the share of the width, whichever way the bar was painted, so a press in a
    // gap also finds one: at 130 of 400 with 10 cues, 3.25 gives cue 3. The clamp holds presses at
    // or past the ends to the first or last cue, and needs the test for n == 0 before it.
    void mousePressEvent(QMouseEvent* event) override
    {
        const int n = int(m_state.fields().item.subtitles().size());
        if (!m_state.fields().ready || n == 0 || width() <= 0)
            return;
        const int i = std::clamp(int(std::floor(event->position().x() / width() * n)), 0, n - 1);
        m_state.seekSentence(i);
        m_state.focusInput();
    }

private:
    LocalMediaLearningState& m_state;
    QList<QColor> m_colors;
    int m_current = -1;
    bool m_landscape = true;
};

LocalProgressStrip::LocalProgressStrip(LocalMediaLearningState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("local-current-sentence"));
    m_grid = new QGridLayout(this);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(4);
    m_percent = plainLabel(QString(), this, {.objectName = QStringLiteral("local-progress-percent")});
    m_count = plainLabel(QString(), this, {.objectName = QStringLiteral("local-progress-count")});
    m_bar = new Bar(state, this);

    m_legend = new QWidget(this);
    auto* legend = new QHBoxLayout(m_legend);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(6);
    legend->addStretch();
    const AppTheme::CueStates& cue = KorrinTheme::current().cue;
    const QList<std::pair<QColor, QString>> entries{{cue.fresh, QStringLiteral("未学习")}, {cue.wrong, QStringLiteral("待学习")},
                                                    {cue.due, QStringLiteral("需复习")}, {cue.mastered, QStringLiteral("已掌握")},
                                                    {cue.ignored, QStringLiteral("已忽略")}};
    // The theme's colours are read once, here; render does not touch the legend again.
    for (const auto& [color, text] : entries) {
        auto* square = new QWidget(m_legend);
        square->setFixedSize(7, 7);
        square->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
        legend->addWidget(square);
        auto* label = plainLabel(text, m_legend, {.role = QStringLiteral("legend"), .pixelSize = 10});
        legend->addWidget(label);
        legend->addSpacing(6);
    }
    legend->addStretch();
    // Matches the initial m_landscape, since render arranges only when the orientation differs
    // from it.
    arrange(true);
}

// Moves the same four widgets to other cells of the grid. They are taken out first, or they would
// keep their old cells too; for one that is not in the grid, such as the legend in landscape,
// removing does nothing.
void LocalProgressStrip::arrange(bool landscape)
{
    m_landscape = landscape;
    for (QWidget* w : {static_cast<QWidget*>(m_percent), static_cast<QWidget*>(m_count), static_cast<QWidget*>(m_bar), m_legend})
        m_grid->removeWidget(w);
    m_grid->setContentsMargins(landscape ? 8 : 16, landscape ? 2 : 8, landscape ? 8 : 16, landscape ? 2 : 8);
    QFont small = m_percent->font();
    small.setPixelSize(landscape ? 10 : 12);
    m_percent->setFont(small);
    m_count->setFont(small);
    if (landscape) {
        m_grid->addWidget(m_percent, 0, 0);
        m_grid->addWidget(m_bar, 0, 1);
        m_grid->addWidget(m_count, 0, 2);
        // This stretch stays set when the strip turns upright, where the free middle column then
        // pushes the count to the right edge.
        m_grid->setColumnStretch(1, 1);
    } else {
        // Upright: the texts above the bar at both ends, the legend below it.
        m_grid->addWidget(m_percent, 0, 0, Qt::AlignLeft);
        m_grid->addWidget(m_count, 0, 2, Qt::AlignRight);
        m_grid->addWidget(m_bar, 1, 0, 1, 3);
        m_grid->addWidget(m_legend, 2, 0, 1, 3);
    }
    // In landscape the legend has no cell in the grid, so it must be hidden or it would lie over
    // the others.
    m_legend->setVisible(!landscape);
    setFixedHeight(heightFor(landscape));
}

// Works in two steps: the colours and the count done are renewed when the record or the second
// changed, and the texts and the bar also when the index or the orientation did. If none of these
// changed, it returns at once.
void LocalProgressStrip::render(bool landscape)
{
    const LocalLearningFields& f = m_state.fields();
    const LocalMediaItem& item = f.item;
    const int n = int(item.subtitles().size());
    const qint64 now = m_state.now().toMSecsSinceEpoch();
    // Typing re-renders the screen on every key: the cue states are worked out again only when
    // the record or the second changed (comparing is much cheaper than working them out).
    const qint64 second = now / 1000;
    const bool statesChanged = !m_rendered || second != m_second || !localSameForDisplay(item, m_item);
    if (!statesChanged && landscape == m_landscape && f.index == m_index)
        return;
    m_rendered = true;
    m_index = f.index;
    if (statesChanged) {
        m_second = second;
        // Kept for the comparison at the next render.
        m_item = item;
        m_colors.clear();
        m_colors.reserve(n);
        for (int i = 0; i < n; ++i)
            m_colors << localSentenceColor(item, i, now);
        m_done = localCueCounts(item, now).done;
    }
    // For 3 of 8 cues, 300 and 8 are passed on for 37.5. Without cues there is nothing to divide
    // by, so the text is fixed.
    const QString percent = n == 0 ? QStringLiteral("0.0") : text::oneDecimal(qint64(m_done) * 100, n);
    // arrange also stores the new orientation, which the early return above compares with next
    // time.
    if (landscape != m_landscape)
        arrange(landscape);
    m_percent->setText(landscape ? QStringLiteral("学习") + percent + QLatin1Char('%')
                                 : QStringLiteral("学习进度 ") + percent + QLatin1Char('%'));
    const QString count = QString::number(m_done) + QLatin1Char('/') + QString::number(n);
    m_count->setText(landscape ? count : QStringLiteral("已完成: ") + count);
    // An index of -1 tells the bar to mark no cue when there are none.
    m_bar->present(m_colors, statesChanged, n ? f.index : -1, landscape);
    setAccessibleName(QStringLiteral("第 %1 / %2 句").arg(f.index + 1).arg(n));
}

// ---- timeline ----

LocalTimeline::LocalTimeline(LocalMediaLearningState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("local-timeline"));
    // A plain QWidget subclass paints a style sheet's background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    m_position = plainLabel(QString(), this, {.objectName = QStringLiteral("local-timeline-position"), .pixelSize = 11});
    m_slider = new PositionSlider(this);
    m_slider->setObjectName(QStringLiteral("local-media-position"));
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_duration = plainLabel(QString(), this, {.objectName = QStringLiteral("local-timeline-duration"), .pixelSize = 11});
    row->addWidget(m_position);
    row->addWidget(m_slider, 1);
    row->addWidget(m_duration);
    // A drag runs as begin, any number of positions, then end. The value is sent right at the
    // press, so the place pressed counts even if the pointer never moves.
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        m_state.player().beginPositionDrag();
        m_state.player().dragPosition(m_slider->value());
    });
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { m_state.player().dragPosition(value); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_state.player().endPositionDrag(); });
}

void LocalTimeline::render()
{
    const LocalLearningFields& f = m_state.fields();
    // While a drag is on, its position is shown instead of the player's. It is an optional, so a
    // drag to 0 still counts as one; 1499.6 is shown as 1500, and the clamp keeps the result
    // within the length.
    const qint64 shown = std::clamp<qint64>(f.dragMs ? qint64(std::llround(*f.dragMs)) : f.positionMs, 0, f.durationMs);
    m_slider->setEnabled(f.ready);
    // At least 1, so the slider keeps a real range while the length is 0.
    m_slider->setMaximum(int(std::max<qint64>(1, f.durationMs)));
    // Not while the learner holds the handle: setting the value would pull it from under the
    // pointer, and Qt would report that as a move of the drag.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(shown));
    m_position->setText(localLearningTime(shown));
    m_duration->setText(localLearningTime(f.durationMs));
}
