/*
 * Adapts the shared notebook page to words. Each action builds a request and passes it to
 * operate(), which waits for it, shows the outcome as a notice and turns a failure into a return
 * value. The actions then reload the notebooks or words whether or not the request succeeded, so
 * the notice comes before the reload. As the page may be destroyed during a wait, the actions test
 * a QPointer to it before they go on.
 */
#include "gui/online/vocabulary_page.h"

#include "gui/ui/theme.h"

#include "core/base/task.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/monogram.h"
#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;

// The lambda holds the client by reference and runs later, when a page is wanted, so the client
// must still exist then.
void VocabularyPage::registerPage(PageFactories& pages, ApiClient& api)
{
    pages.set(PageSlot::vocabulary, [&api](const PageContext&) -> QWidget* { return new VocabularyPage(api); });
}

VocabularyPage::VocabularyPage(ApiClient& api, QWidget* parent)
    : NotebookPage(api, NotebookKind::vocabulary,
                   {.key = u"vocabulary"_s,
                    .eyebrow = u"VOCABULARY"_s,
                    .title = u"单词本"_s,
                    .description = u"查看迁移词条，并通过 Dict 服务验证新加入的单词。"_s,
                    .createLabel = u"新建"_s,
                    .searchHint = u"搜索词条"_s,
                    .addLabel = u"添加词条"_s,
                    .addIcon = u"add"_s,
                    .emptyTitle = u"没有匹配词条"_s,
                    .emptyMessage = u"添加新词，或调整搜索条件。"_s,
                    .noneIcon = u"menu_book"_s,
                    .noneTitle = u"还没有单词本"_s,
                    .noneMessage = u"先创建一个单词本，再从查词页或这里添加词条。"_s,
                    .noneAction = u"创建单词本"_s},
                   parent)
{
}

QString VocabularyPage::chipLabel(const OnlineNotebook& notebook) const
{
    return notebook.name;
}

// True as well when nothing is selected, unlike on the sentences page. A click then ends at the
// selectedId() check in makeCurrent().
bool VocabularyPage::makeCurrentShown() const
{
    const OnlineNotebook* selected = listing().selectedNotebook();
    return !(selected && selected->isCurrent);
}

QWidget* VocabularyPage::entryRow(const NotebookEntry& entry, QWidget* parent)
{
    // Verified words in green, the others in orange.
    const AppTheme::Online& tints = KorrinTheme::current().online;
    const QColor background = entry.resolved ? tints.resolvedAvatar : tints.pendingAvatar;
    const QColor letter = entry.resolved ? tints.resolvedLetter : tints.pendingLetter;
    QWidget* avatar = notebookAvatar(avatarLetter(entry.text), QString(), background, letter, parent);
    avatar->setProperty("resolved", entry.resolved);
    // Format 'g' with 15 digits drops trailing zeros and keeps large counts readable: 3.0 becomes
    // "3", 0.35 stays "0.35", and 1234567 is not turned into "1.23457e+06" as with the default six
    // digits.
    const QString detail = u"掌握 "_s + QString::number(entry.masteryLevel, 'g', 15) + u" · 复习 "_s
                           + QString::number(entry.reviewCount, 'g', 15) + u" 次"_s;
    QAbstractButton* remove = nullptr;
    QWidget* line = row(avatar, entry.text, detail, u"删除"_s, &remove, parent);
    // A copy for the click handler, since the entry reference is only good during this call.
    const qint64 id = entry.id;
    connect(remove, &QAbstractButton::clicked, this, [this, id] { startTask(this, deleteEntry(id)); });
    return line;
}

// Takes the task by value, so it lives in this coroutine's frame for as long as the wait lasts. An
// exception inside the request is rethrown at the co_await, where the catch turns it into a notice
// and false. The answer document is dropped.
QCoro::Task<bool> VocabularyPage::operate(QCoro::Task<json::Document> request)
{
    QPointer<VocabularyPage> self(this);
    try {
        co_await std::move(request);
    } catch (const std::exception& e) {
        if (self)
            notify(errorMessage(e));
        co_return false;
    }
    if (self)
        notify(u"操作成功"_s);
    // The result speaks for the request alone: it is true even if the page has gone and no notice
    // could be shown.
    co_return true;
}

