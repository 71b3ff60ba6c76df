/*
 * Lists the device's review plans as cards and lets the user create, copy, edit, delete, activate
 * and import them. The settings object holds the plans; the page redraws itself through render()
 * when that object or the sign-in state changes. Button clicks start coroutines that may ask in a
 * dialog, then call the settings object and report by a notice. Page and settings can be destroyed
 * during a wait, so the coroutines hold weak pointers to them and test these before further use.
 * Importing also checks that the account is still the one it started with.
 */
#include "gui/local_learning/review_settings_page.h"

#include "core/app/app_services.h"
#include "core/base/errors.h"
#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/local_learning/account_review_plan.h"
#include "core/local_learning/local_review_settings.h"
#include "core/session/api_exception.h"
#include "gui/ui/retire_widget.h"
#include "gui/ui/text_area.h"
#include "gui/session/app_scope.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Answers of the dialogs below. Callers compare with kYes alone, so any other result counts as a
// refusal.
constexpr int kNo = 0;
constexpr int kYes = 1;

const QString kAccountSwitched = u"账号已切换，请重新导入当前账号的计划"_s;

// Serves both display and editing: cards join with arrows, while the editor joins with commas, the
// form its help text asks for. The editor's text goes back through parseLocalReviewIntervals(), so
// the interval texts must stay readable to that parser.
QString joinedIntervals(const LocalReviewIntervals& intervals, const QString& separator)
{
    QStringList texts;
    for (const auto interval : intervals)
        texts.append(localReviewIntervalText(interval));
    return texts.join(separator);
}

QPushButton* pageButton(const QString& text, const QString& key, const QString& variant, const QString& glyph,
                        QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(key);
    b->setProperty("variant", variant);
    // The card buttons pass an empty glyph and get no icon. On a filled button the icon takes the
    // colour meant for use on the primary background.
    if (!glyph.isEmpty())
        b->setIcon(KorrinTheme::icon(glyph, variant == u"filled" ? ThemeColor::onPrimary : ThemeColor::primary));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

// Asks yes or no; closing the dialog otherwise counts as no.
QCoro::Task<bool> confirm(QWidget* parent, QString key, QString title, QString text, QString yes,
                          MessageDialog::Variant yesVariant)
{
    // The dialog is a child of the page and is deleted with it, possibly while the question is
    // still open. The weak pointer then turns null and the cleanup after the wait is skipped.
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    dialog->setObjectName(key);
    dialog->setMaximumWidth(560);
    dialog->addLine(text, key + u"-text"_s);
    dialog->addButton(u"取消"_s, kNo, key + u"-cancel"_s);
    dialog->addButton(yes, kYes, key + u"-confirm"_s, yesVariant);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    co_return answer == kYes;
}

} // namespace

// The factory keeps a reference to the services, so they must outlive the registered pages. The
// settings are fetched when a page is opened, not at registration.
void LocalReviewSettingsPage::registerPage(PageFactories& pages, AppServices& services)
{
    pages.set(PageSlot::localReviewSettings, [&services](const PageContext&) -> QWidget* {
        return new LocalReviewSettingsPage(services.reviewSettings());
    });
}

