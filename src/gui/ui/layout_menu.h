#pragma once

#include "core/appearance/local_media_layout.h"

#include <QToolButton>
#include <functional>

class QMenu;

// The icon button through which the learner switches the interface layout from inside the
// local media screens. It only reports the choice; the page that shows it applies and saves it.
class LocalMediaLayoutMenu : public QToolButton {
    Q_OBJECT
public:
    LocalMediaLayoutMenu(LocalMediaLayout layout, std::function<void(LocalMediaLayout)> onSelected,
                         QWidget* parent = nullptr);

    LocalMediaLayout layout() const { return m_layout; }
    // The menu with one checkable entry per layout ("local-layout-classic", "local-layout-cards").
    QMenu* layoutMenu() const { return m_menu; }

private:
    void openMenu();

    LocalMediaLayout m_layout;
    std::function<void(LocalMediaLayout)> m_onSelected;
    QMenu* m_menu;
};
