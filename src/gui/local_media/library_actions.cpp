/*
 * Builds the library page's menus and runs the operations behind their entries. A triggered entry
 * starts a coroutine through startTask(). The public ones leave at once while m_state.busy is set,
 * and edits, batches and album changes then pass through changing() to a private run function.
 * That function asks its questions in dialogs, writes through m_store and calls load() so the page
 * shows the stored result. Sorting, the legacy import and playing an item go without changing().
 * Where a coroutine goes on after a suspension, it first tests a QPointer to itself, because the
 * object may have been destroyed during the wait.
 */
#include "gui/local_media/library_actions.h"

#include "gui/ui/plain_label.h"
#include "core/base/task.h"
#include "core/base/errors.h"
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"
#include "gui/local_media/legacy_import_page.h"
#include "gui/ui/service_scope.h"
#include "gui/local_media/library_dialogs.h"
#include "gui/local_media/library_import.h"
#include "gui/appearance/settings_page.h"
#include "gui/ui/navigator.h"
#include "gui/ui/app_root.h"
#include "gui/ui/page_factories.h"

#include <QMenu>
#include <QPointer>

namespace {

// The key becomes the entry's object name. Whatever is not rename yields "delete", so a further
// AlbumAction value would need its own branch here.
QString entryKey(AlbumAction action)
{
    return action == AlbumAction::rename ? QStringLiteral("rename") : QStringLiteral("delete");
}

QString entryKey(MediaEdit edit)
{
    switch (edit) {
    case MediaEdit::subtitle: return QStringLiteral("subtitle");
    case MediaEdit::translation: return QStringLiteral("translation");
    case MediaEdit::title: return QStringLiteral("title");
    case MediaEdit::album: return QStringLiteral("album");
    case MediaEdit::remove: return QStringLiteral("delete");
    }
    // Reached only for a value that no case lists; addEntry() would then set an empty object name.
    return {};
}

// The two album commands borrow the AlbumAction keys, so renaming has the object name "rename" in
// both the management menu and the album menu.
QString entryKey(LibraryCommand command)
{
    switch (command) {
    case LibraryCommand::create: return QStringLiteral("create");
    case LibraryCommand::renameAlbum: return entryKey(AlbumAction::rename);
    case LibraryCommand::deleteAlbum: return entryKey(AlbumAction::remove);
    case LibraryCommand::select: return QStringLiteral("select");
    case LibraryCommand::sort: return QStringLiteral("sort");
    case LibraryCommand::rescan: return QStringLiteral("rescan");
    case LibraryCommand::legacy: return QStringLiteral("legacy");
    }
    return {};
}

// The menu owns the new action. It is returned so that the caller can connect its triggered
// signal.
QAction* addEntry(QMenu* menu, const QString& value, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(value);
    return action;
}

// New primary subtitles: the new cues, and the learning state that belonged to the old ones
// dropped; the item's own settings, position and study time stay.
LocalMediaItem withNewSubtitles(const LocalMediaItem& item, const QList<LocalSubtitle>& cues)
{
    // A field left out of copyWith() keeps its value, so the per-cue containers have to be named
    // here with empty values. Left out, marks and notes made for the old cues would be carried
    // over to the new ones. A further per-cue field on the item belongs in this list too.
    return item.copyWith({
        .subtitles = cues,
        .mastered = LocalCueSet{},
        .ignored = LocalCueSet{},
        .wrong = LocalCueSet{},
        .reviewAt = LocalCueTimes{},
        .reviewStartedAt = LocalCueTimes{},
        .reviewProgress = LocalCueTimes{},
        .notes = LocalCueTexts{},
        .history = LocalCueHistories{},
        .screenshots = LocalCueTexts{},
        .selectedSubtitle = 0,
    });
}


} // namespace

// Only a reference to the import part is kept, so that object has to live at least as long as this
// one.
LocalMediaLibraryActions::LocalMediaLibraryActions(LocalMediaLibraryController& controller,
                                                   LocalMediaLibraryImport& import)
    : LocalMediaLibraryPart(controller), m_import(import)
{
}

