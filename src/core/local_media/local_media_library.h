#pragma once

#include "core/base/json.h"
#include "core/base/ordered_collections.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How the library page orders media and albums. Only the bare value names are stored.
enum class LocalMediaSort { name, imported, subtitles, progress };
enum class LocalAlbumSort { name, mediaCount, progress };

QString localMediaSortName(LocalMediaSort sort);
QString localAlbumSortName(LocalAlbumSort sort);
std::optional<LocalMediaSort> localMediaSortFromName(const QString& name);
std::optional<LocalAlbumSort> localAlbumSortFromName(const QString& name);

// Natural order of titles and album names: digit runs compare as whole numbers of any length,
// other runs as lower-cased text; ties go to fewer runs, then to the unchanged texts.
// Zero only for identical texts.
int compareLocalMediaNames(const QString& a, const QString& b);

// Sort preferences of the library page. Reading never fails: unknown values give the defaults.
class LocalLibraryPreferences {
public:
    LocalLibraryPreferences() = default;
    LocalLibraryPreferences(LocalMediaSort mediaSort, LocalAlbumSort albumSort, bool mediaAscending, bool albumAscending);

    LocalMediaSort mediaSort() const { return m_mediaSort; }
    LocalAlbumSort albumSort() const { return m_albumSort; }
    bool mediaAscending() const { return m_mediaAscending; }
    bool albumAscending() const { return m_albumAscending; }

    static LocalLibraryPreferences fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;

    struct Changes {
        std::optional<LocalMediaSort> mediaSort{};
        std::optional<LocalAlbumSort> albumSort{};
        std::optional<bool> mediaAscending{};
        std::optional<bool> albumAscending{};
    };
    LocalLibraryPreferences copyWith(const Changes& changes) const;

    friend bool operator==(const LocalLibraryPreferences&, const LocalLibraryPreferences&) = default;

private:
    LocalMediaSort m_mediaSort = LocalMediaSort::imported;
    LocalAlbumSort m_albumSort = LocalAlbumSort::name;
    bool m_mediaAscending = false;
    bool m_albumAscending = true;
};

// A remembered import directory. A changed entry is built anew.
class LocalScanDirectory {
public:
    LocalScanDirectory() = default;
    LocalScanDirectory(QString path, QString album, bool splitSubdirectories);

    const QString& path() const { return m_path; }
    const QString& album() const { return m_album; }
    bool splitSubdirectories() const { return m_splitSubdirectories; }

    // Fails with TypeError when a required field is missing or of another kind.
    static LocalScanDirectory fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;

    friend bool operator==(const LocalScanDirectory&, const LocalScanDirectory&) = default;

private:
    QString m_path;
    QString m_album;
    bool m_splitSubdirectories = false;
};

// Where an item's managed copy was made from.
class LocalImportSource {
public:
    LocalImportSource() = default;
    LocalImportSource(QString path, QString name, qint64 bytes, qint64 modifiedMs, qint64 importedMs);

    const QString& path() const { return m_path; }       // symbolic links resolved
    const QString& name() const { return m_name; }       // file name given at import
    qint64 bytes() const { return m_bytes; }
    qint64 modifiedMs() const { return m_modifiedMs; }
    qint64 importedMs() const { return m_importedMs; }

    // Fails with TypeError when a required field is missing or of another kind.
    static LocalImportSource fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;

    friend bool operator==(const LocalImportSource&, const LocalImportSource&) = default;

private:
    QString m_path;
    QString m_name;
    qint64 m_bytes = 0;
    qint64 m_modifiedMs = 0;
    qint64 m_importedMs = 0;
};

using LocalImportSources = OrderedMap<QString, LocalImportSource>; // item id -> source
using LocalLegacyImports = OrderedMap<QString, QString>;           // legacy key -> item id

// The library-wide record of the media store.
class LocalMediaLibrary {
public:
    LocalMediaLibrary() = default; // the empty library
    LocalMediaLibrary(QStringList albums, LocalImportSources sources, LocalLegacyImports legacyImports,
                      QList<LocalScanDirectory> directories, LocalLibraryPreferences preferences);

    const QStringList& albums() const { return m_albums; }
    const LocalImportSources& sources() const { return m_sources; }
    const LocalLegacyImports& legacyImports() const { return m_legacyImports; }
    const QList<LocalScanDirectory>& directories() const { return m_directories; }
    const LocalLibraryPreferences& preferences() const { return m_preferences; }

    // Fails with TypeError for a part of the wrong kind (a source or directory that is no object
    // or lacks a field, an album or legacy import that is no text).
    static LocalMediaLibrary fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;
    QByteArray toJson() const;

    struct Changes {
        std::optional<QStringList> albums{};
        std::optional<LocalImportSources> sources{};
        std::optional<LocalLegacyImports> legacyImports{};
        std::optional<QList<LocalScanDirectory>> directories{};
        std::optional<LocalLibraryPreferences> preferences{};
    };
    LocalMediaLibrary copyWith(const Changes& changes) const;

    friend bool operator==(const LocalMediaLibrary&, const LocalMediaLibrary&) = default;

private:
    QStringList m_albums;
    LocalImportSources m_sources;
    LocalLegacyImports m_legacyImports;
    QList<LocalScanDirectory> m_directories;
    LocalLibraryPreferences m_preferences;
};
