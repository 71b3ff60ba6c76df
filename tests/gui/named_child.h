#pragma once

// Widget tests find elements by object name; a missing one stops the test at once with its name
// rather than crashing on a null pointer further on.

#include <QString>
#include <QWidget>

namespace test_support {

template <typename T = QWidget>
T* namedChild(const QObject& root, const QString& name)
{
    T* found = root.findChild<T*>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

} // namespace test_support
