/*
 * Shows how many items are selected and offers the batch operations on them. The bar holds no
 * selection of its own: each render reads the count and the busy flag from the controller's state,
 * and clicks go to the controller or start a batch action. Nothing here listens for state changes,
 * so the owner has to call render after each one.
 */
#include "gui/local_media/selection_bar.h"

#include "core/base/task.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

LocalMediaSelectionBar::LocalMediaSelectionBar(const LocalMediaLibraryParts& parts, QWidget* parent)
    : QFrame(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("library-selection-bar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(8);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("library-selection-count"));
    row->addWidget(m_count);
    row->addStretch(1);

    // Appends to the row as it creates, so the order of the calls below is the order on screen.
    auto button = [this, row](const QString& text, const QString& name, const QString& variant) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setProperty("variant", variant);
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        return b;
    };
    m_selectAll = button(QStringLiteral("选择当前列表"), QStringLiteral("library-select-shown"), QStringLiteral("text"));
    m_move = button(QStringLiteral("批量移动"), QStringLiteral("library-batch-move"), QStringLiteral("outlined"));
    m_remove = button(QStringLiteral("批量移除"), QStringLiteral("library-batch-delete"), QStringLiteral("outlined"));
    m_close = PageTopBar::iconButton(QStringLiteral("close"), QStringLiteral("结束选择"),
                                     QStringLiteral("library-selection-close"),
                                     KorrinTheme::current().library.selectionIcon, this);
    row->addWidget(m_close);

    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_parts.controller.selectShown(m_shown); });
    // The batch task is started on the actions object and captures only that pointer, so it needs
    // nothing from the bar once it runs.
    LocalMediaLibraryActions* actions = &m_parts.actions;
    connect(m_move, &QPushButton::clicked, this, [actions] { startTask(actions, actions->batch(BatchAction::move)); });
    connect(m_remove, &QPushButton::clicked, this, [actions] { startTask(actions, actions->batch(BatchAction::remove)); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_parts.controller.endSelection(); });
}

void LocalMediaSelectionBar::render(const QList<int>& shown)
{
    const auto& state = m_parts.controller.state();
    // Kept for the select-all click, which comes later. These are indexes into the loaded data,
    // which every load replaces, so a list from before a load must not stay here.
    m_shown = shown;
    m_count->setText(QStringLiteral("已选择 %1 项").arg(state.selected.size()));
    m_selectAll->setEnabled(!state.busy);
    // With 0 selected, only selecting the list and closing the bar remain possible; during an
    // operation all four buttons are off.
    m_move->setEnabled(!state.busy && !state.selected.isEmpty());
    m_remove->setEnabled(!state.busy && !state.selected.isEmpty());
    m_close->setEnabled(!state.busy);
}