// Builds the fixed parts of the page; the plan cards are left to render(), which fills m_cardList.
// Labels that depend on state start out empty for the same reason.
LocalReviewSettingsPage::LocalReviewSettingsPage(LocalReviewSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(&settings)
{
    setObjectName(u"local-review-settings-page"_s);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageTopBar(u"本地媒体复习计划"_s, true, this));
    auto* scroll = new CenteredColumn(820, false, this);
    page->addWidget(scroll, 1);
    QWidget* column = scroll->column();
    QVBoxLayout* list = scroll->columnLayout();
    const PlainLabelStyle secondary{.role = u"secondary"_s, .wrap = true, .pixelSize = 14};

    list->addWidget(plainLabel(u"本设备的本地媒体与播放学习共用此计划。修改只影响以后完成的句子，已有复习时间保持不变。"_s, column, secondary));
    list->addSpacing(6);
    list->addWidget(plainLabel(u"间隔表示本轮学习开始后的累计时间；答错或看答案后重启一轮复习，首次无错及完成周期后仍按旧版规则安排在 365 天后。"_s, column, secondary));
    list->addSpacing(16);

    auto* actionsBox = new QWidget(column);
    auto* actions = new FlowLayout(actionsBox, 10, 10);
    m_create = pageButton(u"新建本机计划"_s, u"local-review-create"_s, u"filled"_s, u"add"_s, actionsBox);
    // No plan and no copy flag is how edit() is told to start a new plan.
    connect(m_create, &QPushButton::clicked, this, [this] { startTask(this, edit(std::nullopt, false)); });
    actions->addWidget(m_create);
    m_import = pageButton(u"导入账号当前计划"_s, u"local-review-import-account"_s, u"outlined"_s, u"cloud_download"_s, actionsBox);
    connect(m_import, &QPushButton::clicked, this, [this] { startTask(this, importActive()); });
    actions->addWidget(m_import);
    list->addWidget(actionsBox);
    list->addSpacing(10);

    m_account = plainLabel(QString(), column, {.role = u"secondary"_s, .objectName = u"local-review-account"_s, .wrap = true, .pixelSize = 13});
    list->addWidget(m_account);
    list->addSpacing(10);

    m_progress = new QProgressBar(column);
    m_progress->setObjectName(u"local-review-progress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    list->addWidget(m_progress);

    m_loadError = plainLabel(QString(), column, {.role = u"error"_s, .objectName = u"local-review-load-error"_s, .wrap = true, .pixelSize = 14});
    list->addWidget(m_loadError);
    m_reload = pageButton(u"重新读取"_s, u"local-review-reload"_s, u"text"_s, u"refresh"_s, column);
    // Does not redraw by itself; the outcome reaches the page through the changed signal of the
    // settings.
    connect(m_reload, &QPushButton::clicked, this, [this] {
        if (m_settings)
            m_settings->load(true);
    });
    list->addWidget(m_reload, 0, Qt::AlignLeft);
    list->addSpacing(8);

    m_cards = new QWidget(column);
    m_cards->setObjectName(u"local-review-plans"_s);
    m_cardList = new QVBoxLayout(m_cards);
    m_cardList->setContentsMargins(0, 0, 0, 0);
    m_cardList->setSpacing(12);
    list->addWidget(m_cards);
    list->addStretch(1);

    // Connected before the load below, so a change signalled during that call is not missed. The
    // render() at the end draws the page even if no signal came.
    connect(m_settings, &LocalReviewSettings::changed, this, &LocalReviewSettingsPage::render);
    AppScope::watch(this, [this] { render(); });
    // The start-up load, or the first one when none was asked for yet.
    m_settings->load();
    render();
}

// Covers the page's own import as well as loading and saving in the settings, whoever started
// them. Without settings the page counts as busy, so that nothing is offered.
bool LocalReviewSettingsPage::busy() const
{
    return m_importing || !m_settings || m_settings->loading() || m_settings->saving();
}

void LocalReviewSettingsPage::notify(const QString& text)
{
    showNotice(this, text);
}

// Redraws everything, including a new set of cards. The busy flag is built into the card buttons
// when they are made, so a change of m_importing takes effect only after another call.
void LocalReviewSettingsPage::render()
{
    if (!m_settings)
        return;
    const AppState* state = AppScope::maybeOf(this);
    // Needs both the signed-in phase and a user id, the same condition importActive() applies
    // before it starts.
    const bool withAccount = state && state->phase() == SessionPhase::signedIn && state->userId();
    const bool isBusy = busy();

    m_create->setEnabled(!isBusy);
    // Only the import depends on an account; plans on the device can be made without signing in.
    m_import->setEnabled(!isBusy && withAccount);
    m_account->setText(withAccount ? u"当前账号："_s + state->displayName() + u"。导入是本机副本，后续修改不与账号同步。"_s
                                   : u"无需登录即可设置本机计划；登录后还可以导入账号当前启用的计划。"_s);
    m_progress->setVisible(isBusy);
    const std::optional<QString>& loadError = m_settings->loadError();
    m_loadError->setText(loadError.value_or(QString()));
    m_loadError->setVisible(loadError.has_value());
    m_reload->setVisible(loadError.has_value());
    m_reload->setEnabled(!isBusy);

    // The old cards go later: this may run inside a click of one of their buttons. They leave the
    // page at once, so nothing that looks for a card by its name finds a stale one.
    while (QLayoutItem* item = m_cardList->takeAt(0)) {
        // Deleting a layout item does not delete the widget it held, so the two are disposed of
        // separately.
        if (QWidget* w = item->widget())
            retireLater(w);
        delete item;
    }
    // Cards that bring their own margin need no extra gap between them.
    m_cardList->setSpacing(KorrinTheme::current().cardMargin > 0 ? 0 : 12);
    // The plan in use is found by its id, which decides which card gets the badge.
    const QString activeId = m_settings->activePlan().id();
    for (const LocalReviewPlan& plan : m_settings->plans())
        m_cardList->addWidget(planCard(plan, plan.id() == activeId, isBusy, m_cards));
}

// Builds one card, owned by the given parent. The click handlers hold their own copy of the plan,
// so they act on the plan as drawn and do not depend on the list in the settings. Object names
// carry the plan's id, which tells the buttons of different cards apart.
QWidget* LocalReviewSettingsPage::planCard(const LocalReviewPlan& plan, bool active, bool isBusy, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"local-review-plan-"_s + plan.id());
    card->setProperty("surface", u"card"_s);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 12);
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(plainLabel(plan.name(), card, {.role = u"subtitle"_s, .objectName = u"local-review-plan-name"_s, .wrap = true}), 1);
    if (active) {
        QLabel* inUse = plainLabel(u"使用中"_s, card, {.role = u"badge"_s, .objectName = u"local-review-in-use"_s});
        inUse->setAlignment(Qt::AlignCenter);
        heading->addWidget(inUse, 0, Qt::AlignTop);
    }
    column->addLayout(heading);
    column->addWidget(plainLabel(joinedIntervals(plan.intervals(), u" → "_s), card,
                                 {.role = u"secondary"_s, .objectName = u"local-review-plan-intervals"_s, .wrap = true, .pixelSize = 14}));
    // An edited or copied plan still shows this line, as edit() passes the source ids on when it
    // saves.
    if (plan.sourceAccountId())
        column->addWidget(plainLabel(u"账号 #"_s + QString::number(*plan.sourceAccountId()) + u" 的计划副本 · 仅保存在本设备"_s, card,
                                     {.role = u"caption"_s, .objectName = u"local-review-plan-source"_s, .wrap = true, .pixelSize = 13}));
    column->addSpacing(4);

    auto* buttonsBox = new QWidget(card);
    auto* buttons = new FlowLayout(buttonsBox, 6, 6);
    QPushButton* activateButton = pageButton(u"启用"_s, u"local-review-activate-"_s + plan.id(), u"outlined"_s, {}, buttonsBox);
    // The plan in use has nothing left to activate, so its button stays disabled even when the
    // page is idle.
    activateButton->setEnabled(!isBusy && !active);
    connect(activateButton, &QPushButton::clicked, this, [this, plan] { startTask(this, activate(plan)); });
    buttons->addWidget(activateButton);
    QPushButton* copyButton = pageButton(u"复制"_s, u"local-review-copy-"_s + plan.id(), u"text"_s, {}, buttonsBox);
    copyButton->setEnabled(!isBusy);
    connect(copyButton, &QPushButton::clicked, this, [this, plan] { startTask(this, edit(plan, true)); });
    buttons->addWidget(copyButton);
    // Built-in plans offer just activating and copying. To vary one, the user copies it and edits
    // the copy.
    if (!plan.isBuiltIn()) {
        QPushButton* editButton = pageButton(u"编辑"_s, u"local-review-edit-"_s + plan.id(), u"text"_s, {}, buttonsBox);
        editButton->setEnabled(!isBusy);
        connect(editButton, &QPushButton::clicked, this, [this, plan] { startTask(this, edit(plan, false)); });
        buttons->addWidget(editButton);
        QPushButton* deleteButton = pageButton(u"删除"_s, u"local-review-delete-"_s + plan.id(), u"text"_s, {}, buttonsBox);
        deleteButton->setEnabled(!isBusy);
        connect(deleteButton, &QPushButton::clicked, this, [this, plan] { startTask(this, remove(plan)); });
        buttons->addWidget(deleteButton);
    }
    column->addWidget(buttonsBox);
    return card;
}