// The entries reflect the state at the moment of the call: a menu built with no album open has no
// album entries, even if one is opened later. Build a new menu for each showing.
QMenu* LocalMediaLibraryActions::createManagementMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("library-management-menu"));
    QPointer<LocalMediaLibraryActions> self(this);
    // This helper captures by reference because it is used only during this call. The inner lambda
    // runs later, when the entry is chosen, so it holds copies of the guarded pointer and the
    // command.
    auto entry = [&](LibraryCommand command, const QString& text) {
        connect(addEntry(menu, entryKey(command), text), &QAction::triggered, this, [self, command] {
            if (self)
                startTask(self, self->manage(command)); // album entries act on the album open when chosen
        });
    };
    entry(LibraryCommand::create, QStringLiteral("新建专辑"));
    if (m_state.album) {
        entry(LibraryCommand::renameAlbum, QStringLiteral("重命名当前专辑"));
        entry(LibraryCommand::deleteAlbum, QStringLiteral("删除当前专辑"));
    }
    // One entry serves both directions, since manage() flips the mode; the text tells which way it
    // will go.
    entry(LibraryCommand::select, m_state.selecting ? QStringLiteral("结束批量选择") : QStringLiteral("批量选择媒体"));
    entry(LibraryCommand::sort, QStringLiteral("排序设置"));
    // Rescanning works on the library's directories, so the entry is left out when there are none.
    if (!m_state.data->library().directories().isEmpty())
        entry(LibraryCommand::rescan, QStringLiteral("重新扫描目录"));
    entry(LibraryCommand::legacy, QStringLiteral("导入旧版媒体库"));
    return menu;
}

// Here the album name is copied into the entries, so they act on that album whatever the page has
// open when one is chosen. The management menu differs: it looks up the open album at that moment.
QMenu* LocalMediaLibraryActions::createAlbumMenu(const QString& album, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("album-menu"));
    menu->setToolTip(plainToolTip(QStringLiteral("管理专辑 ") + album));
    QPointer<LocalMediaLibraryActions> self(this);
    for (const auto& [action, text] : {std::pair{AlbumAction::rename, QStringLiteral("重命名专辑")},
                                       std::pair{AlbumAction::remove, QStringLiteral("删除专辑")}}) {
        // The init capture copies the enum value. The binding itself refers into the loop's
        // temporary list, which is gone by the time the entry is triggered.
        connect(addEntry(menu, entryKey(action), text), &QAction::triggered, this, [self, album, action = action] {
            if (self)
                startTask(self, self->manageAlbum(album, action));
        });
    }
    return menu;
}

// The entries carry the item's id rather than a pointer to the item. edit() looks the id up again
// when an entry is chosen, so a reload while the menu is open does no harm, and an id that has
// vanished simply does nothing.
QMenu* LocalMediaLibraryActions::createMediaMenu(const QString& itemId, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("media-menu"));
    QPointer<LocalMediaLibraryActions> self(this);
    const QList<std::pair<MediaEdit, QString>> entries{{MediaEdit::subtitle, QStringLiteral("添加 / 替换原文字幕")},
                                                       {MediaEdit::translation, QStringLiteral("添加 / 替换译文字幕")},
                                                       {MediaEdit::title, QStringLiteral("重命名")},
                                                       {MediaEdit::album, QStringLiteral("移动到专辑")},
                                                       {MediaEdit::remove, QStringLiteral("移除媒体")}};
    for (const auto& [edit, text] : entries) {
        connect(addEntry(menu, entryKey(edit), text), &QAction::triggered, this, [self, itemId, edit = edit] {
            if (self)
                startTask(self, self->edit(itemId, edit));
        });
    }
    return menu;
}

// Dispatches one command. Only creating an album is wrapped in changing() at this point;
// manageAlbum() does that for itself, and the sort dialog, the rescan and the legacy import are
// awaited directly.
QCoro::Task<void> LocalMediaLibraryActions::manage(LibraryCommand command)
{
    if (m_state.busy)
        co_return;
    if (command == LibraryCommand::select) {
        // The selection is emptied on entering the mode as well as on leaving it, so batch
        // selection starts from nothing.
        m_state.selecting = !m_state.selecting;
        m_state.selected.clear();
        render();
    } else if (command == LibraryCommand::sort) {
        auto sorting = sortDialog();
        co_await std::move(sorting);
    } else if (command == LibraryCommand::rescan) {
        auto scanning = m_import.rescan();
        co_await std::move(scanning);
    } else if (command == LibraryCommand::legacy) {
        auto opening = openLegacyImport();
        co_await std::move(opening);
    } else if (command == LibraryCommand::create) {
        auto creating = changing([this] { return createAlbum(); });
        co_await std::move(creating);
    } else if ((command == LibraryCommand::renameAlbum || command == LibraryCommand::deleteAlbum) && m_state.album) {
        // The open album is read now and passed by value, so the operation keeps its name even if
        // the page moves to another album during the dialogs. With no album open, both commands
        // fall through and do nothing.
        auto managing = manageAlbum(*m_state.album,
                                    command == LibraryCommand::renameAlbum ? AlbumAction::rename : AlbumAction::remove);
        co_await std::move(managing);
    }
}

