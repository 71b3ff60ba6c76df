/*
 * Adapts the shared notebook page to sentences: its texts, its chips and rows, and the actions to
 * create, select as current, add and remove. Each action is a coroutine that asks in a dialog
 * where it needs input or consent, sends one notebook_api request, reloads through listing() and
 * then shows its own notice. The page may be destroyed during any wait, so each action holds a
 * QPointer to itself and tests it before using the page again. A failed request shows its error
 * text and ends the action.
 */
#include "gui/online/sentences_page.h"

#include "core/base/errors.h"
#include "core/base/task.h"
#include "gui/ui/page_factories.h"
#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "gui/ui/theme.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;

namespace {

// Puts the word "null" in place of a missing language code, so the arrow in chipLabel() still has
// text on both sides.
QString orNull(const std::optional<QString>& text)
{
    return text ? *text : u"null"_s;
}

} // namespace

// The page is made without a parent, so the caller of the factory has to take it over.
void SentencesPage::registerPage(PageFactories& pages, ApiClient& api)
{
    pages.set(PageSlot::sentences, [&api](const PageContext&) -> QWidget* { return new SentencesPage(api); });
}

// Designated initialisers must follow the order in which the struct declares its members, so a new
// text has to be put in at its proper place.
SentencesPage::SentencesPage(ApiClient& api, QWidget* parent)
    : NotebookPage(api, NotebookKind::sentences,
                   {.key = u"sentences"_s,
                    .eyebrow = u"SENTENCES"_s,
                    .title = u"句子本"_s,
                    .description = u"收藏表达、翻译、来源和上下文，保留旧用户已有句子数据。"_s,
                    .createLabel = u"新建句子本"_s,
                    .searchHint = u"搜索句子内容"_s,
                    .addLabel = u"收藏句子"_s,
                    .addIcon = u"bookmark_add"_s,
                    .emptyTitle = u"这里还是空的"_s,
                    .emptyMessage = u"收藏一条想记住的表达。"_s,
                    .noneIcon = u"format_quote"_s,
                    .noneTitle = u"还没有句子本"_s,
                    .noneMessage = u"创建后即可收藏表达和翻译。"_s,
                    .noneAction = u"创建句子本"_s},
                   parent)
{
}

// A notebook "Travel" with source language en and no translation language reads "Travel ·
// en→null".
QString SentencesPage::chipLabel(const OnlineNotebook& notebook) const
{
    return notebook.name + u" · "_s + orNull(notebook.langCode) + u"→"_s + orNull(notebook.translationLangCode);
}

// False without a selection and for the notebook that is already current. A selected id with no
// matching record in the list counts as not current, so the button shows.
bool SentencesPage::makeCurrentShown() const
{
    const OnlineNotebook* selected = listing().selectedNotebook();
    return listing().selectedId() && !(selected && selected->isCurrent);
}

QWidget* SentencesPage::entryRow(const NotebookEntry& entry, QWidget* parent)
{
    const AppTheme& theme = KorrinTheme::current();
    QWidget* avatar = notebookAvatar(u"format_quote"_s, u"句子"_s, theme.primaryContainer, theme.primary, parent);
    // An entry without a translation but with the source "Emma" reads "暂无翻译 · 来源：Emma".
    QString detail = entry.translation.isEmpty() ? u"暂无翻译"_s : entry.translation;
    if (!entry.source.isEmpty())
        detail += u" · 来源："_s + entry.source;
    // row() creates the button and hands it back through this pointer, which the connect() below
    // relies on.
    QAbstractButton* remove = nullptr;
    QWidget* line = row(avatar, entry.text, detail, u"移除"_s, &remove, parent);
    // The click comes long after this call, so the handler keeps the id and not the reference to
    // the entry.
    const qint64 id = entry.id;
    connect(remove, &QAbstractButton::clicked, this, [this, id] { startTask(this, deleteEntry(id)); });
    return line;
}

QCoro::Task<void> SentencesPage::createNotebook()
{
    QPointer<SentencesPage> self(this);
    // The inner lists are the lines of the dialog, but the answers come back as one flat list in
    // the same order: 0 name, 1 source language, 2 translation language, 3 description. A field
    // added in between shifts the indexes used below.
    QList<QList<NotebookDialogField>> rows{
        {{u"sentences-notebook-name"_s, u"名称"_s, {}, {}}},
        {{u"sentences-notebook-lang"_s, u"源语言"_s, u"en"_s, {}},
         {u"sentences-notebook-translation-lang"_s, u"翻译语言"_s, u"zh"_s, {}}},
        {{u"sentences-notebook-description"_s, u"说明（可选）"_s, {}, {}, 2}}};
    auto asking = askNotebookFields(this, u"sentences-create-dialog"_s, u"新建句子本"_s, std::move(rows), u"创建"_s);
    const std::optional<QStringList> fields = co_await std::move(asking);
    // The page is tested first, then whether the dialog gave an answer at all, then the name. A
    // name of spaces only ends the action without a notice.
    if (!self || !fields || text::trim(fields->at(0)).isEmpty())
        co_return;
    try {
        const QByteArray body = notebook_api::sentenceNotebookBody(
            text::trim(fields->at(0)), notebook_api::optionalText(fields->at(3)), text::trim(fields->at(1)).toLower(),
            text::trim(fields->at(2)).toLower());
        auto sending = notebook_api::createNotebook(api(), NotebookKind::sentences, body);
        const json::Document answer = co_await std::move(sending);
        // The new notebook can only be selected by its id, so an answer without one is thrown as
        // an error and reported by the catch below like a failed request.
        const std::optional<qint64> id = notebook_api::numericId(json::member(answer, "id"));
        if (!id)
            throw TypeError(u"新建句子本的回答缺少编号"_s);
        if (!self)
            co_return;
        // Has to come before loadNotebooks(), so that the reload already knows which notebook to
        // select.
        listing().preselect(*id);
    } catch (const std::exception& e) {
        if (self)
            notify(errorMessage(e));
        co_return;
    }
    auto reloading = listing().loadNotebooks();
    co_await std::move(reloading);
    if (self)
        notify(u"句子本已创建"_s);
}

