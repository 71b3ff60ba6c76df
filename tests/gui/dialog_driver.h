#pragma once

// Answers the dialogs a page opens, as they open: one scripted step per dialog.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QTimer>

#include <functional>

namespace test_support {

// Answers dialogs as they open, one scripted step per dialog, and records their titles.
class DialogDriver : public QObject {
public:
    using Step = std::function<void(QDialog*)>;

    DialogDriver()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    ~DialogDriver() override
    {
        // Close whatever a failed test left open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
    }

    void then(Step step) { m_steps.enqueue(std::move(step)); }
    // Presses the button with this object name.
    void click(const QString& button)
    {
        then([button](QDialog* d) {
            if (auto* b = d->findChild<QPushButton*>(button))
                b->click();
            else
                d->reject();
        });
    }
    // Types into the text dialog and saves.
    void enter(const QString& text)
    {
        then([text](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("text-dialog-field"))->setText(text);
            d->findChild<QPushButton*>(QStringLiteral("text-dialog-save"))->click();
        });
    }
    void dismiss() { then([](QDialog* d) { d->reject(); }); }

    bool done() const { return m_steps.isEmpty(); }
    QStringList titles;
    QStringList initialTexts;   // the text dialog's initial field text, per text dialog

private:
    void poll()
    {
        if (m_steps.isEmpty())
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || !d->isVisible() || d->property("driven").toBool())
                continue;
            d->setProperty("driven", true);
            titles << d->windowTitle();
            if (auto* field = d->findChild<QLineEdit*>(QStringLiteral("text-dialog-field")))
                initialTexts << field->text();
            m_steps.dequeue()(d);
            return;
        }
    }
    QQueue<Step> m_steps;
    QTimer m_timer;
};

} // namespace test_support