// Rethrows the exception to pick the text by its type, so the pointer must not be null. Callers
// pass std::current_exception() from inside a catch block. Format and state errors show their own
// message.
QString LocalReviewSettingsPage::reviewError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& e) {
        return e.message();
    } catch (const StateError& e) {
        return e.message();
    } catch (const FileSystemError&) {
        // Replaces the error's own text with advice the user can act on: check the storage space
        // and the file permissions.
        return u"无法保存本机计划，请检查存储空间和文件权限后重试"_s;
    } catch (...) {
        return errorMessage(std::current_exception());
    }
}

// Takes the plan by value: the settings may signal a change during the wait, and render() then
// retires the card whose button holds the captured plan. The name is still needed for the notice
// afterwards.
QCoro::Task<void> LocalReviewSettingsPage::activate(LocalReviewPlan plan)
{
    if (!m_settings)
        co_return;
    QPointer<LocalReviewSettingsPage> self(this);
    QPointer<LocalReviewSettings> settings = m_settings;
    try {
        QCoro::Task<void> activating = settings->activate(plan.id());
        co_await std::move(activating);
        if (self)
            notify(u"已启用「"_s + plan.name() + u"」，以后完成的句子按此安排复习"_s);
    } catch (...) {
        if (self)
            notify(reviewError(std::current_exception()));
    }
}

