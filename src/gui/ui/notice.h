#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

// Short notices at the bottom of the window: 4 seconds, and only while the page that showed
// them is still shown.
class NoticeOverlay : public QLabel {
    Q_OBJECT
public:
    explicit NoticeOverlay(QWidget* parent);

    void showNotice(QWidget* page, const QString& text);
    void dismiss();
    QString currentText() const { return isVisible() ? text() : QString(); }

    static constexpr int durationMs = 4000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QPointer<QWidget> m_page;
    QTimer m_timer;
};

// Shows a notice for `page`, in the window that holds it. Does nothing when the page is gone
// or not shown.
void showNotice(QWidget* page, const QString& text);
