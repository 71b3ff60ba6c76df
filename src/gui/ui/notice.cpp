/*
 * Shows one notice at a time over the bottom of its parent widget and ties it to the page that
 * asked for it. The overlay filters the events of both: a resize of the parent places it again,
 * and hiding the page dismisses it, as does the timer.
 */
#include "gui/ui/notice.h"

#include "gui/ui/app_root.h"

#include <QEvent>

#include <algorithm>

NoticeOverlay::NoticeOverlay(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("notice"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NoticeOverlay::dismiss);
    parent->installEventFilter(this);
}

void NoticeOverlay::showNotice(QWidget* page, const QString& text)
{
    if (!page || !page->isVisible())
        return;
    // Without this, hiding the earlier page would still send its events here after the notice has
    // passed to another page.
    if (m_page && m_page != page)
        m_page->removeEventFilter(this);
    m_page = page;
    page->installEventFilter(this);
    setText(text);
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a second notice gets its full time.
    m_timer.start(durationMs);
}

void NoticeOverlay::dismiss()
{
    m_timer.stop();
    if (m_page)
        m_page->removeEventFilter(this);
    m_page = nullptr;
    hide();
}

bool NoticeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == m_page && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy))
        dismiss();
    // Events are only observed, so the parent and the page still handle them.
    return false;
}

void NoticeOverlay::place()
{
    // As wide as the text on one line, up to most of the window: a word-wrapped label's own size
    // hint would break a short sentence into a narrow column.
    auto* host = parentWidget();
    // Style sheet fonts and padding apply once the widget is polished, and the measurements below
    // depend on them.
    ensurePolished();
    // A host 500 wide allows 452, one 1000 wide allows 640, and one 150 wide still gives 120.
    const int maxWidth = std::max(120, std::min(640, host->width() - 48));
    const int chrome = rect().width() - contentsRect().width();
    const int w = std::min(maxWidth, fontMetrics().horizontalAdvance(text()) + chrome + 2);
    const int h = heightForWidth(w);
    setGeometry((host->width() - w) / 2, host->height() - h - 32, w, h);
}

void showNotice(QWidget* page, const QString& text)
{
    if (AppRoot* root = AppRoot::of(page))
        root->notices()->showNotice(page, text);
}