// Asks for a name, stores the album, reloads and then opens it. Cancelling the dialog ends it
// before the store is touched.
QCoro::Task<void> LocalMediaLibraryActions::createAlbum()
{
    QPointer<LocalMediaLibraryActions> self(this);
    auto asking = library_dialogs::askText(m_host, QStringLiteral("新建专辑"), QStringLiteral("专辑名称"), QString());
    const std::optional<QString> name = co_await std::move(asking);
    // The object is tested before the answer: after a suspension no member may be used until self
    // is known to be alive.
    if (!self || !name)
        co_return;
    auto creating = m_store->createAlbum(*name);
    co_await std::move(creating);
    if (!self)
        co_return;
    // The reload comes before openAlbum(), so the page already has the new album in its data when
    // it switches to it.
    auto reloading = load();
    co_await std::move(reloading);
    if (self)
        openAlbum(*name);
}

// Entry point for the menus and for manage(). The parameters are taken by value because the
// coroutine outlives the call that started it; references could dangle after the first suspension.
QCoro::Task<void> LocalMediaLibraryActions::manageAlbum(QString album, AlbumAction action)
{
    if (m_state.busy)
        co_return;
    auto running = changing([this, album, action] { return runManageAlbum(album, action); });
    co_await std::move(running);
}

// Renaming returns early from its own branch; the code after it handles deletion, which asks once
// or twice depending on the answer and the number of items.
QCoro::Task<void> LocalMediaLibraryActions::runManageAlbum(QString album, AlbumAction action)
{
    QPointer<LocalMediaLibraryActions> self(this);
    if (action == AlbumAction::rename) {
        auto asking = library_dialogs::askText(m_host, QStringLiteral("重命名专辑"), QStringLiteral("专辑名称"), album);
        const std::optional<QString> name = co_await std::move(asking);
        if (!self || !name)
            co_return;
        auto renaming = m_store->renameAlbum(album, *name);
        co_await std::move(renaming);
        if (!self)
            co_return;
        // If the page shows the renamed album, it follows to the new name before load(), since the
        // old name no longer stands for an album. The comparison is made after the dialog, so a
        // page that has since moved elsewhere stays where it is.
        if (m_state.album == album)
            m_state.album = *name;
        auto reloading = load();
        co_await std::move(reloading);
        co_return;
    }
    // Counted in the data of the last load. The number is used for the dialog texts and to decide
    // on the second question; the store is given the album name, not this count.
    qsizetype count = 0;
    for (const auto& item : m_state.data->items())
        if (item.album() == album)
            ++count;
    // The numbers stand for the dialog's answers: 1 for the first button passed below (remove the
    // copies), 2 for the second (keep the media), 0 for neither.
    enum { cancel = 0, removeCopies = 1, keepMedia = 2 };
    auto asking = library_dialogs::choose(
        m_host, QStringLiteral("album-delete"), QStringLiteral("删除专辑「%1」？").arg(album),
        QStringLiteral("专辑包含 %1 个媒体。保留媒体会将它们移到默认专辑，并保留学习记录。"
                       "移除副本会删除应用内媒体与学习记录。原始文件始终保留。")
            .arg(count),
        QStringLiteral("移除媒体副本"), QStringLiteral("album-delete-remove"), library_dialogs::AnswerTone::destructive,
        QStringLiteral("保留媒体"),
        QStringLiteral("album-delete-keep"));
    const int answer = co_await std::move(asking);
    if (!self || answer == cancel)
        co_return;
    const bool remove = answer == removeCopies;
    // Removing copies also deletes learning records, so it is confirmed a second time. An empty
    // album skips this: with count 0 there is nothing to lose, and keeping the media never asks
    // again.
    if (remove && count > 0) {
        auto confirming = library_dialogs::confirm(m_host, QStringLiteral("确认移除 %1 个媒体副本？").arg(count),
                                                   QStringLiteral("这些媒体的本地学习记录也会移除，原始媒体文件不会改动。"),
                                                   QStringLiteral("确认移除"), library_dialogs::AnswerTone::destructive);
        const bool confirmed = co_await std::move(confirming);
        if (!self || !confirmed)
            co_return;
    }
    auto deleting = m_store->deleteAlbum(album, remove);
    co_await std::move(deleting);
    if (!self)
        co_return;
    auto reloading = load();
    co_await std::move(reloading);
}

