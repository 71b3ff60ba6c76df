#pragma once

// The course catalogue page's state: the courses of the page shown, twenty at a time, with the
// search, topic, level and favourites filters, for the account shown (a guest sees the public
// catalogue). A new account starts the list again; only the newest load applies.

#include "core/courses/course_catalogue.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class ApiClient;

class CourseCatalogueState : public QObject {
    Q_OBJECT
public:
    explicit CourseCatalogueState(QObject* parent = nullptr);
    // Loads still running apply nothing.
    ~CourseCatalogueState() override;

    const QList<CourseSummary>& items() const { return m_items; }
    int itemCount() const { return int(m_items.size()); }
    // Moves on whenever the courses shown change.
    int itemsVersion() const { return m_itemsVersion; }
    const QString& category() const { return m_category; }
    const QString& level() const { return m_level; }
    bool favoritesOnly() const { return m_favoritesOnly; }
    bool guest() const { return m_guest; }
    int offset() const { return m_offset; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<QString>& error() const { return m_error; }
    // A page request for the current search and filters.
    CourseCatalogueQuery query(int offset) const;

    // The search as the learner types it; it applies with the next load.
    void setSearch(const QString& search);
    // The account shown ("guest" for a guest): another one clears the list and loads the first
    // page; the same one changes nothing.
    void followAccount(ApiClient& api, const QString& accountKey);
    QCoro::Task<void> load(int offset);
    // A filter chosen: the first page again.
    QCoro::Task<void> chooseCategory(QString category);
    QCoro::Task<void> chooseLevel(QString level);
    QCoro::Task<void> showFavoritesOnly(bool on);

Q_SIGNALS:
    void changed();

private:
    QPointer<ApiClient> m_api;
    QList<CourseSummary> m_items;
    QString m_search;
    QString m_category;
    QString m_level;
    std::optional<QString> m_error;
    std::optional<QString> m_accountKey;
    bool m_loading = false;
    bool m_hasMore = false;
    bool m_favoritesOnly = false;
    bool m_guest = true;
    bool m_closed = false;
    int m_offset = 0;
    int m_generation = 0;
    int m_itemsVersion = 0;
};
