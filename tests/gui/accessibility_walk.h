#pragma once

// A reader of the accessibility tree as a screen reader's bridge reads it: it walks every node
// below a root, keeps the ids of the nodes it saw, and comes back to them later by id (the way a
// reader holds on to nodes between its queries), asking each its name, role, state, place and
// children. A node whose widget is gone must come back as nothing; one that still answers for a
// deleted widget is what the address sanitizer reports.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QObject>
#include <QWidget>

namespace test_support {

class AccessibilityWalk {
public:
    // Walks the tree below `root` afresh; the number of nodes read.
    int walk(QWidget* root)
    {
        int read = 0;
        visit(QAccessible::queryAccessibleInterface(root), 0, read);
        return read;
    }

    // Asks every node seen so far again, by its id; the number still there.
    int revisit()
    {
        int alive = 0;
        for (const QAccessible::Id id : std::as_const(m_seen)) {
            QAccessibleInterface* face = QAccessible::accessibleInterface(id);
            if (!face || !face->isValid())
                continue;
            ++alive;
            read(face);
        }
        return alive;
    }

private:
    static void read(QAccessibleInterface* face)
    {
        (void)face->text(QAccessible::Name);
        (void)face->text(QAccessible::Description);
        (void)face->role();
        (void)face->state();
        (void)face->rect();
        (void)face->childCount();
        (void)face->object();
        // What a reader asks for the state and the focus: the focused child, through the
        // widgets' memory of their last focused control.
        if (QAccessibleInterface* focused = face->focusChild())
            (void)focused->text(QAccessible::Name);
        // A reader counts, then asks by index; between the two a child may have gone (a scroll
        // bar hidden while rows are rebuilt). The index past the end must answer nothing.
        if (face->child(face->childCount()))
            qFatal("an accessible node answers for a child past its end");
        if (QAccessibleInterface* parent = face->parent())
            (void)parent->indexOfChild(face);
    }

    void visit(QAccessibleInterface* face, int depth, int& count)
    {
        if (!face || !face->isValid() || depth > 80)
            return;
        ++count;
        read(face);
        const QAccessible::Id id = QAccessible::uniqueId(face);
        if (!m_seen.contains(id))
            m_seen.append(id);
        const int children = face->childCount();
        for (int i = 0; i < children; ++i)
            visit(face->child(i), depth + 1, count);
    }

    QList<QAccessible::Id> m_seen;
};

} // namespace test_support
