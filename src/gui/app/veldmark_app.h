#pragma once

#include "core/session/app_state.h"

#include <QPointer>
#include <QWidget>

// The root screen: the start-up page while the first restore runs, then the sign-in page or the
// home shell by sign-in phase. Sits as the navigator's root page, so pages pushed over it (the
// guest's home shell) come back to it when closed.
class VeldmarkApp : public QWidget {
    Q_OBJECT
public:
    explicit VeldmarkApp(AppState* state, QWidget* parent = nullptr);

    AppState* state() const { return m_state; }
    // The page shown for the current phase.
    QWidget* currentPage() const { return m_page; }

    // The brand tile's colours follow the interface layout.
    void setCardsLayout(bool cards);

private:
    void render();
    void openGuestShell();

    AppState* m_state;
    bool m_cards = false;
    std::optional<SessionPhase> m_shownPhase;
    QPointer<QWidget> m_page;
};
