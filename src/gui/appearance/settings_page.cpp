/*
 * Builds the settings page: a card for each interface layout, rows that open other settings pages,
 * and the saving state with a retry button. The constructor lays out the widgets; render fills in
 * the chosen mark, the status and the error from AppearanceSettings, so a choice goes from a card
 * to the settings and reaches the screen through render. The settings are found through the
 * window's root, so a page not yet placed under it has no choice marked, and taps and render look
 * them up afresh.
 */
#include "gui/appearance/settings_page.h"

#include "core/base/task.h"
#include "gui/appearance/appearance_scope.h"
#include "core/appearance/appearance_settings.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/app_root.h"
#include "gui/ui/theme.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/icons.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// A card that reacts to a click or Space/Enter anywhere on it.
class TapCard : public QFrame {
public:
    // `onTap` is called unchecked, so it must hold a function. It must not delete the card at
    // once: the mouse handler still passes the event to the base class afterwards.
    TapCard(QWidget* parent, std::function<void()> onTap) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on a release inside the card, so a press that slides off before letting go does
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (isEnabled())
                m_onTap();
            // Returning without the base class leaves the event accepted, so these keys do not
            // travel on to the parent.
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Anything other than classic gets the second text, so a further layout would need a branch of its
// own.
QString layoutDescription(LocalMediaLayout layout)
{
    return layout == LocalMediaLayout::classic
        ? QStringLiteral("旧版蓝白配色和导航；本地媒体使用经典专辑列表、黑色播放页和三行听写区。")
        : QStringLiteral("新版绿色配色和卡片；宽屏播放页使用左侧媒体、右侧练习的布局。");
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageTopBar(QStringLiteral("设置"), true, this));
    auto* scroll = new CenteredColumn(760, false, this);
    page->addWidget(scroll, 1);
    QWidget* column = scroll->column();
    QVBoxLayout* list = scroll->columnLayout();

    list->addWidget(plainLabel(QStringLiteral("界面样式"), column, {.role = QStringLiteral("title"), .wrap = true, .pixelSize = 22, .weight = QFont::Bold}));
    list->addSpacing(8);
    list->addWidget(plainLabel(QStringLiteral("选择熟悉的界面。学习记录和播放进度保持不变。"), column, {.role = QStringLiteral("secondary"), .wrap = true, .pixelSize = 14, .weight = QFont::Normal}));
    list->addSpacing(20);

    for (LocalMediaLayout layout : localMediaLayouts) {
        auto* card = new TapCard(column, [this, layout] {
            // Looked up at the tap because the page may be built before it has a root; without
            // settings the tap does nothing.
            if (auto* appearance = AppearanceScope::maybeOf(this))
                startTask(appearance, appearance->selectLayout(layout));
        });
        card->setObjectName(QStringLiteral("settings-style-") + localMediaLayoutName(layout));
        card->setProperty("surface", QStringLiteral("card"));
        card->setAccessibleName(localMediaLayoutLabel(layout));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(18, 16, 18, 16);
        row->setSpacing(16);
        auto* tile = new QLabel(card);
        const bool classic = layout == LocalMediaLayout::classic;
        tile->setFixedSize(44, 44);
        tile->setAlignment(Qt::AlignCenter);
        // The icon takes its colour from the layout the card stands for, not from the one in use,
        // so the card previews its own layout.
        tile->setPixmap(icons::icon(classic ? QStringLiteral("view_agenda") : QStringLiteral("dashboard"),
                                    KorrinTheme::forLayout(layout).onBrand, 24)
                            .pixmap(24, 24));
        tile->setObjectName(QStringLiteral("settings-style-tile"));
        tile->setProperty("layout", classic ? QStringLiteral("classic") : QStringLiteral("cards"));
        row->addWidget(tile, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        texts->addWidget(plainLabel(localMediaLayoutLabel(layout), card, {.role = QStringLiteral("subtitle"), .wrap = true, .pixelSize = 16, .weight = QFont::DemiBold}));
        texts->addWidget(plainLabel(layoutDescription(layout), card, {.role = QStringLiteral("secondary"), .wrap = true, .pixelSize = 13, .weight = QFont::Normal}));
        row->addLayout(texts, 1);
        auto* radio = new QLabel(card);
        radio->setObjectName(QStringLiteral("settings-style-mark"));
        radio->setFont(KorrinTheme::iconFont(24));
        radio->setFixedSize(28, 28);
        radio->setAlignment(Qt::AlignCenter);
        row->addWidget(radio, 0, Qt::AlignVCenter);
        // render finds the cards by the same index, so each value in localMediaLayouts must be a
        // valid position in m_cards.
        m_cards[int(layout)] = card;
        list->addWidget(card);
        list->addSpacing(12);
    }
    list->addSpacing(8);

    // `key` becomes the row's object name and `glyph` names its icon; both are read with
    // fromLatin1, so other characters would come out garbled.
    struct Entry {
        PageSlot slot;
        const char* key;
        const char* glyph;
        QString title;
        QString subtitle;
    };
    const Entry entries[] = {
        {PageSlot::localReviewSettings, "settings-review-plans", "event_repeat", QStringLiteral("本地媒体复习计划"),
         QStringLiteral("设置学习后的复习间隔")},
        {PageSlot::localAiSettings, "settings-local-ai", "auto_awesome", QStringLiteral("本地媒体 AI"),
         QStringLiteral("配置词句讲解服务与提示词")},
    };
    for (const Entry& entry : entries) {
        // A copy for the tap handler and the placement callback, which can run after `entries` has
        // gone with the constructor.
        const PageSlot slot = entry.slot;
        auto* item = new TapCard(column, [this, slot] {
            if (auto* navigator = Navigator::of(this))
                navigator->push(AppRoot::of(this)->pages().createPushed(slot));
        });
        item->setObjectName(QString::fromLatin1(entry.key));
        item->setProperty("settingsEntry", true);
        item->setAccessibleName(entry.title);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(16);
        auto* icon = new QLabel(item);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(entry.title, item, {.role = QStringLiteral("body"), .wrap = true, .pixelSize = 15, .weight = QFont::Medium}));
        texts->addWidget(plainLabel(entry.subtitle, item, {.role = QStringLiteral("secondary"), .wrap = true, .pixelSize = 13, .weight = QFont::Normal}));
        row->addLayout(texts, 1);
        auto* chevron = new QLabel(item);
        row->addWidget(chevron);
        list->addWidget(item);
        // An entry whose page is not registered (a window built without it) is shown disabled;
        // the registry is the root's, known once the page is placed.
        const QString glyph = QString::fromLatin1(entry.glyph);
        // Redraws both icons along with the enabled state, because a label's pixmap is a fixed
        // image that was rendered for one mode.
        auto showAvailable = [item, icon, chevron, glyph](bool available) {
            item->setEnabled(available);
            const QIcon::Mode mode = available ? QIcon::Normal : QIcon::Disabled;
            icon->setPixmap(KorrinTheme::icon(glyph, ThemeColor::onSurfaceVariant).pixmap(24, 24, mode));
            chevron->setPixmap(KorrinTheme::icon(QStringLiteral("chevron_right"), ThemeColor::onSurfaceVariant)
                                   .pixmap(22, 22, mode));
        };
        // Gives the icons their first pixmaps and keeps the row off until the root is known. It
        // has to come before whenPlaced, or it could overwrite the root's answer.
        showAvailable(false);
        AppRoot::whenPlaced(this, [showAvailable, slot](AppRoot& root) { showAvailable(root.pages().has(slot)); });
    }
    list->addSpacing(16);