QCoro::Task<void> LocalReviewSettingsPage::remove(LocalReviewPlan plan)
{
    if (!m_settings)
        co_return;
    QPointer<LocalReviewSettingsPage> self(this);
    QPointer<LocalReviewSettings> settings = m_settings;
    // Read before the dialog opens and used just for its wording, which tells the user what
    // happens when the plan in use is deleted.
    const bool active = settings->activePlan().id() == plan.id();
    QCoro::Task<bool> asking = confirm(this, u"local-review-delete-dialog"_s, u"删除「"_s + plan.name() + u"」？"_s,
                                       active ? u"删除后启用旧版标准复习计划。已有的句子复习时间和学习记录保留。"_s
                                              : u"已有的句子复习时间和学习记录保留。"_s,
                                       u"删除"_s, MessageDialog::Variant::filled);
    const bool yes = co_await std::move(asking);
    // The dialog can stay open for long; the page or the settings may be gone by the time it is
    // answered.
    if (!yes || !self || !settings)
        co_return;
    try {
        QCoro::Task<void> removing = settings->remove(plan.id());
        co_await std::move(removing);
        if (self)
            notify(u"本机计划已删除"_s);
    } catch (...) {
        if (self)
            notify(reviewError(std::current_exception()));
    }
}

// Handles three cases: no plan creates one, a plan with copy creates another from it, and a plan
// without copy changes that plan in place. The dialog only collects and checks the values; saving
// happens here, after it has closed.
QCoro::Task<void> LocalReviewSettingsPage::edit(std::optional<LocalReviewPlan> plan, bool copy)
{
    if (!m_settings)
        co_return;
    QPointer<LocalReviewSettingsPage> self(this);
    QPointer<LocalReviewSettings> settings = m_settings;
    // The initial tick of "activate after saving". New plans and copies start ticked. Editing plan
    // B while A is in use starts unticked, so saving the edit does not switch plans unless the
    // user asks for it.
    const bool startActive = !plan || copy || settings->activePlan().id() == plan->id();
    QCoro::Task<std::optional<LocalReviewPlanEdit>> editing = editPlan(this, plan, copy, startActive);
    const std::optional<LocalReviewPlanEdit> result = co_await std::move(editing);
    if (!result || !self || !settings)
        co_return;
    try {
        // The origin is carried over for copies as well as edits; a new plan has none.
        std::optional<qint64> sourceAccountId = plan ? plan->sourceAccountId() : std::nullopt;
        std::optional<qint64> sourcePlanId = plan ? plan->sourcePlanId() : std::nullopt;
        // An id is passed only for an edit in place. A copy leaves it empty, so the original is
        // not named as the plan to overwrite.
        std::optional<QString> id = plan && !copy ? std::optional<QString>(plan->id()) : std::nullopt;
        QCoro::Task<LocalReviewPlan> saving = settings->savePlan(result->name, result->intervals, result->activate,
                                                                 sourceAccountId, sourcePlanId, std::move(id));
        co_await std::move(saving);
        if (self)
            notify(u"本机复习计划已保存"_s + (result->activate ? u"并启用"_s : QString()));
    } catch (...) {
        if (self)
            notify(reviewError(std::current_exception()));
    }
}

