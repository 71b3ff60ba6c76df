/*
 * Lets a test seed a library, open the page over it and read back what the page stored.
 * Fixture::seed() turns ItemSpec values into the index file and media copies, open() puts a page
 * in the window and waits for its loading to end, and items(), library() and stored() ask the
 * store itself and not the page. seed() comes before open(), so that the page finds the items when
 * it loads. The free functions at the end look up list rows by their key role, which does not
 * depend on the displayed text.
 */
#pragma once

// Shared pieces of the library page tests: a real store in a temporary directory seeded through
// its index file, the window root, and a driver that answers the page's dialogs.

#include "core/base/json.h"
#include "core/local_media/local_media_store.h"
#include "gui/local_media/library_page.h"
#include "support/test_services.h"
#include "gui/dialog_driver.h"
#include "support/run_task.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/app_root.h"
#include "gui/local_media/library_models.h"
#include "gui/ui/navigator.h"
#include "gui/ui/notice.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QQueue>
#include <QTimer>

#include <functional>
#include <memory>

namespace library_test {

// The index makes each cue's text different: cueText(3) is "Line number 3 isn't here".
inline QString cueText(int i)
{
    return QStringLiteral("Line number %1 isn't here").arg(i);   // 4 words
}

// What a test wants to vary in an item; Fixture::item() fills in the rest. `cues` is the number of
// subtitles to generate, and the sets and review times are copied without being checked against
// it.
struct ItemSpec {
    QString id;
    QString title;
    QString album = localDefaultAlbum();
    int cues = 0;
    LocalCueSet mastered{};
    LocalCueSet ignored{};
    LocalCueTimes reviewAt{};
    qint64 positionMs = 0;
    bool video = true;
};

using DialogDriver = test_support::DialogDriver;

class Fixture {
public:
    Fixture()
    {
        m_root.provide(m_services.services.get());
        m_root.navigator()->setRoot(new QWidget);
        m_root.resize(1000, 800);
        m_root.show();
    }
    // Popped pages may be waiting for deferred deletion, which needs an event loop to run. Sending
    // those events here deletes them while the store they refer to still exists.
    ~Fixture()
    {
        m_root.navigator()->popToRoot();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LocalMediaStore& store() { return m_services->localMedia(); }
    AppRoot& root() { return m_root; }
    AppServices& services() { return *m_services; }
    test_support::FakeFileDialogs& dialogs() { return *m_services.platform.fileDialogs; }
    QString storeRoot() const { return m_services.dirs.dataDir() + QStringLiteral("/local_media"); }
    QString source(const QString& relative) const { return m_services.dirs.path(QStringLiteral("src/") + relative); }

    // Builds the item in memory only; seed() is what writes it and its media copy to disk.
    LocalMediaItem item(const ItemSpec& s) const
    {
        LocalMediaItem::Fields f;
        f.id = s.id;
        f.title = s.title;
        f.album = s.album;
        f.video = s.video;
        f.path = storeRoot() + QStringLiteral("/files/") + s.id + (s.video ? QStringLiteral(".mp4") : QStringLiteral(".mp3"));
        // Cue i starts at i * 2000 ms and lasts 1500 ms, leaving a gap of 500 ms: cue 2 runs from
        // 4000 to 5500.
        for (int i = 0; i < s.cues; ++i)
            f.subtitles << LocalSubtitle(i * 2000, i * 2000 + 1500, cueText(i), QString());
        f.mastered = s.mastered;
        f.ignored = s.ignored;
        f.reviewAt = s.reviewAt;
        f.positionMs = s.positionMs;
        return LocalMediaItem(f);
    }

    // Writes the store's index file with these items and library record, and their copies.
    void seed(const QList<ItemSpec>& specs, const LocalMediaLibrary& library = {})
    {
        // QFile does not create missing folders, so this has to come before the copies and the
        // index are opened for writing.
        QDir().mkpath(storeRoot() + QStringLiteral("/files"));
        json::Writer w;
        w.beginObject().field("version", 1).key("items").beginArray();
        for (const auto& s : specs) {
            // The same item gives both the JSON entry and the path of the copy, so the index
            // points at a file that exists.
            const LocalMediaItem it = item(s);
            it.toJson(w);
            QFile copy(it.path());
            if (copy.open(QIODevice::WriteOnly))
                copy.write("media");
        }
        w.endArray().key("library");
        library.toJson(w);
        w.endObject();
        QFile index(storeRoot() + QStringLiteral("/index.json"));
        if (index.open(QIODevice::WriteOnly | QIODevice::Truncate))
            index.write(w.bytes());
    }

    // A file outside the store.
    QString write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = source(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        return path;
    }

    // A pushed (not embedded) page over the store, loaded.
    LocalMediaLibraryPage* open(std::function<qint64()> clock = {}, bool embedded = false)
    {
        // The navigator takes the page in both cases below: as the root when embedded, otherwise
        // on top of the current root.
        auto* page = new LocalMediaLibraryPage(embedded, store());
        // The test's clock is in place before the navigator receives the page.
        if (clock)
            page->controller().setClock(std::move(clock));
        if (embedded)
            m_root.navigator()->setRoot(page);
        else
            m_root.navigator()->push(page);
        // Loading finishes through the event loop, so the loop has to run here before a test looks
        // at the rows.
        test_support::spinUntil([page] { return !page->state().loading; });
        return page;
    }

    QString notice() const { return m_root.notices()->currentText(); }

    QList<LocalMediaItem> items() { return test_support::runTask(store().list()); }
    LocalMediaLibrary library() { return test_support::runTask(store().library()); }
    // Returns a copy of the item as the store has it now, or nullopt when no item has this id.
    std::optional<LocalMediaItem> stored(const QString& id)
    {
        for (const auto& it : items())
            if (it.id() == id)
                return it;
        return std::nullopt;
    }

private:
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window holds a pointer to the services.
    test_support::TestServices m_services;
    AppRoot m_root;
};

// The stable keys of a list's rows, in order.
inline QStringList rowKeys(QListView* view)
{
    QStringList keys;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        keys << view->model()->index(r, 0).data(library_roles::KeyRole).toString();
    return keys;
}

// Asks for one exact match. The default flags of match() accept a prefix, so looking for "a1"
// could return the row "a10". An unknown key gives an invalid index.
inline QModelIndex rowByKey(QListView* view, const QString& key)
{
    const auto found = view->model()->match(view->model()->index(0, 0), library_roles::KeyRole, key, 1,
                                            Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

} // namespace library_test
