/*
 * Swaps the root widget's page as the sign-in phase changes. AppState::changed leads to render,
 * which compares the phase with the one last shown, builds the new page and retires the old. The
 * layout travels separately: setCardsLayout keeps the flag for a start-up page still to be built
 * and recolours one already up. A guest's shell goes onto the navigator instead, leaving phase and
 * page as they are.
 */
#include "gui/app/veldmark_app.h"

#include "gui/app/root_pages.h"
#include "gui/ui/navigator.h"
#include "gui/ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The square monogram tile of the start-up page.
class BrandMark : public QWidget {
public:
    explicit BrandMark(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("startup-brand-mark"));
        setFixedSize(56, 56);
    }
    void setCards(bool cards)
    {
        m_cards = cards;
        update();
    }
    // The sign-in page's badge of the layout.
    QColor tileColor() const { return colors().badge; }
    QColor letterColor() const { return colors().onBadge; }
    // Looked up by the flag at each call, not taken from the current theme, so the repaint after
    // setCards shows the new layout.
    AppTheme::SignIn colors() const
    {
        return KorrinTheme::forLayout(m_cards ? LocalMediaLayout::cards : LocalMediaLayout::classic).signIn;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Radius 16 on three corners, 5 at the bottom left.
        const QRectF r = rect();
        const qreal big = 16, small = 5;
        QPainterPath path;
        path.moveTo(r.left() + big, r.top());
        path.lineTo(r.right() - big, r.top());
        // arcTo takes the box of a whole circle, so its sides are twice the radius, 32 here. The
        // arc starts at 90 degrees, the top, and the negative sweep runs clockwise like the rest
        // of the outline.
        path.arcTo(QRectF(r.right() - 2 * big, r.top(), 2 * big, 2 * big), 90, -90);
        path.lineTo(r.right(), r.bottom() - big);
        path.arcTo(QRectF(r.right() - 2 * big, r.bottom() - 2 * big, 2 * big, 2 * big), 0, -90);
        path.lineTo(r.left() + small, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * small, 2 * small, 2 * small), 270, -90);
        path.lineTo(r.left(), r.top() + big);
        path.arcTo(QRectF(r.left(), r.top(), 2 * big, 2 * big), 180, -90);
        path.closeSubpath();
        p.fillPath(path, tileColor());

        QFont f = font();
        f.setPixelSize(25);
        f.setWeight(QFont::Black);
        p.setFont(f);
        p.setPen(letterColor());
        p.drawText(r, Qt::AlignCenter, QStringLiteral("V"));
    }

private:
    bool m_cards = false;
};

// An indeterminate circular progress indicator.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("startup-progress"));
        setFixedSize(36, 36);
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // 6 degrees every 16 ms makes 60 steps, about a second, for a full turn; the remainder
            // keeps the angle within 0 to 354.
            m_angle = (m_angle + 6) % 360;
            update();
        });
    }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_color, 4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Half of the 4-pixel pen falls outside the arc's box; an inset of 3 keeps the stroke
        // inside the widget with a pixel to spare.
        const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        // drawArc counts sixteenths of a degree, counter-clockwise: the negated start turns the
        // arc clockwise, and a span of 270 leaves a quarter open.
        p.drawArc(r, -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
    QColor m_color;
};

class StartupPage : public QWidget {
public:
    explicit StartupPage(bool cards)
    {
        setObjectName(QStringLiteral("startup-page"));
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(0);
        layout->addStretch();
        m_brand = new BrandMark(this);
        layout->addWidget(m_brand, 0, Qt::AlignHCenter);
        layout->addSpacing(24);
        m_spinner = new Spinner(this);
        layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
        layout->addStretch();
        setCards(cards);
    }
    void setCards(bool cards)
    {
        // The tile goes first: tileColor below reads the flag this call sets.
        m_brand->setCards(cards);
        m_spinner->setColor(m_brand->tileColor());
    }

private:
    BrandMark* m_brand;
    Spinner* m_spinner;
};

} // namespace

VeldmarkApp::VeldmarkApp(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("veldmark-app"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_state, &AppState::changed, this, &VeldmarkApp::render);
    render();
}

void VeldmarkApp::setCardsLayout(bool cards)
{
    m_cards = cards;
    // StartupPage has no Q_OBJECT, so qobject_cast could not pick it out; the result is null while
    // another page is up.
    if (auto* startup = dynamic_cast<StartupPage*>(m_page.data()))
        startup->setCards(cards);
}

void VeldmarkApp::render()
{
    const SessionPhase phase = m_state->phase();
    // The page of a phase is kept while the phase holds, so nothing typed into it is lost.
    if (m_shownPhase == phase && m_page)
        return;
    QWidget* page = nullptr;
    switch (phase) {
    case SessionPhase::initializing:
        page = new StartupPage(m_cards);
        break;
    case SessionPhase::signedOut:
        // The page holds this callback and is deleted later than it is replaced, so the callback
        // checks that the root screen still exists.
        page = createSignInPage(*m_state, [self = QPointer<VeldmarkApp>(this)] {
            if (self)
                self->openGuestShell();
        });
        break;
    case SessionPhase::signedIn:
        page = createHomeShell(*m_state);
        break;
    }
    if (m_page) {
        layout()->removeWidget(m_page);
        m_page->hide();
        // Deferred because the phase may change from within the old page's own handler; deleting
        // it at once would destroy it during that call.
        m_page->deleteLater();
    }
    m_page = page;
    m_shownPhase = phase;
    page->setParent(this);
    layout()->addWidget(page);
    page->show();
}

void VeldmarkApp::openGuestShell()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(createHomeShell(*m_state));
}
