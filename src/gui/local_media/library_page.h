#pragma once

#include "core/appearance/local_media_layout.h"
#include "gui/local_media/library_actions.h"
#include "gui/local_media/library_controller.h"
#include "gui/local_media/library_import.h"
#include "gui/local_media/library_page_state.h"
#include "gui/ui/navigator.h"

#include <QWidget>

#include <optional>

class LocalMediaLayoutMenu;
class LocalMediaLibraryBody;
class LocalMediaStore;
class PageFactories;
class ElidedLabel;
class QLabel;
class QToolButton;

// The library page of the local media: albums with their statistics, one album or the media
// due for review, search, filter and order, and every library operation. The home shell shows
// it embedded; elsewhere it is pushed as a page of its own.
//
// The page draws the frame (title bar, theme, back handling) and holds the body of the current
// layout; the controller holds the state, the action objects run the operations, and the bodies
// are handed those three.
class LocalMediaLibraryPage : public QWidget, public BackGuard {
    Q_OBJECT
public:
    // Registers the embedded page (home destination 6) and the pushed page, both over `store`,
    // with a window's page factories.
    static void registerPages(PageFactories& pages, LocalMediaStore& store);

    LocalMediaLibraryPage(bool embedded, LocalMediaStore& store, QWidget* parent = nullptr);
    ~LocalMediaLibraryPage() override;

    bool embedded() const { return m_embedded; }
    // The state and the view changes; the operations; the imports. The bodies and the openers
    // work with these.
    LocalMediaLibraryController& controller() const { return *m_controller; }
    LocalMediaLibraryActions& actions() const { return *m_actions; }
    LocalMediaLibraryImport& imports() const { return *m_import; }
    const LocalMediaLibraryPageState& state() const { return m_controller->state(); }
    LocalMediaLibraryBody* body() const { return m_body; }

    bool allowBack() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildFrame();
    void renderWidgets();
    void renderFrame();
    void ensureBody();

    bool m_embedded;
    LocalMediaLibraryController* m_controller;
    LocalMediaLibraryImport* m_import;
    LocalMediaLibraryActions* m_actions;

    QWidget* m_bar = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_pageBack = nullptr;
    ElidedLabel* m_title = nullptr;
    LocalMediaLayoutMenu* m_layoutMenu = nullptr;
    QToolButton* m_settings = nullptr;
    QToolButton* m_importFiles = nullptr;
    QToolButton* m_importDirectory = nullptr;
    QToolButton* m_management = nullptr;
    QToolButton* m_refresh = nullptr;
    LocalMediaLibraryBody* m_body = nullptr;
    std::optional<LocalMediaLayout> m_bodyLayout;
};