QCoro::Task<void> SentencesPage::makeCurrent()
{
    QPointer<SentencesPage> self(this);
    // Copied before the first wait, so the request keeps its target even if the selection changes
    // meanwhile.
    const std::optional<qint64> id = listing().selectedId();
    if (!id)
        co_return;
    try {
        auto sending = notebook_api::makeCurrent(api(), NotebookKind::sentences, *id);
        co_await std::move(sending);
    } catch (const std::exception& e) {
        if (self)
            notify(errorMessage(e));
        co_return;
    }
    if (!self)
        co_return;
    // The isCurrent flags are part of the notebook records, so the notebooks are loaded again and
    // not the sentences. makeCurrentShown() then works from the new flags.
    auto reloading = listing().loadNotebooks();
    co_await std::move(reloading);
    if (self)
        notify(u"已设为当前句子本"_s);
}

// Stores a sentence in the notebook that was selected when the dialog opened; the same id serves
// the request and the reload.
QCoro::Task<void> SentencesPage::addEntry()
{
    QPointer<SentencesPage> self(this);
    const std::optional<qint64> id = listing().selectedId();
    if (!id)
        co_return;
    const OnlineNotebook* notebook = listing().selectedNotebook();
    // The language is copied out now, because the notebook pointer belongs to the listing and may
    // no longer be valid after the dialog's wait.
    const std::optional<QString> lang = notebook ? notebook->langCode : std::nullopt;
    QList<QList<NotebookDialogField>> rows{{{u"sentences-sentence"_s, u"句子"_s, {}, {}, 3}},
                                           {{u"sentences-translation"_s, u"翻译（可选）"_s, {}, {}, 2}},
                                           {{u"sentences-source"_s, u"来源（可选）"_s, {}, {}}},
                                           {{u"sentences-context"_s, u"上下文（可选）"_s, {}, {}, 2}},
                                           {{u"sentences-note"_s, u"笔记（可选）"_s, {}, {}, 2}}};
    auto asking = askNotebookFields(this, u"sentences-add-dialog"_s, u"收藏句子"_s, std::move(rows), u"收藏"_s);
    const std::optional<QStringList> fields = co_await std::move(asking);
    if (!self || !fields || text::trim(fields->at(0)).isEmpty())
        co_return;
    // The dialog order is 0 sentence, 1 translation, 2 source, 3 context, 4 note. The assignments
    // below do not follow that order, so check the index when changing a field.
    notebook_api::CollectedSentence sentence;
    sentence.sentence = text::trim(fields->at(0));
    sentence.translation = notebook_api::optionalText(fields->at(1));
    sentence.langCode = lang;
    sentence.note = notebook_api::optionalText(fields->at(4));
    sentence.source = notebook_api::optionalText(fields->at(2));
    sentence.context = notebook_api::optionalText(fields->at(3));
    try {
        auto sending = notebook_api::addEntry(api(), NotebookKind::sentences, *id, sentence.toJson());
        co_await std::move(sending);
        if (!self)
            co_return;
        // The reload is inside the try block, so if it throws, its error is shown in place of the
        // success notice.
        auto reloading = listing().loadEntries(*id);
        co_await std::move(reloading);
    } catch (const std::exception& e) {
        if (self)
            notify(errorMessage(e));
        co_return;
    }
    if (self)
        notify(u"句子已收藏"_s);
}

QCoro::Task<void> SentencesPage::deleteEntry(qint64 id)
{
    QPointer<SentencesPage> self(this);
    auto asking = confirmNotebookRemoval(this, u"sentences-remove-dialog"_s, u"移除句子"_s,
                                         u"确定从句子本移除这条内容吗？"_s, u"移除"_s);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    try {
        auto sending = notebook_api::removeEntry(api(), NotebookKind::sentences, id);
        co_await std::move(sending);
        if (!self)
            co_return;
        // The selection is read only now, as it may have changed during the dialog or the request.
        // The removal itself needs just the entry id, and with nothing selected there is no list
        // to reload.
        if (const std::optional<qint64> selected = listing().selectedId()) {
            auto reloading = listing().loadEntries(*selected);
            co_await std::move(reloading);
        }
    } catch (const std::exception& e) {
        if (self)
            notify(errorMessage(e));
        co_return;
    }
    if (self)
        notify(u"句子已移除"_s);
}
