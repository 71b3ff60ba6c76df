#include "gui/ui/app_root.h"

#include "gui/shell/page_factories.h"
#include "gui/ui/navigator.h"
#include "gui/ui/notice.h"

#include <QVBoxLayout>

namespace {
QList<QPointer<AppRoot>>& roots()
{
    static QList<QPointer<AppRoot>> list;
    return list;
}
} // namespace

AppRoot::AppRoot(QWidget* parent) : QWidget(parent), m_pages(std::make_unique<PageFactories>())
{
    setObjectName(QStringLiteral("app-root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(this);
    layout->addWidget(m_navigator);
    m_notices = new NoticeOverlay(this);
    roots().append(this);
}

AppRoot::~AppRoot() = default;

void AppRoot::provide(QObject* object)
{
    m_provided.append(object);
}

AppRoot* AppRoot::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* root = qobject_cast<AppRoot*>(const_cast<QWidget*>(w)))
            return root;
        if (w->isWindow()) {
            if (auto* root = w->findChild<AppRoot*>(QString(), Qt::FindDirectChildrenOnly))
                return root;
            if (auto* root = w->findChild<AppRoot*>())
                return root;
        }
    }
    roots().removeAll(nullptr);
    return roots().size() == 1 ? roots().first().data() : nullptr;
}
