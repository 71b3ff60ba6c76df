#pragma once

#include "core/online/notebook_requests.h"

#include <QCoro/QCoroTask>
#include <QObject>

class ApiClient;

// The load-and-select state of a notebook page: the account's notebooks, the selected one and
// its entries, the search text of later entry loads, whether a load runs and the last load
// failure. The page owns it; every step checks after each wait that it still exists.
class NotebookListing : public QObject {
    Q_OBJECT
public:
    NotebookListing(ApiClient& api, NotebookKind kind, QObject* parent = nullptr);

    NotebookKind kind() const { return m_kind; }
    const QList<OnlineNotebook>& notebooks() const { return m_notebooks; }
    const QList<NotebookEntry>& entries() const { return m_entries; }
    std::optional<qint64> selectedId() const { return m_selectedId; }
    const OnlineNotebook* selectedNotebook() const;
    // A notebook or entry load runs (also before the first one starts).
    bool loading() const { return !m_started || m_running > 0; }
    const QString& error() const { return m_error; }

    // Used by every later entry load; changing it loads nothing.
    void setSearch(const QString& text) { m_search = text; }
    const QString& search() const { return m_search; }
    // Makes `id` the selection the next notebook load keeps when the notebook is listed.
    void preselect(qint64 id);

    // Lists the notebooks, keeps the selection while it is listed (else the preferred notebook),
    // then loads its entries. Failures end up in error(); never throws.
    QCoro::Task<void> loadNotebooks();
    // Selects and loads; a failure ends up in error() (only loadNotebooks clears it).
    QCoro::Task<void> selectNotebook(qint64 id);
    // The entries of `id`; fails with the request's failure. A list that arrives after another
    // load has started, or for a notebook no longer selected, is dropped.
    QCoro::Task<void> loadEntries(qint64 id);

Q_SIGNALS:
    void changed();

private:
    // Counts the work as a running load and keeps its failure in error().
    QCoro::Task<void> tracked(QCoro::Task<void> work);
    QCoro::Task<void> readNotebooks();

    ApiClient& m_api;
    NotebookKind m_kind;
    QString m_search;
    QList<OnlineNotebook> m_notebooks;
    QList<NotebookEntry> m_entries;
    std::optional<qint64> m_selectedId;
    bool m_started = false;
    int m_running = 0;
    QString m_error;
    quint64 m_entriesSerial = 0;
};
