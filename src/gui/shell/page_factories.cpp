/*
 * Keeps a process-wide table from page slot to factory and builds pages from it. Program parts
 * register with set(); openers call create() and handle nullptr themselves, or call
 * createPushed(), which falls back to a placeholder page.
 */
#include "gui/shell/page_factories.h"

#include "gui/ui/empty_state.h"
#include "gui/ui/page_top_bar.h"

#include <QHash>
#include <QVBoxLayout>

namespace page_factories {

namespace {
// A function-local static is built on first use, so registering works however early it happens.
QHash<int, PageFactory>& registry()
{
    static QHash<int, PageFactory> factories;
    return factories;
}
} // namespace

// A later factory for the same slot replaces the earlier one, and an empty factory removes the
// entry, so the table never holds a function that can't be called.
void set(PageSlot slot, PageFactory factory)
{
    if (factory)
        registry().insert(int(slot), std::move(factory));
    else
        registry().remove(int(slot));
}

bool has(PageSlot slot)
{
    return registry().contains(int(slot));
}

QWidget* create(PageSlot slot, const PageContext& context)
{
    const auto it = registry().constFind(int(slot));
    // The factory runs anew for each call, and nothing is cached.
    return it == registry().constEnd() ? nullptr : (*it)(context);
}

QString title(PageSlot slot)
{
    // There is no default case, so a compiler can warn when a new slot lacks a title; such a slot
    // would get an empty string.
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
    case PageSlot::localReviewSettings:
        return QStringLiteral("本地媒体复习计划");
    case PageSlot::localAiSettings:
        return QStringLiteral("本地媒体 AI 设置");
    }
    return {};
}

// Returned without a parent, so the caller has to place or delete it. For learningTools the
// heading reads 学习工具暂未开放.
QWidget* placeholder(PageSlot slot)
{
    auto* empty = new EmptyState(QStringLiteral("construction"), title(slot) + QStringLiteral("暂未开放"),
                                 QStringLiteral("这个页面还在准备中，敬请期待。"));
    empty->setObjectName(QStringLiteral("page-placeholder"));
    return empty;
}

QWidget* pushedPlaceholder(PageSlot slot)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholder-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageTopBar(title(slot), true, page));
    column->addWidget(placeholder(slot), 1);
    return page;
}

// The placeholder also steps in when a registered factory returns nullptr.
QWidget* createPushed(PageSlot slot, const PageContext& context)
{
    if (QWidget* page = create(slot, context))
        return page;
    return pushedPlaceholder(slot);
}

} // namespace page_factories
