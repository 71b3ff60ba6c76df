#pragma once

#include <QWidget>

class LocalMediaLibraryPage;

// The body of one layout of the library page. It keeps no state of its own: render() brings it
// in line with the page's state and view, and every control calls the page's operations.
class LocalMediaLibraryBody : public QWidget {
    Q_OBJECT
public:
    LocalMediaLibraryBody(LocalMediaLibraryPage& page, QWidget* parent) : QWidget(parent), m_page(page) {}

    virtual void render() = 0;

protected:
    LocalMediaLibraryPage& page() const { return m_page; }

private:
    LocalMediaLibraryPage& m_page;
};