    m_status = plainLabel(QString(), column, {.role = QStringLiteral("secondary"), .wrap = true, .pixelSize = 13, .weight = QFont::Normal});
    m_status->setObjectName(QStringLiteral("settings-style-status"));
    list->addWidget(m_status);
    m_error = plainLabel(QString(), column, {.role = QStringLiteral("error"), .wrap = true, .pixelSize = 13, .weight = QFont::Normal});
    m_error->setObjectName(QStringLiteral("settings-style-error"));
    list->addWidget(m_error);
    list->addSpacing(4);
    m_retry = new QPushButton(QStringLiteral("重新保存"), column);
    m_retry->setObjectName(QStringLiteral("settings-style-retry"));
    m_retry->setProperty("variant", QStringLiteral("text"));
    m_retry->setIcon(KorrinTheme::icon(QStringLiteral("refresh"), ThemeColor::primary));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setAutoDefault(false);
    // Selects the layout already in use once more, so a retry leaves the choice as it is.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (auto* appearance = AppearanceScope::maybeOf(this))
            startTask(appearance, appearance->selectLayout(appearance->layout()));
    });
    list->addWidget(m_retry, 0, Qt::AlignLeft);

    AppearanceScope::watch(this, [this] { render(); });
    connect(KorrinTheme::notifier(), &ThemeNotifier::changed, this, [this] { render(); });
    render();
}

// The first match wins: loading, then saving, then the resting text. With an error and no save
// pending the result is empty, so render hides this line and the error stands alone. With one save
// pending and an error still set, it is the saving text and render shows both.
QString SettingsPage::statusText(bool loading, int pendingSaves, const QString& error)
{
    if (loading)
        return QStringLiteral("正在读取样式\u2026");
    if (pendingSaves > 0)
        return QStringLiteral("正在保存样式\u2026");
    if (error.isEmpty())
        return QStringLiteral("样式自动保存在本设备，重启后继续使用。");
    return {};
}

void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor's render returns early on a page built without a parent, as openSettingsPage
    // builds it; once shown under the root, the page can reach the settings.
    render();
}

void SettingsPage::render()
{
    // Drawn once under the window's root: the watch calls back when the page is placed.
    if (!AppearanceScope::maybeOf(this))
        return;
    const AppearanceSettings& appearance = AppearanceScope::of(this);
    for (LocalMediaLayout layout : localMediaLayouts) {
        QWidget* card = m_cards[int(layout)];
        const bool current = appearance.layout() == layout;
        // Found by the object name given in the constructor and used unchecked, so the two names
        // must stay the same.
        auto* mark = card->findChild<QLabel*>(QStringLiteral("settings-style-mark"));
        mark->setText(current ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"));
        // The mark is a glyph: it reads as the choice's state, not as its ligature.
        mark->setAccessibleName(current ? QStringLiteral("当前布局") : QStringLiteral("未选择"));
        card->setProperty("current", current);
        card->setAccessibleDescription(current ? QStringLiteral("当前布局") : QStringLiteral("未选择"));
    }
    const QString status = statusText(appearance.loading(), appearance.pendingSaves(), appearance.error());
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_error->setText(appearance.error());
    m_error->setVisible(!appearance.error().isEmpty());
    m_retry->setVisible(!appearance.error().isEmpty());
    // While an error is set, the button shows but can be pressed only with no save pending: at
    // pendingSaves 1 it is disabled, at 0 enabled.
    m_retry->setEnabled(appearance.pendingSaves() == 0);
}

void openSettingsPage(QWidget* from)
{
    // The page is created only once a navigator is found to take it, so without one nothing is
    // left over.
    if (auto* navigator = Navigator::of(from))
        navigator->push(new SettingsPage);
}