// Looks the item up, then runs the edit inside changing(). An unknown id ends quietly.
QCoro::Task<void> LocalMediaLibraryActions::edit(QString itemId, MediaEdit action)
{
    if (m_state.busy)
        co_return;
    const LocalMediaItem* found = m_state.item(itemId);
    if (!found)
        co_return;
    // Copied because found points into the page's loaded data, which a reload during the dialogs
    // may replace.
    const LocalMediaItem item = *found;
    auto running = changing([this, item, action] { return runEdit(item, action); });
    co_await std::move(running);
}

// Edits apply to the item as the store holds it when the edit is saved, not to the copy of the
// last load: learning progress saved meanwhile (by the learning screen or another library page)
// must survive a rename or new subtitles.
QCoro::Task<void> LocalMediaLibraryActions::runEdit(LocalMediaItem item, MediaEdit action)
{
    // Three paths share this function: title and album ask for text, removal asks for a
    // confirmation, and what remains picks a subtitle file. The first two return from their own
    // blocks.
    QPointer<LocalMediaLibraryActions> self(this);
    const QString id = item.id();
    if (action == MediaEdit::title || action == MediaEdit::album) {
        const bool title = action == MediaEdit::title;
        auto asking = title ? library_dialogs::askText(m_host, QStringLiteral("重命名媒体"), QStringLiteral("媒体名称"),
                                                       item.title())
                            : library_dialogs::askText(m_host, QStringLiteral("移动到专辑"), QStringLiteral("专辑名称"),
                                                       item.album());
        const std::optional<QString> name = co_await std::move(asking);
        if (!self)
            co_return;
        // Without a name neither branch runs and control falls through to the reload. The title is
        // changed by an edit function on the stored item; the album goes through moveMany() with a
        // set of one id, the same call the batch move uses.
        if (name && title) {
            const QString newTitle = *name;
            auto saving = m_store->update(id, [newTitle](const LocalMediaItem& current) {
                return current.copyWith({.title = newTitle});
            });
            co_await std::move(saving);
        } else if (name) {
            auto moving = m_store->moveMany(QSet<QString>{id}, *name);
            co_await std::move(moving);
        }
        if (!self)
            co_return;
        // Reloads also after a cancelled dialog.
        auto reloading = load();
        co_await std::move(reloading);
        co_return;
    }
    // The texts and the question use the copy from the last load; the removal itself goes by id.
    if (action == MediaEdit::remove) {
        auto confirming = library_dialogs::confirm(m_host, QStringLiteral("移除「%1」？").arg(item.title()),
                                                   QStringLiteral("移除应用内的媒体副本和本地学习记录。你原来选择的文件会保留。"),
                                                   QStringLiteral("移除"), library_dialogs::AnswerTone::destructive);
        const bool confirmed = co_await std::move(confirming);
        if (!self || !confirmed)
            co_return;
        auto removing = m_store->remove(id);
        co_await std::move(removing);
        if (!self)
            co_return;
        auto reloading = load();
        co_await std::move(reloading);
        co_return;
    }
    const bool translation = action == MediaEdit::translation;
    FileDialogs* dialogs = ServiceScope::fileDialogs(m_host);
    // A missing dialog service is reported by throwing, unlike a cancelled dialog, which returns
    // quietly.
    if (!dialogs)
        throw StateError(QStringLiteral("无法打开文件选择窗口"));
    OpenFileOptions options;
    options.title = translation ? QStringLiteral("选择译文字幕") : QStringLiteral("选择原文字幕");
    options.groups = {localImportFileTypes(true)};
    auto picking = dialogs->openFile(options);
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path)
        co_return;
    // The file is read before the confirmation and before the store is touched, so a file that
    // cannot be read stops the edit with the stored subtitles unchanged.
    auto reading = readLocalSubtitles(*path, localFileName(*path));
    const QList<LocalSubtitle> cues = co_await std::move(reading);
    if (!self)
        co_return;

    if (translation) {
        // Filled on the worker by the edit; read only after the update has finished.
        auto matched = std::make_shared<std::pair<qsizetype, qsizetype>>(0, 0);
        // The cues and the shared counter are captured by value, so they stay valid for as long as
        // the store keeps the function. The checks are made on the current item, because its
        // subtitles may have changed since the last load.
        auto saving = m_store->update(id, [cues, matched](const LocalMediaItem& current) {
            if (current.subtitles().isEmpty())
                throw StateError(QStringLiteral("请先添加原文字幕"));
            // Translations are attached to existing cues, so the item needs original subtitles
            // first. No match at all is treated as a wrong file and throws instead of returning a
            // changed item; a partial match is accepted.
            const LocalTranslationMatch match = matchLocalTranslations(current.subtitles(), cues);
            if (match.matched == 0)
                throw StateError(QStringLiteral("译文时间与原文没有匹配，请检查所选字幕"));
            *matched = {match.matched, current.subtitles().size()};
            return current.copyWith({.subtitles = match.subtitles});
        });
        // An empty result means there is no saved item to report on, so neither the message nor
        // the reload follows.
        const std::optional<LocalMediaItem> saved = co_await std::move(saving);
        if (!self || !saved)
            co_return;
        // The second number is the count of original cues, not of lines in the chosen file: 95
        // matches against 120 original cues read as 95 / 120.
        message(QStringLiteral("已匹配 %1 / %2 句译文").arg(matched->first).arg(matched->second));
    } else {
        // Replacing subtitles drops the learning state tied to the old cues, hence the question.
        // An item loaded without subtitles goes straight to saving.
        if (!item.subtitles().isEmpty()) {
            auto confirming = library_dialogs::confirm(
                m_host, QStringLiteral("替换原文字幕？"),
                QStringLiteral("重新导入原文字幕会清除这份媒体的逐句学习记录、译文与笔记。原始文件不会改动。"),
                QStringLiteral("替换字幕"), library_dialogs::AnswerTone::plain);
            const bool confirmed = co_await std::move(confirming);
            if (!self || !confirmed)
                co_return;
        }
        auto saving = m_store->update(id, [cues](const LocalMediaItem& current) {
            return withNewSubtitles(current, cues);
        });
        co_await std::move(saving);
        if (!self)
            co_return;
    }
    auto reloading = load();
    co_await std::move(reloading);
}