// Works in three steps: read the account's active plan, ask the user, then save a local copy and
// activate it. The account is compared after both waits, because a plan read for one user must not
// be stored once another has signed in.
QCoro::Task<void> LocalReviewSettingsPage::importActive()
{
    AppState* state = AppScope::maybeOf(this);
    if (!state || !m_settings || busy())
        co_return;
    const std::optional<qint64> userId = state->userId();
    if (!userId || state->phase() != SessionPhase::signedIn)
        co_return;
    QPointer<LocalReviewSettingsPage> self(this);
    QPointer<LocalReviewSettings> settings = m_settings;
    QPointer<AppState> app(state);
    // Compares with the id taken at the start. Signing out, or losing the state object, counts as
    // a change too.
    const auto sameAccount = [&] { return app && app->phase() == SessionPhase::signedIn && app->userId() == userId; };
    // Set before the first wait and drawn at once, so the buttons are locked while the plan is
    // being read.
    m_importing = true;
    render();
    try {
        QCoro::Task<std::optional<LocalReviewPlan>> reading = readActiveAccountReviewPlan(state->api(), *userId);
        const std::optional<LocalReviewPlan> plan = co_await std::move(reading);
        // Can leave without resetting m_importing, since the flag went away with the page.
        if (!self)
            co_return;
        if (!sameAccount()) {
            notify(kAccountSwitched);
        } else if (!plan) {
            notify(u"当前账号没有启用的复习计划"_s);
        } else {
            // Nothing runs while the question is open, so the progress bar is taken down. The save
            // afterwards is covered by the saving() state of the settings, which busy() includes.
            m_importing = false;
            render();
            QCoro::Task<bool> asking = confirm(
                this, u"local-review-import-dialog"_s, u"导入为本机计划并启用？"_s,
                u"「"_s + plan->name() + u"」\n"_s + joinedIntervals(plan->intervals(), u" → "_s)
                    + u"\n\n只复制当前账号的计划定义。本机计划供本设备使用，退出或更换账号后仍保留；以后修改不会同步到账号。"_s,
                u"导入并启用"_s, MessageDialog::Variant::filled);
            const bool yes = co_await std::move(asking);
            if (yes && self && settings) {
                // The second check, for a switch that happened while the dialog was open.
                if (sameAccount()) {
                    // Saved with the user's id and the account plan's id as its source, and with
                    // activation on, as the dialog announced. No local id is passed, so no
                    // existing plan is named as the target.
                    QCoro::Task<LocalReviewPlan> saving =
                        settings->savePlan(plan->name(), plan->intervals(), true, *userId, plan->sourcePlanId(), std::nullopt);
                    co_await std::move(saving);
                    if (self)
                        notify(u"账号计划已复制到本机并启用"_s);
                } else {
                    notify(kAccountSwitched);
                }
            }
        }
    } catch (...) {
        if (self)
            notify(reviewError(std::current_exception()));
    }
    // Releases the lock for the paths that did not reach the dialog: a switched account, no active
    // plan, or a failed read. After the dialog the flag is already off and this merely redraws.
    if (self) {
        m_importing = false;
        render();
    }
}

