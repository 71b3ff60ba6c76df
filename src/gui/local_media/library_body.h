#pragma once

#include "gui/local_media/library_actions.h"
#include "gui/local_media/library_controller.h"
#include "gui/local_media/library_import.h"

#include <QWidget>

// What the pieces of the library page work with: the controller holds the state and the view
// changes, the action objects run the operations.
struct LocalMediaLibraryParts {
    LocalMediaLibraryController& controller;
    LocalMediaLibraryActions& actions;
    LocalMediaLibraryImport& imports;
};

// The body of one layout of the library page. It keeps no state of its own: render() brings it
// in line with the controller's state and view, and every control calls the controller or an
// operation.
class LocalMediaLibraryBody : public QWidget {
    Q_OBJECT
public:
    LocalMediaLibraryBody(const LocalMediaLibraryParts& parts, QWidget* parent) : QWidget(parent), m_parts(parts) {}

    virtual void render() = 0;

protected:
    LocalMediaLibraryController& controller() const { return m_parts.controller; }
    LocalMediaLibraryActions& actions() const { return m_parts.actions; }
    LocalMediaLibraryImport& imports() const { return m_parts.imports; }
    const LocalMediaLibraryParts& parts() const { return m_parts; }
    const LocalMediaLibraryPageState& state() const { return m_parts.controller.state(); }

private:
    LocalMediaLibraryParts m_parts;
};
