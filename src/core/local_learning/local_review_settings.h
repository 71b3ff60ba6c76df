#pragma once

#include "core/local_learning/file_local_review_store.h"
#include "core/base/serial_queue.h"
#include "core/base/shared_load.h"
#include "core/local_learning/local_review_plan.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>

#include <optional>

// The device's one set of local review plans and the active one. Loads and changes run one at a
// time; a failed load keeps the plans in memory and refuses every change until a reload works,
// so a file that could not be read is never overwritten.
class LocalReviewSettings : public QObject {
    Q_OBJECT
public:
    explicit LocalReviewSettings(FileLocalReviewStore store, QObject* parent = nullptr);

    // The built-in plan first, then the learner's plans in stored order. A fresh list every call.
    QList<LocalReviewPlan> plans() const;
    // The plan a sentence completed now is scheduled by.
    LocalReviewPlan activePlan() const;
    const LocalReviewConfiguration& configuration() const { return m_configuration; }

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool loadFailed() const { return m_loadFailed; }
    // Why the last load failed; empty after a successful load or change.
    const std::optional<QString>& loadError() const { return m_loadError; }
    const std::optional<QString>& error() const { return m_loadError; }
    // The last load asked for; empty before the first.
    const std::optional<QFuture<void>>& loadFuture() const { return m_load.future(); }

    // Never fails. Without `reload` every caller shares the load already asked for; otherwise
    // a new read is queued. The future may be awaited by any number of callers.
    QFuture<void> load(bool reload = false);

    // Saves a new plan (no `id`) or replaces the learner's plan `id`; an edited plan moves to
    // the end. Invalid names or intervals fail before anything is queued.
    QCoro::Task<LocalReviewPlan> savePlan(QString name, LocalReviewIntervals intervals, bool activate,
                                          std::optional<qint64> sourceAccountId = std::nullopt,
                                          std::optional<qint64> sourcePlanId = std::nullopt,
                                          std::optional<QString> id = std::nullopt);
    // Removing the active plan makes the built-in plan active.
    QCoro::Task<void> remove(QString id);
    QCoro::Task<void> activate(QString id);

Q_SIGNALS:
    void changed();

private:
    using Update = std::function<LocalReviewConfiguration(const LocalReviewConfiguration&)>;
    QCoro::Task<void> runLoad();
    QCoro::Task<void> change(Update update);
    static QString newPlanId();

    FileLocalReviewStore m_store;
    SerialQueue m_queue;
    LocalReviewConfiguration m_configuration = LocalReviewConfiguration::defaults();
    SharedLoad m_load;
    std::optional<QString> m_loadError;
    bool m_loading = false;
    bool m_saving = false;
    bool m_loadFailed = false;
};
