#pragma once

// The learning screen over a real media store in a temporary directory, a fake player and a
// clock the test moves by hand.

#include "core/appearance/appearance_settings.h"
#include "core/session/app_state.h"
#include "gui/local_learning/learning_page.h"
#include "support/learning_setup.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace learning_test {

class Fixture : public LearningSetup {
public:
    explicit Fixture(LocalLearningTimings timings = {.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 15000},
                     const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"))
        : LearningSetup(timings, serviceUrl)
    {
        m_root = new AppRoot(&m_window);
        m_window.setCentralWidget(m_root);
        m_root->provide(m_services.services.get());
        m_root->provide(&m_services->appearance());
        m_root->navigator()->setRoot(new QWidget);
        m_window.resize(1000, 760);
        m_window.show();
        m_window.activateWindow();
        if (!QTest::qWaitForWindowActive(&m_window))
            qWarning("the test window did not become active");
    }

    ~Fixture()
    {
        if (m_root)
            m_root->navigator()->popToRoot();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The states end their last saves before the store and the clock they use go away.
        statesGone();
        m_services.writeFaults.clear();
    }

    LocalLearningPageEnvironment environment()
    {
        LocalLearningPageEnvironment e;
        static_cast<LocalLearningEnvironment&>(e) = engineEnvironment();
        e.videoView = videoView;
        return e;
    }

    // Pushes the screen for a seeded item; waits until it is ready unless told not to.
    LocalMediaLearningPage* open(const ItemSpec& spec = {}, bool waitReady = true)
    {
        return openItem(item(spec), waitReady);
    }

    // Pushes the screen for an item of the test's own making, stored first.
    LocalMediaLearningPage* openItem(const LocalMediaItem& stored, bool waitReady = true)
    {
        const LocalMediaItem it = seedItem(stored);
        auto* page = new LocalMediaLearningPage(it, store(), layout,
                                                [this](LocalMediaLayout l) { layoutsReported << l; }, environment());
        m_states << &page->state();
        m_root->navigator()->push(page);
        if (waitReady && !spinUntil([page] { return page->state().fields().ready; }, kWaitMs))
            qWarning("the learning screen did not become ready");
        return page;
    }

    AppRoot* root() const { return m_root; }
    QMainWindow& window() { return m_window; }
    Navigator* navigator() const { return m_root->navigator(); }

    // The sign-in state under the window's root, for what reaches the service through it.
    void provideAppState() { m_root->provide(&m_services->state()); }

    // The picture of a playback; none: a black box.
    LocalVideoViewFactory videoView;
    QList<LocalMediaLayout> layoutsReported;
    // The layout screens open in.
    LocalMediaLayout layout = LocalMediaLayout::classic;

private:
    QMainWindow m_window;
    QPointer<AppRoot> m_root;
};

// Starts playback and waits until the player plays and the seek is confirmed.
inline bool startPlaying(LocalMediaLearningPage* page, Fixture& f)
{
    return startPlaying(page->state(), f);
}

// The shown dialog with this object name, once it is there; null when none came.
inline QDialog* waitForDialog(const QString& objectName)
{
    QDialog* found = nullptr;
    spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (d && d->isVisible() && d->objectName() == objectName) {
                found = d;
                return true;
            }
        }
        return false;
    }, kWaitMs);
    return found;
}

// A dialog with this object name is shown now.
inline bool dialogShown(const QString& objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d && d->isVisible() && d->objectName() == objectName)
            return true;
    }
    return false;
}

// Presses a dialog's button by its object name.
inline bool pressInDialog(QDialog* dialog, const QString& button)
{
    auto* b = dialog ? dialog->findChild<QPushButton*>(button) : nullptr;
    if (b)
        b->click();
    return b;
}

} // namespace learning_test
