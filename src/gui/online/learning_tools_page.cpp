/*
 * Shows a vertical list of tool cards and opens the page behind the one that is clicked. A single
 * static list drives it: the constructor builds a card per entry, render() finds each card again
 * by the object name made from its icon, and open() gets the slot bound to the click. Whether a
 * slot has a page is asked of the AppRoot found from this widget, at each show and again at each
 * click.
 */
#include "gui/online/learning_tools_page.h"

#include "core/base/task.h"
#include "gui/ui/app_root.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/layout_button.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One entry: the icon, the title with its subtitle, and a forward chevron, all one button whose
// size comes from its lines.
QPushButton* entryCard(const LearningToolsPage::Entry& entry, QWidget* parent)
{
    auto* card = new LayoutButton(parent);
    card->setObjectName(u"tool-"_s + entry.icon);
    card->setProperty("variant", u"outlined"_s);
    card->setAccessibleName(entry.title);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 12, 14, 12);
    row->setSpacing(14);
    auto* icon = new QLabel(card);
    icon->setPixmap(KorrinTheme::icon(entry.icon, ThemeColor::primary).pixmap(28, 28));
    // The labels lie on top of the button, so they let mouse events through; otherwise a press on
    // the icon would not reach the card. The texts and the chevron need the same.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = plainLabel(entry.title, card, {.role = u"subtitle"_s, .wrap = true});
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    auto* subtitle = plainLabel(entry.subtitle, card, {.role = u"secondary"_s, .wrap = true});
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(card);
    chevron->setPixmap(KorrinTheme::icon(u"chevron_right"_s).pixmap(24, 24));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    return card;
}

} // namespace

const QList<LearningToolsPage::Entry>& LearningToolsPage::entries()
{
    // The icon name also becomes the card's object name, such as tool-insights, so two entries
    // must not share an icon: render() would find just one of the two cards. Being static, the
    // list outlives the references handed out.
    static const QList<Entry> list{
        {u"本地媒体学习"_s, u"导入音视频与字幕，逐句复读、听词练习"_s, u"video_library"_s, PageSlot::localMediaPushed},
        {u"学习报告"_s, u"每日目标、课程练习和待巩固统计"_s, u"insights"_s, PageSlot::learningReport},
        {u"学习笔记"_s, u"查看网页和 App 共同保存的理解与讲解"_s, u"edit_note"_s, PageSlot::learningNotes},
        {u"场景口语"_s, u"咖啡店、旅行与工作场景的表达练习"_s, u"record_voice_over"_s, PageSlot::scenes},
        {u"班级与小组"_s, u"加入小组、查看作业和自愿参加榜单"_s, u"groups"_s, PageSlot::learningGroups},
        {u"会员与订单"_s, u"查看账号共享的课程购买与会员权益"_s, u"receipt_long"_s, PageSlot::learningCommerce},
        {u"离线课程"_s, u"管理本机文字下载与待同步练习"_s, u"offline_pin"_s, PageSlot::offlineCourses},
    };
    return list;
}

LearningToolsPage::LearningToolsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"learning-tools-page"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageTopBar(u"学习工具"_s, true, this));
    auto* scroll = new CenteredColumn(720, false, this);
    column->addWidget(scroll, 1);
    QVBoxLayout* list = scroll->columnLayout();
    list->setContentsMargins(20, 16, 20, 24);
    list->setSpacing(12);
    for (const Entry& entry : entries()) {
        QPushButton* card = entryCard(entry, scroll->column());
        connect(card, &QPushButton::clicked, this, [this, slot = entry.slot] { open(slot); });
        list->addWidget(card);
    }
    list->addStretch(1);
}

void LearningToolsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
}

void LearningToolsPage::render()
{
    // Without a root every card is disabled. The constructor leaves the cards enabled, so this has
    // to run before the page is used, which showEvent() sees to.
    const AppRoot* root = AppRoot::of(this);
    for (const Entry& entry : entries()) {
        if (auto* card = findChild<QPushButton*>(u"tool-"_s + entry.icon))
            card->setEnabled(root && root->pages().has(entry.slot));
    }
}

void LearningToolsPage::open(PageSlot slot)
{
    const AppRoot* root = AppRoot::of(this);
    Navigator* navigator = Navigator::of(this);
    // Checked again although render() disables such cards, since their state dates from the last
    // show. createPushed() is reached only for a slot that has a page.
    if (!root || !navigator || !root->pages().has(slot))
        return;
    navigator->push(root->pages().createPushed(slot));
}

void LearningToolsPage::registerPage(PageFactories& pages)
{
    pages.set(PageSlot::learningTools, [](const PageContext&) -> QWidget* { return new LearningToolsPage; });
}