QCoro::Task<void> LocalMediaLibraryActions::batch(BatchAction action)
{
    if (m_state.busy || m_state.selected.isEmpty())
        co_return;
    // The ids are copied before anything suspends, so the batch covers exactly what was selected
    // when it was started.
    const QSet<QString> ids = m_state.selected.toSet();
    auto running = changing([this, action, ids] { return runBatch(action, ids); });
    co_await std::move(running);
}

// Moves or removes the given ids; what is not a move is treated as a removal. Cancelling a dialog
// returns before the end, which leaves the selection and the mode as they were, so the user can
// try again.
QCoro::Task<void> LocalMediaLibraryActions::runBatch(BatchAction action, QSet<QString> ids)
{
    QPointer<LocalMediaLibraryActions> self(this);
    const qsizetype n = ids.size();
    if (action == BatchAction::move) {
        // The suggested target is the open album, or the default album when none is open.
        auto asking = library_dialogs::askText(m_host, QStringLiteral("批量移动媒体"), QStringLiteral("目标专辑名称"),
                                               m_state.album.value_or(localDefaultAlbum()));
        const std::optional<QString> name = co_await std::move(asking);
        if (!self || !name)
            co_return;
        auto confirming = library_dialogs::confirm(m_host, QStringLiteral("移动 %1 个媒体？").arg(n),
                                                   QStringLiteral("移动到「%1」，保留全部学习记录与原始文件。").arg(*name),
                                                   QStringLiteral("确认移动"), library_dialogs::AnswerTone::plain);
        const bool confirmed = co_await std::move(confirming);
        if (!self || !confirmed)
            co_return;
        auto moving = m_store->moveMany(ids, *name);
        co_await std::move(moving);
    } else {
        auto confirming = library_dialogs::confirm(m_host, QStringLiteral("移除 %1 个媒体？").arg(n),
                                                   QStringLiteral("会移除应用内副本和这些媒体的本地学习记录。原始媒体文件不会改动。"),
                                                   QStringLiteral("确认移除"), library_dialogs::AnswerTone::destructive);
        const bool confirmed = co_await std::move(confirming);
        if (!self || !confirmed)
            co_return;
        auto removing = m_store->removeMany(ids);
        co_await std::move(removing);
    }
    if (!self)
        co_return;
    // The selection is dropped before the reload, because it may name items that have just been
    // removed or moved out of view. render() shows this at once instead of waiting for load().
    m_state.selected.clear();
    m_state.selecting = false;
    render();
    auto reloading = load();
    co_await std::move(reloading);
}

