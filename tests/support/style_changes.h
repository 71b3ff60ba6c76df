#pragma once

// Counts the style changes the widgets it is installed on are told of.

#include <QEvent>
#include <QObject>

namespace test_support {

class StyleChanges : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

} // namespace test_support
