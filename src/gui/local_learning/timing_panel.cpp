/*
 * Builds the controls for correcting the current cue and passes each press on to the shared
 * learning state, without keeping a copy of the cue. render() goes the other way and reads the
 * state's fields into the times, the timeline, the speed box and the enabled flags. The
 * constructor renders once; after that the owner has to call render() when the state changes,
 * since the panel connects to no change signal of the state.
 */
#include "gui/local_learning/timing_panel.h"

#include "core/base/task.h"
#include "core/local_learning/local_media_learning_state.h"
#include "gui/local_learning/classic_controls.h"
#include "gui/local_learning/learning_display.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

LocalLearningTimingPanel::LocalLearningTimingPanel(LocalMediaLearningState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("local-timing-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);

    m_times = plainLabel(QString(), this, {.objectName = QStringLiteral("local-timing-times")});
    m_times->setAlignment(Qt::AlignCenter);
    column->addWidget(m_times);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    // The first pass builds the pair of buttons for the cue's start, the second the pair for its
    // end. adjustCue() gets the shift in milliseconds and the flag for which end moves: "earlier"
    // in the second pass calls adjustCue(-100, false). The object names follow the same pattern,
    // here "local-end-earlier".
    for (const bool start : {true, false}) {
        const QString label = start ? QStringLiteral("开始时间") : QStringLiteral("结束时间");
        const QString name = start ? QStringLiteral("local-start-") : QStringLiteral("local-end-");
        auto* group = new QVBoxLayout;
        group->setSpacing(2);
        auto* caption = plainLabel(label, this, {.role = QStringLiteral("secondary")});
        caption->setAlignment(Qt::AlignCenter);
        group->addWidget(caption);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(control(QStringLiteral("remove"), label + QStringLiteral("提前") + QStringLiteral(" 0.1 秒"),
                                   name + QStringLiteral("earlier"), [this, start] { m_state.adjustCue(-100, start); }));
        buttons->addWidget(control(QStringLiteral("add"), label + QStringLiteral("延后") + QStringLiteral(" 0.1 秒"),
                                   name + QStringLiteral("later"), [this, start] { m_state.adjustCue(100, start); }));
        group->addLayout(buttons);
        row->addLayout(group);
    }
    m_merge = control(QStringLiteral("call_merge"), QStringLiteral("合并下一条"), QStringLiteral("local-subtitle-merge"),
                      [this] { m_state.editCue(LocalSubtitleEdit::merge); });
    row->addWidget(m_merge);
    row->addWidget(control(QStringLiteral("call_split"), QStringLiteral("拆分字幕"), QStringLiteral("local-subtitle-split"),
                           [this] { m_state.editCue(LocalSubtitleEdit::split); }));
    m_delete = control(QStringLiteral("delete"), QStringLiteral("删除字幕"), QStringLiteral("local-subtitle-delete"),
                       [this] { m_state.editCue(LocalSubtitleEdit::remove); });
    row->addWidget(m_delete);
    // control() returns the focus to the input as soon as startTask() returns, which need not be
    // the end of the save.
    row->addWidget(control(QStringLiteral("save"), QStringLiteral("保存调整后的字幕"), QStringLiteral("local-subtitle-save"),
                           [this] { startTask(&m_state, m_state.saveSubtitles()); }));
    row->addStretch();
    column->addLayout(row);

    // Built by hand rather than through control(), so a click here doesn't call focusInput()
    // afterwards.
    auto* offset = new QPushButton(QStringLiteral("整体字幕偏移"), this);
    offset->setObjectName(QStringLiteral("local-subtitle-offset"));
    offset->setProperty("variant", QStringLiteral("text"));
    offset->setFocusPolicy(Qt::NoFocus);
    connect(offset, &QPushButton::clicked, this, [this] { startTask(&m_state, m_state.adjustOffset()); });
    column->addWidget(offset, 0, Qt::AlignHCenter);

    // Scrubbing while the cue's times are corrected, in either layout.
    m_timeline = new LocalTimeline(m_state, this);
    column->addWidget(m_timeline);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("local-media-speed"));
    m_speed->setFocusPolicy(Qt::NoFocus);
    // activated fires for the user's choice only, not when code changes the box, so refreshing the
    // speeds in render() can't come back as a speed change. The chosen row is looked up in
    // m_speeds, so the box and that list have to keep the same order.
    connect(m_speed, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_speeds.size()) {
            m_state.changeSpeed(m_speeds.at(i));
            m_state.focusInput();
        }
    });
    bottom->addWidget(m_speed);
    bottom->addStretch();
    column->addLayout(bottom);
    render();
}

// Makes an icon button that runs its action and then hands the focus back to the state's input.
// Refusing focus itself keeps a click from taking the keyboard away from the input in the first
// place. The button is a child of the panel, and the connection holds its own copy of the action.
QToolButton* LocalLearningTimingPanel::control(const QString& glyph, const QString& tooltip, const QString& objectName,
                                               std::function<void()> action)
{
    QToolButton* button = PageTopBar::iconButton(glyph, tooltip, objectName, KorrinTheme::current().library.amber, this);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] {
        action();
        m_state.focusInput();
    });
    return button;
}

void LocalLearningTimingPanel::render()
{
    const LocalLearningFields& f = m_state.fields();
    // Without a cue there is no valid index to read, so the widgets keep what they last showed.
    if (!m_state.hasCue())
        return;
    const QList<LocalSubtitle>& cues = f.item.subtitles();
    const LocalSubtitle& cue = cues.at(f.index);
    m_timeline->render();
    m_times->setText(localCueTime(cue.startMs()) + QStringLiteral(" → ") + localCueTime(cue.endMs()));
    // Merging needs a following cue: with 3 cues it is enabled at index 0 and 1 and disabled at
    // index 2.
    m_merge->setEnabled(f.index + 1 < cues.size());
    // The only remaining cue can't be deleted from this panel.
    m_delete->setEnabled(cues.size() >= 2);
    // The box and m_speeds go in together, because the activated handler uses the box's row as an
    // index into that list.
    localShowSpeeds(m_speed, m_speeds, f.item.speed(), &localSpeedLabel);
}