QCoro::Task<void> LocalMediaLibraryActions::sortDialog()
{
    QPointer<LocalMediaLibraryActions> self(this);
    // This operation does not go through changing(), so it catches for itself and hands the error
    // to fail(). The handler also tests self, since an exception can arrive after the object is
    // gone.
    try {
        auto asking = library_dialogs::sortPreferences(m_host, m_state.data->library().preferences());
        const std::optional<LocalLibraryPreferences> chosen = co_await std::move(asking);
        if (!self || !chosen)
            co_return;
        auto saving = m_store->savePreferences(*chosen);
        co_await std::move(saving);
        if (!self)
            co_return;
        auto reloading = load();
        co_await std::move(reloading);
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
}

QCoro::Task<void> LocalMediaLibraryActions::openLegacyImport()
{
    Navigator* navigator = Navigator::of(m_host);
    if (!navigator)
        co_return;
    QPointer<LocalMediaLibraryActions> self(this);
    // Resumes once the page has been left. It was given the store itself, so the reload below
    // brings in what it imported.
    auto showing = navigator->pushAndWait(new LocalLegacyImportPage(*m_store));
    co_await std::move(showing);
    if (!self)
        co_return;
    auto reloading = load();
    co_await std::move(reloading);
}

void LocalMediaLibraryActions::openSettings()
{
    if (m_state.busy)
        return;
    openSettingsPage(m_host);
}

// Selection mode decides what a tap means. play() is public and repeats the busy test for callers
// that come to it directly.
void LocalMediaLibraryActions::activate(const QString& itemId)
{
    if (m_state.busy)
        return;
    if (m_state.selecting)
        m_controller.toggleSelected(itemId);
    else
        startTask(this, play(itemId));
}

QCoro::Task<void> LocalMediaLibraryActions::play(QString itemId)
{
    if (m_state.busy)
        co_return;
    const LocalMediaItem* found = m_state.item(itemId);
    if (!found)
        co_return;
    const AppRoot* root = AppRoot::of(m_host);
    // With no root the factory stays empty, which takes the same path as a root that has no
    // learning page set: a message and no navigation.
    const LearningPageFactory factory = root ? root->pages().learningPage() : LearningPageFactory();
    if (!factory) {
        message(QStringLiteral("学习页面暂未开放"));
        co_return;
    }
    Navigator* navigator = Navigator::of(m_host);
    if (!navigator)
        co_return;
    QPointer<LocalMediaLibraryActions> self(this);
    // found is dereferenced before the first suspension, while the loaded data it points into is
    // unchanged. The callback may be called while the screen is open; it holds the guarded pointer
    // because the screen could outlast this object.
    QWidget* screen = factory(*found, *m_store, m_state.layout, [self](LocalMediaLayout layout) {
        if (self) {
            self->m_state.layout = layout;
            self->render();
        }
    });
    auto showing = navigator->pushAndWait(screen);
    co_await std::move(showing);
    if (!self)
        co_return;
    // The screen worked on the store directly, so the page reloads to show the progress saved
    // there.
    auto reloading = load();
    co_await std::move(reloading);
}
