/*
 * Maps page slots to the functions that build their pages, so that an opener can ask for a page
 * without knowing its class. Lookups go by the slot's integer value. When create() yields no page,
 * createPushed() falls back to a placeholder made from the slot's title, while callers of create()
 * have to handle nullptr themselves.
 */
#include "gui/ui/page_factories.h"

#include "gui/ui/empty_state.h"
#include "gui/ui/page_top_bar.h"

#include <QVBoxLayout>

void PageFactories::set(PageSlot slot, PageFactory factory)
{
    // An empty factory unregisters the slot, because calling an empty std::function throws. A
    // second registration replaces the first and leaves pages already built as they are.
    if (factory)
        m_factories.insert(int(slot), std::move(factory));
    else
        m_factories.remove(int(slot));
}

bool PageFactories::has(PageSlot slot) const
{
    return m_factories.contains(int(slot));
}

QWidget* PageFactories::create(PageSlot slot, const PageContext& context) const
{
    const auto it = m_factories.constFind(int(slot));
    // The factory runs on each call and nothing is cached here.
    return it == m_factories.constEnd() ? nullptr : (*it)(context);
}

QString PageFactories::title(PageSlot slot)
{
    switch (slot) {
    case PageSlot::dashboard:
        return QStringLiteral("概览");
    case PageSlot::courses:
        return QStringLiteral("课程");
    case PageSlot::dictionary:
        return QStringLiteral("查词");
    case PageSlot::vocabulary:
        return QStringLiteral("单词本");
    case PageSlot::review:
        return QStringLiteral("复习");
    case PageSlot::sentences:
        return QStringLiteral("句子本");
    case PageSlot::localMediaEmbedded:
    case PageSlot::localMediaPushed:
        return QStringLiteral("本地媒体");
    case PageSlot::learningTools:
        return QStringLiteral("学习工具");
    case PageSlot::offlineCourses:
        return QStringLiteral("离线课程");
    case PageSlot::learningReport:
        return QStringLiteral("学习报告");
    case PageSlot::learningNotes:
        return QStringLiteral("学习笔记");
    case PageSlot::scenes:
        return QStringLiteral("场景口语");
    case PageSlot::learningGroups:
        return QStringLiteral("班级与小组");
    case PageSlot::learningCommerce:
        return QStringLiteral("会员与订单");
    case PageSlot::localReviewSettings:
        return QStringLiteral("本地媒体复习计划");
    case PageSlot::localAiSettings:
        return QStringLiteral("本地媒体 AI 设置");
    }
    // Every slot returns above, so this is reached only by a value outside the enumerators. With
    // no default label, compilers can warn when a new slot lacks a title.
    return {};
}

QWidget* PageFactories::placeholder(PageSlot slot)
{
    // Created without a parent, so the caller has to place it in a layout or give it a parent to
    // have it owned.
    auto* empty = new EmptyState(QStringLiteral("construction"), title(slot) + QStringLiteral("暂未开放"),
                                 QStringLiteral("这个页面还在准备中，敬请期待。"));
    empty->setObjectName(QStringLiteral("page-placeholder"));
    return empty;
}

QWidget* PageFactories::pushedPlaceholder(PageSlot slot)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholder-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageTopBar(title(slot), true, page));
    // The stretch factor gives the placeholder the height left under the top bar.
    column->addWidget(placeholder(slot), 1);
    return page;
}

QWidget* PageFactories::createPushed(PageSlot slot, const PageContext& context) const
{
    // A registered factory that returns nullptr also ends in the placeholder, so the caller gets a
    // page to push either way.
    if (QWidget* page = create(slot, context))
        return page;
    return pushedPlaceholder(slot);
}
