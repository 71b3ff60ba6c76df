#include "gui/ui/notice.h"

#include "gui/ui/app_root.h"

#include <QEvent>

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
    if (m_page && m_page != page)
        m_page->removeEventFilter(this);
    m_page = page;
    page->installEventFilter(this);
    setText(text);
    place();
    show();
    raise();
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
    return false;
}

void NoticeOverlay::place()
{
    auto* host = parentWidget();
    const int maxWidth = qMin(560, host->width() - 48);
    setMaximumWidth(maxWidth);
    adjustSize();
    const int w = qMin(width(), maxWidth);
    setGeometry((host->width() - w) / 2, host->height() - height() - 32, w, height());
}

void showNotice(QWidget* page, const QString& text)
{
    if (AppRoot* root = AppRoot::of(page))
        root->notices()->showNotice(page, text);
}
