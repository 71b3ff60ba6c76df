/*
 * Lays out an icon, a wrapping message and two text buttons in one row. One button pushes the
 * offline courses page on the navigator, the other starts restoring the sign-in state as a task.
 * The banner keeps no state and doesn't decide when it is shown; that is left to its owner.
 */
#include "gui/shell/offline_banner.h"

#include "core/base/task.h"
#include "gui/ui/app_root.h"
#include "core/session/app_state.h"
#include "gui/session/app_scope.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/icons.h"
#include "gui/ui/navigator.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

OfflineBanner::OfflineBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("offline-banner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    // The colour is taken from the theme once, when the banner is built, and is fixed in the
    // pixmap.
    icon->setPixmap(icons::icon(QStringLiteral("cloud_off"), KorrinTheme::current().shell.bannerIcon, 20).pixmap(20, 20));
    row->addWidget(icon);
    auto* text = plainLabel(QStringLiteral("已恢复本机账号记录，可继续练习下载的文字课程。"), this, {.pixelSize = 14, .weight = QFont::Medium});
    text->setObjectName(QStringLiteral("offline-banner-text"));
    text->setWordWrap(true);
    // The message takes the spare width and wraps, so the buttons keep their place at the right.
    row->addWidget(text, 1);
    auto* courses = new QPushButton(QStringLiteral("打开离线课程"), this);
    courses->setObjectName(QStringLiteral("offline-open-courses"));
    auto* restore = new QPushButton(QStringLiteral("联网恢复"), this);
    restore->setObjectName(QStringLiteral("offline-restore"));
    for (auto* button : {courses, restore}) {
        button->setProperty("variant", QStringLiteral("text"));
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    // Navigator and page factories are looked up on click, when the banner is in place under its
    // root.
    connect(courses, &QPushButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->push(AppRoot::of(this)->pages().createPushed(PageSlot::offlineCourses));
    });
    connect(restore, &QPushButton::clicked, this, [this] {
        // The outcome shows through the sign-in state; the shell adds no message of its own.
        startTask(this, AppScope::of(this).restore());
    });
}