// Shows the editor and returns the checked values, or nothing if the user cancels or closes it.
// Nothing is stored here. The form's width follows the parent's window: 400 wide gives 400 - 96 =
// 304, 300 wide gives the lower bound of 280, and 700 wide gives 520.
QCoro::Task<std::optional<LocalReviewPlanEdit>> LocalReviewSettingsPage::editPlan(QWidget* parent,
                                                                                  std::optional<LocalReviewPlan> plan,
                                                                                  bool copy, bool activate)
{
    const bool editing = plan && !copy;
    QPointer<MessageDialog> dialog =
        new MessageDialog(editing ? u"编辑本机复习计划"_s : u"新建本机复习计划"_s, parent);
    dialog->setObjectName(u"local-review-editor"_s);

    auto* box = new QWidget;
    box->setObjectName(u"local-review-editor-form"_s);
    auto* form = new QVBoxLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);

    QLabel* nameLabel = plainLabel(u"计划名称"_s, box, {.role = u"field-label"_s, .pixelSize = 13, .weight = QFont::DemiBold});
    form->addWidget(nameLabel);
    auto* name = new QLineEdit(box);
    name->setObjectName(u"local-review-name"_s);
    name->setAccessibleName(u"计划名称"_s);
    // Also holds for text set by code, so the name proposed for a copy is clipped to the same
    // length.
    name->setMaxLength(LocalReviewPlan::maxNameLength);
    nameLabel->setBuddy(name);
    form->addWidget(name);
    QLabel* count = plainLabel(QString(), box, {.role = u"caption"_s, .objectName = u"local-review-name-count"_s, .pixelSize = 12});
    count->setAlignment(Qt::AlignRight);
    form->addWidget(count);
    const auto updateCount = [name, count] {
        count->setText(QString::number(name->text().size()) + u"/"_s + QString::number(LocalReviewPlan::maxNameLength));
    };
    QObject::connect(name, &QLineEdit::textChanged, count, updateCount);

    QLabel* intervalsLabel = plainLabel(u"累计复习间隔"_s, box, {.role = u"field-label"_s, .pixelSize = 13, .weight = QFont::DemiBold});
    form->addWidget(intervalsLabel);
    QPlainTextEdit* intervals = growingTextArea(u"local-review-intervals"_s, u"累计复习间隔"_s, 3, 6, box);
    intervalsLabel->setBuddy(intervals);
    form->addWidget(intervals);
    form->addWidget(plainLabel(u"用逗号分隔，按从小到大排列。\ns = 秒，m = 分钟，h = 小时，d = 天。"_s, box,
                               {.role = u"caption"_s, .objectName = u"local-review-intervals-help"_s, .wrap = true, .pixelSize = 12}));
    form->addSpacing(6);
    auto* activateBox = new QCheckBox(u"保存后启用"_s, box);
    activateBox->setObjectName(u"local-review-activate"_s);
    form->addWidget(activateBox);
    QLabel* error = plainLabel(QString(), box, {.role = u"error"_s, .objectName = u"local-review-editor-error"_s, .wrap = true, .pixelSize = 13});
    // Stays hidden until the close check below has something to report.
    error->hide();
    form->addWidget(error);
    // 520 wide, or what a narrow window leaves.
    box->setFixedWidth(parent ? std::min(520, std::max(280, parent->window()->width() - 96)) : 520);
    dialog->addWidget(box);

    // A new plan starts with the intervals of the default plan but with an empty name.
    const LocalReviewPlan& source = plan ? *plan : LocalReviewPlan::legacyDefault();
    name->setText(!plan ? QString() : copy ? plan->name() + u" 副本"_s : plan->name());
    // Needed for a new plan: setting an empty name on an empty field changes nothing, so
    // textChanged is not emitted and the counter would stay blank instead of starting at 0.
    updateCount();
    intervals->setPlainText(joinedIntervals(source.intervals(), u", "_s));
    activateBox->setChecked(activate);

    dialog->addButton(u"取消"_s, kNo, u"local-review-cancel"_s);
    dialog->addButton(u"保存"_s, kYes, u"local-review-save"_s, MessageDialog::Variant::filled);
    // Filled in by the close check through a reference. It lives in the coroutine's frame, which
    // lasts until the dialog has been answered.
    std::optional<LocalReviewPlanEdit> result;
    // Checks the input while the dialog is still open. Returning false keeps it open with the
    // error shown, so the user can correct the text instead of typing it again.
    dialog->setCloseCheck([&result, name, intervals, activateBox, error](int answer) {
        // Cancelling must work with invalid input too, so other answers skip the checks.
        if (answer != kYes)
            return true;
        try {
            const LocalReviewIntervals parsed = parseLocalReviewIntervals(intervals->toPlainText());
            // Built only to run the plan's own checks on name and intervals; its id is a
            // throwaway. The name is then taken from this object, so the result holds it as the
            // plan keeps it.
            const LocalReviewPlan checked(u"validation"_s, name->text(), parsed);
            result = LocalReviewPlanEdit{checked.name(), parsed, activateBox->isChecked()};
            return true;
        } catch (...) {
            error->setText(reviewError(std::current_exception()));
            error->show();
            return false;
        }
    });
    name->setFocus();

    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    // With kYes the close check has passed and filled the result; any other answer means no edit.
    if (answer != kYes)
        co_return std::nullopt;
    co_return result;
}
