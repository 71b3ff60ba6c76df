#pragma once

// "学习工具": the tools that have no destination of their own in the home shell. Each entry
// pushes its page; an entry whose page the program does not have is shown disabled.

#include "gui/ui/page_factories.h"

#include <QList>
#include <QWidget>

class LearningToolsPage : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        QString subtitle;
        QString icon;
        PageSlot slot;
    };
    // The entries in their order.
    static const QList<Entry>& entries();

    explicit LearningToolsPage(QWidget* parent = nullptr);

    static void registerPage(PageFactories& pages);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void open(PageSlot slot);
    void render();
};
