/*
 * Maps learning tools to the pages they open, and builds the button whose menu starts them. The
 * standard pages are factories that receive a context and return a new widget, or null when what
 * they need is absent. The menu opens no page itself: choosing an entry starts the engine's task
 * for that tool. One static entry list gives the menu its order and lets render() match actions to
 * tools.
 */
#include "gui/local_learning/learning_tools.h"

#include "core/base/task.h"
#include "core/local_learning/local_media_learning_state.h"
#include "gui/assistant/local_media_ai_page.h"
#include "gui/local_learning/history_page.h"
#include "gui/local_learning/notebook_page.h"
#include "gui/local_learning/review_settings_page.h"
#include "gui/local_learning/subtitle_export_page.h"
#include "gui/ui/icons.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"

#include <QAction>
#include <QMenu>

const LocalLearningToolPage& LocalLearningToolPages::page(LocalLearningTool tool) const
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const LocalLearningToolPage none;
    switch (tool) {
    case LocalLearningTool::exportSubtitles:
        return exportSubtitles;
    case LocalLearningTool::review:
        return review;
    case LocalLearningTool::history:
        return history;
    case LocalLearningTool::notebook:
        return notebook;
    case LocalLearningTool::assistant:
        return assistant;
    // These tools have no page field, so they get the empty function.
    case LocalLearningTool::note:
    case LocalLearningTool::screenshot:
    case LocalLearningTool::viewScreenshot:
        break;
    }
    return none;
}

LocalLearningToolPages LocalLearningToolPages::standard()
{
    LocalLearningToolPages pages;
    pages.exportSubtitles = [](const LocalLearningToolContext& c) -> QWidget* {
        return new LocalSubtitleExportPage(c.item);
    };
    pages.history = [](const LocalLearningToolContext& c) -> QWidget* {
        return new LocalMediaHistoryPage(c.store, c.item);
    };
    pages.assistant = [](const LocalLearningToolContext& c) -> QWidget* {
        AppServices* services = ServiceScope::maybeOf(c.screen);
        // Without the window's services or any subtitle there is nothing to build the page from,
        // so the factory gives null.
        if (!services || c.item.subtitles().isEmpty())
            return nullptr;
        const LocalSubtitle& cue = c.item.subtitles().at(c.index);
        return new LocalMediaAiPage(*services, cue.text(), cue.translation(), c.lookupWord);
    };
    pages.review = [](const LocalLearningToolContext& c) -> QWidget* {
        // Settings given in the context win; the shared ones from the window's services are the
        // fallback, and with neither the factory returns null.
        LocalReviewSettings* settings = c.reviewSettings;
        if (!settings) {
            AppServices* services = ServiceScope::maybeOf(c.screen);
            settings = services ? &services->reviewSettings() : nullptr;
        }
        return settings ? new LocalReviewSettingsPage(*settings) : nullptr;
    };
    pages.notebook = [](const LocalLearningToolContext& c) -> QWidget* {
        // With 5 subtitles, indexes 0 to 4 pass, while -1 and 5 give null.
        if (c.index < 0 || c.index >= c.item.subtitles().size())
            return nullptr;
        return new LocalMediaNotebookPage(c.item, c.index);
    };
    return pages;
}

// Built once and shared by reference. The order here is the menu's order, and render() depends on
// it.
const QList<LocalLearningToolEntry>& localLearningToolEntries()
{
    static const QList<LocalLearningToolEntry> entries{
        {LocalLearningTool::exportSubtitles, QStringLiteral("export"), QStringLiteral("导出字幕")},
        {LocalLearningTool::review, QStringLiteral("review"), QStringLiteral("本地复习计划")},
        {LocalLearningTool::history, QStringLiteral("history"), QStringLiteral("本地学习统计")},
        {LocalLearningTool::notebook, QStringLiteral("notebook"), QStringLiteral("收藏到词句本")},
        {LocalLearningTool::assistant, QStringLiteral("ai"), QStringLiteral("AI 学词 / 学句")},
        {LocalLearningTool::note, QStringLiteral("note"), QStringLiteral("编辑本句笔记")},
        {LocalLearningTool::screenshot, QStringLiteral("screenshot"), QStringLiteral("截图到本句笔记")},
        {LocalLearningTool::viewScreenshot, QStringLiteral("view-screenshot"), QStringLiteral("查看本句截图")},
    };
    return entries;
}

LocalLearningToolsButton::LocalLearningToolsButton(LocalMediaLearningState& state, QWidget* parent)
    : QToolButton(parent), m_state(state)
{
    setObjectName(QStringLiteral("local-learning-tools"));
    setToolTip(QStringLiteral("学习工具"));
    setAccessibleName(toolTip());
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty("variant", QStringLiteral("icon"));
    setIcon(icons::icon(QStringLiteral("more_vert"), KorrinTheme::current().shell.topBarIcon, 24));
    setIconSize(QSize(24, 24));
    setFixedSize(40, 40);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("local-learning-tools-menu"));
    for (const LocalLearningToolEntry& entry : localLearningToolEntries()) {
        QAction* action = m_menu->addAction(entry.text);
        // The export entry, for example, is named "local-learning-tool-export".
        action->setObjectName(QStringLiteral("local-learning-tool-") + entry.value);
        // The tool is copied into the handler, so each action keeps its own after the loop moves
        // on.
        connect(action, &QAction::triggered, this, [this, tool = entry.tool] {
            startTask(&m_state, m_state.tools().learningTool(tool));
        });
    }
    // Refreshes the entries just before they appear, so changes in the state since the last
    // render() are picked up.
    connect(m_menu, &QMenu::aboutToShow, this, &LocalLearningToolsButton::render);
    // Opened by hand rather than as the button's own menu, which would draw an arrow on it.
    connect(this, &QToolButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    render();
}

void LocalLearningToolsButton::render()
{
    setEnabled(m_state.tools().toolsEnabled());
    const QList<QAction*> actions = m_menu->actions();
    const QList<LocalLearningToolEntry>& entries = localLearningToolEntries();
    // Actions and entries are paired by position, as the constructor added them. An action
    // inserted elsewhere in the menu would shift the pairing; the double bound only stops reads
    // past the shorter list.
    for (int i = 0; i < entries.size() && i < actions.size(); ++i)
        actions[i]->setEnabled(m_state.tools().toolEnabled(entries[i].tool));
}
