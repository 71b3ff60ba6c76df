#pragma once

#include "core/local_media/local_media_item.h"
#include "core/local_media/local_media_library.h"
#include "core/base/ordered_collections.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// What the library page shows, computed from the items and the library record. The figures
// that do not depend on the time are computed once per load; everything else on every rebuild.

namespace library_filters {
inline const QString all = QStringLiteral("全部");
inline const QString pending = QStringLiteral("待学习/复习");
inline const QString done = QStringLiteral("已完成");
} // namespace library_filters

// Time-independent figures of one item.
struct LocalLibraryItemFigures {
    int cueCount = 0;
    int doneCount = 0;                // cues mastered or ignored
    int masteredCount = 0;
    int ignoredCount = 0;
    int wordCount = 0;
    qint64 importedMs = 0;
    bool hasOpenCue = false;          // a cue neither mastered nor ignored
    std::vector<qint64> reviewTimes;  // review times of mastered, not ignored cues, ascending

    static LocalLibraryItemFigures of(const LocalMediaItem& item, const LocalMediaLibrary& library);

    // The item still has something to learn or review at `nowMs`; an item without cues does.
    bool pending(qint64 nowMs) const;
    // Mastered, not ignored cues whose review time has come.
    int reviewCount(qint64 nowMs) const;
};

// Words of a cue text: runs of ASCII letters, joined by ' or ’ between letters.
int localLibraryWordCount(const LocalMediaItem& item);
// The import time from the library's source entry, else from the id's leading hexadecimal
// microseconds; 0 when neither gives one.
qint64 localLibraryImportedMs(const LocalMediaItem& item, const LocalMediaLibrary& library);
// Done cues over all cues of the given items, from 0 to 1; 0 without cues.
double localLibraryProgress(const std::vector<const LocalLibraryItemFigures*>& figures);

// The loaded lists with their precomputed figures. Rebuilt on every load.
class LocalLibraryData {
public:
    LocalLibraryData() = default;
    LocalLibraryData(QList<LocalMediaItem> items, LocalMediaLibrary library);

    const QList<LocalMediaItem>& items() const { return m_items; }
    const LocalMediaLibrary& library() const { return m_library; }
    const LocalLibraryItemFigures& figures(int index) const { return m_figures[size_t(index)]; }
    const QString& lowerTitle(int index) const { return m_lowerTitles[index]; }
    const QString& lowerTitleAndAlbum(int index) const { return m_lowerTitleAlbums[index]; }
    int indexOf(const QString& id) const { return m_indexById.value(id, -1); }

private:
    QList<LocalMediaItem> m_items;
    LocalMediaLibrary m_library;
    std::vector<LocalLibraryItemFigures> m_figures;
    QStringList m_lowerTitles;
    QStringList m_lowerTitleAlbums;
    QHash<QString, int> m_indexById;
};

struct LocalLibraryViewQuery {
    QString search;                  // as typed
    std::optional<QString> album;
    bool reviewMode = false;
    QString filter = library_filters::all;
    bool cardsLayout = false;
    qint64 nowMs = 0;
};

struct LocalLibraryView {
    OrderedMap<QString, QList<int>> albumMap;   // album -> item indexes, library albums first
    QStringList visibleAlbums;                  // matching the search, in album order
    QStringList allAlbums;                      // every album, in album order
    QList<int> viewMedia;                       // the current view's items, unfiltered
    QList<int> visibleMedia;                    // searched, filtered and ordered
    QList<int> dueMedia;                        // items with at least one review due
    int dueTotal = 0;

    const QList<int>& albumItems(const QString& album) const;
};

LocalLibraryView computeLocalLibraryView(const LocalLibraryData& data, const LocalLibraryViewQuery& query);

// Gives the same views as computeLocalLibraryView while reusing what the last one worked out:
// the album grouping and order of the same data, the due items at the same time, and, when
// only the search grew, the last result narrowed instead of the whole list filtered and sorted
// again. Typing into a large library stays within a frame.
class LocalLibraryViewCache {
public:
    const LocalLibraryView& update(const std::shared_ptr<const LocalLibraryData>& data,
                                   const LocalLibraryViewQuery& query);
    const LocalLibraryView& view() const { return m_view; }

private:
    std::shared_ptr<const LocalLibraryData> m_data;
    QStringList m_lowerAlbums; // the view's allAlbums lowercased
    std::optional<qint64> m_dueAt;
    std::optional<LocalLibraryViewQuery> m_last; // the query of m_view
    QString m_lastNeedle;
    LocalLibraryView m_view;
};

// Orders; negative, zero or positive. Both are total.
int compareLocalLibraryAlbums(const QString& a, const QString& b, const LocalLibraryData& data,
                              const OrderedMap<QString, QList<int>>& albumMap);
int compareLocalLibraryMedia(int a, int b, const LocalLibraryData& data);

// Progress of an album's entry of the album map.
double localLibraryAlbumProgress(const QList<int>& items, const LocalLibraryData& data);
