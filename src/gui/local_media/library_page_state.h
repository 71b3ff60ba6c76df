#pragma once

#include "core/local_learning/local_media_library_view.h"
#include "core/appearance/local_media_layout.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppearanceSettings;

// Item ids in the order they were selected.
class LocalMediaSelection {
public:
    int size() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.isEmpty(); }
    bool contains(const QString& id) const { return m_lookup.contains(id); }
    const QStringList& ids() const { return m_order; }
    QSet<QString> toSet() const { return m_lookup; }

    void toggle(const QString& id)
    {
        if (m_lookup.remove(id))
            m_order.removeOne(id);
        else
            add(id);
    }
    void add(const QString& id)
    {
        if (!m_lookup.contains(id)) {
            m_lookup.insert(id);
            m_order << id;
        }
    }
    // Keeps only the ids `keep` accepts.
    template <typename Pred>
    void retain(Pred keep)
    {
        m_order.removeIf([&](const QString& id) { return !keep(id); });
        m_lookup = QSet<QString>(m_order.begin(), m_order.end());
    }
    void clear()
    {
        m_order.clear();
        m_lookup.clear();
    }

private:
    QStringList m_order;
    QSet<QString> m_lookup;
};

// Everything the library page shows, read by both layout bodies. The page alone changes it.
struct LocalMediaLibraryPageState {
    // The items and library record of the last load, with their figures; replaced whole by
    // every load.
    std::shared_ptr<const LocalLibraryData> data = std::make_shared<LocalLibraryData>();
    QString search;                       // as typed
    std::optional<QString> album;         // the open album
    bool reviewMode = false;              // the list of media due for review
    QString filter = library_filters::all;
    std::optional<QString> error;
    std::optional<QString> status;        // progress text under the busy bar
    bool loading = true;                  // until the first load has ended
    bool busy = false;
    bool selecting = false;
    LocalMediaSelection selected;
    LocalMediaLayout layout = LocalMediaLayout::classic;
    QPointer<AppearanceSettings> appearance;

    bool inOverview() const { return !album && !reviewMode; }
    const LocalMediaItem* item(const QString& id) const
    {
        const int index = data->indexOf(id);
        return index < 0 ? nullptr : &data->items()[index];
    }
};