QCoro::Task<void> VocabularyPage::createNotebook()
{
    QPointer<VocabularyPage> self(this);
    // The answers are read by position: 0 is the name, 1 the language code, which is filled in as
    // "en".
    QList<QList<NotebookDialogField>> rows{{{u"vocabulary-notebook-name"_s, u"名称"_s, {}, {}}},
                                           {{u"vocabulary-notebook-lang"_s, u"语言代码"_s, u"en"_s, u"例如 en"_s}}};
    auto asking = askNotebookFields(this, u"vocabulary-create-dialog"_s, u"新建单词本"_s, std::move(rows), u"创建"_s);
    const std::optional<QStringList> fields = co_await std::move(asking);
    if (!self || !fields || text::trim(fields->at(0)).isEmpty())
        co_return;
    // Codes are trimmed and lowercased, so " EN " is sent as "en".
    const QByteArray body = notebook_api::vocabularyNotebookBody(text::trim(fields->at(0)), text::trim(fields->at(1)).toLower());
    auto sending = notebook_api::createNotebook(api(), NotebookKind::vocabulary, body);
    auto operating = operate(std::move(sending));
    co_await std::move(operating);
    // operate() returns normally even when the page was destroyed during its wait, so each caller
    // needs this test of its own before it uses listing().
    if (!self)
        co_return;
    auto reloading = listing().loadNotebooks();
    co_await std::move(reloading);
}

QCoro::Task<void> VocabularyPage::addEntry()
{
    QPointer<VocabularyPage> self(this);
    const std::optional<qint64> id = listing().selectedId();
    if (!id)
        co_return;
    const OnlineNotebook* notebook = listing().selectedNotebook();
    // Offers the notebook's own language, or "en" if the record or its code is missing. The value
    // is copied before the dialog's wait, after which the notebook pointer may no longer be valid.
    const QString lang = notebook && notebook->langCode ? *notebook->langCode : u"en"_s;
    QList<QList<NotebookDialogField>> rows{{{u"vocabulary-word"_s, u"单词"_s, {}, {}}},
                                           {{u"vocabulary-word-lang"_s, u"源语言"_s, lang, {}},
                                            {u"vocabulary-word-target"_s, u"目标语言"_s, u"zh"_s, {}}}};
    auto asking = askNotebookFields(this, u"vocabulary-add-dialog"_s, u"添加词条"_s, std::move(rows), u"添加"_s);
    const std::optional<QStringList> fields = co_await std::move(asking);
    if (!self || !fields || text::trim(fields->at(0)).isEmpty())
        co_return;
    const QByteArray body =
        notebook_api::wordBody(text::trim(fields->at(0)), text::trim(fields->at(1)).toLower(), text::trim(fields->at(2)).toLower());
    auto sending = notebook_api::addEntry(api(), NotebookKind::vocabulary, *id, body);
    auto operating = operate(std::move(sending));
    co_await std::move(operating);
    if (!self)
        co_return;
    // Reloads the notebook that the word was sent to, using the id taken before the dialog opened.
    auto reloading = reloadEntries(*id);
    co_await std::move(reloading);
}

QCoro::Task<void> VocabularyPage::makeCurrent()
{
    QPointer<VocabularyPage> self(this);
    const std::optional<qint64> id = listing().selectedId();
    if (!id)
        co_return;
    auto sending = notebook_api::makeCurrent(api(), NotebookKind::vocabulary, *id);
    auto operating = operate(std::move(sending));
    co_await std::move(operating);
    if (!self)
        co_return;
    // Fetches the notebooks again, because their isCurrent flags decide whether the button stays
    // visible.
    auto reloading = listing().loadNotebooks();
    co_await std::move(reloading);
}

QCoro::Task<void> VocabularyPage::deleteEntry(qint64 id)
{
    QPointer<VocabularyPage> self(this);
    auto sending = notebook_api::removeEntry(api(), NotebookKind::vocabulary, id);
    auto operating = operate(std::move(sending));
    co_await std::move(operating);
    if (!self)
        co_return;
    // Read after the request, so the words of the notebook selected by then are loaded. With no
    // selection there is nothing to reload.
    if (const std::optional<qint64> selected = listing().selectedId()) {
        auto reloading = reloadEntries(*selected);
        co_await std::move(reloading);
    }
}

// Lets a failed reload end quietly, so the calling action finishes normally. Nothing here uses the
// page after the wait, which is why there is no QPointer.
QCoro::Task<void> VocabularyPage::reloadEntries(qint64 id)
{
    try {
        auto reloading = listing().loadEntries(id);
        co_await std::move(reloading);
    } catch (const std::exception&) {
        // The words stay as they were; the action's notice has been shown.
    }
}
