// Types a search, one key at a time, into the library page over a large library and prints the
// time from each key press to the repainted list (BENCH_VERBOSE=1 prints every key).
// usage: bench_library_search [items, default 2000] [cues per item, default 500] [query]
#include "gui/local_media/library_page.h"

#include "core/local_media/local_media_store.h"
#include "gui/local_media/library_body.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Types a query into a real library page, without a user, and times each key. library() makes the
// data in memory, main gives it to the page's controller, and the run lambda then types through
// type() into whichever list is open. The page first has to finish loading its own empty store,
// and each list has to be opened before run is called for it. The fixed clock and the review times
// made here belong together.
std::shared_ptr<const LocalLibraryData> library(int items, int cues)
{
    static const QStringList words{QStringLiteral("The one where"), QStringLiteral("Ross finds out"),
                                   QStringLiteral("Six minute English"), QStringLiteral("How to learn"),
                                   QStringLiteral("Why we sleep"), QStringLiteral("Episode")};
    QList<LocalMediaItem> list;
    list.reserve(items);
    for (int i = 0; i < items; ++i) {
        LocalMediaItem::Fields f;
        // Counts up in hexadecimal from a fixed base, so each item has its own id.
        f.id = QString::number(0x61a8c0000000LL + i, 16) + QStringLiteral("-0001");
        // The six openings take turns, so "The one where" begins items 0, 6, 12 and so on, and the
        // number keeps titles distinct. The albums take turns too: with 2000 items, each of the 40
        // holds 50.
        f.title = words[i % words.size()] + QStringLiteral(" ") + QString::number(i);
        f.album = QStringLiteral("Album %1").arg(i % 40);
        f.path = QStringLiteral("/store/files/") + f.id + QStringLiteral(".mp4");
        f.video = true;
        for (int c = 0; c < cues; ++c) {
            f.subtitles << LocalSubtitle(c * 3000, c * 3000 + 2500,
                                         QStringLiteral("It's a line of dialogue number %1 we'll practise").arg(c));
            // Cues 0, 3, 6 and so on are mastered. Review times go to every ninth cue, which is
            // also a multiple of three, so a cue with a review time is always a mastered one.
            if (c % 3 == 0)
                f.mastered.insert(c);
            if (c % 9 == 0)
                f.reviewAt.insert(c, 1700000000000LL + c * 1000);
        }
        list << LocalMediaItem(f);
    }
    return std::make_shared<const LocalLibraryData>(std::move(list), LocalMediaLibrary());
}

// sendEvent returns only after the field has handled the event, so the caller's timer covers that
// work. The key code is 0 because the line edit takes the character from the event's text.
void type(QWidget* field, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
    QCoreApplication::sendEvent(field, &release);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int items = args.size() > 1 ? args[1].toInt() : 2000;
    const int cues = args.size() > 2 ? args[2].toInt() : 500;
    const QString query = args.size() > 3 ? args[3] : QStringLiteral("the one where 1");

    QTemporaryDir dir;
    LocalMediaStore store(dir.path());
    LocalMediaLibraryPage page(false, store);
    page.resize(1100, 860);
    page.show();
    // Lets the page finish loading the empty store first, so that load is over when applyLoaded
    // puts in the made library.
    while (page.state().loading)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    QElapsedTimer load;
    load.start();
    auto data = library(items, cues);
    std::printf("library_figures %lld ms\n", static_cast<long long>(load.elapsed()));
    page.controller().applyLoaded(data);
    // This is 500000 ms after the review time of cue 0. Cue c is due at c * 1000 ms past that same
    // base, so with 500 cues even the last review time, for cue 495, has passed.
    page.controller().setClock([] { return 1700000500000LL; });

    auto run = [&](const char* name) {
        // Found by object name in the body the page has now, anew for each list.
        auto* field = page.body()->findChild<QLineEdit*>(QStringLiteral("library-search"));
        field->setFocus();
        // The list just opened lays out and paints before the first key, not with it.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QList<double> times;
        // The query needs at least one character, since the average below divides by the number of
        // keys.
        for (QChar c : query) {
            QElapsedTimer t;
            t.start();
            type(field, c);                       // the page recomputes its view and models
            const qint64 typed = t.nsecsElapsed();
            QCoreApplication::processEvents();    // the lists lay out their rows and repaint
            // Taken before the verbose line is printed, so printing does not add to the recorded
            // time.
            times << t.nsecsElapsed() / 1e6;
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::printf("  '%s' typed %.2f, laid out and painted %.2f ms\n", qPrintable(field->text()),
                            typed / 1e6, (t.nsecsElapsed() - typed) / 1e6);
        }
        double total = 0;
        for (double t : times)
            total += t;
        std::printf("%s_keystroke_avg %.2f ms\n", name, total / times.size());
        std::printf("%s_keystroke_max %.2f ms\n", name, *std::max_element(times.begin(), times.end()));
        // Empties both the field and the controller's search, so the next list starts unfiltered.
        field->clear();
        page.controller().setSearch(QString());
    };

    {
        // Times the view computation without any widgets, as the mean of 20 runs. nowMs equals the
        // page's fixed clock, so the same cues are due in both.
        LocalLibraryViewQuery reviewQuery;
        reviewQuery.reviewMode = true;
        reviewQuery.search = QStringLiteral("the one");
        reviewQuery.nowMs = 1700000500000LL;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 20; ++i)
            computeLocalLibraryView(*data, reviewQuery);
        std::printf("view_model %.2f ms\n", t.nsecsElapsed() / 1e6 / 20);
    }

    // All items in one list: the review list of a library where every item is due.
    page.controller().showReviewList();
    run("review_list");
    page.controller().openAlbum(QStringLiteral("Album 1"));
    run("album");
    page.controller().backToAlbums();
    run("albums_overview");
    return 0;
}
