#pragma once

#include "core/local_learning/local_review_plan.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class AppServices;
class LocalReviewSettings;
class PageFactories;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// What the plan editor hands back: the trimmed name, the parsed intervals and whether the plan
// becomes active once saved.
struct LocalReviewPlanEdit {
    QString name;
    LocalReviewIntervals intervals;
    bool activate = false;
};

// "本地媒体复习计划": the built-in plan and the learner's own plans of `settings`, the active
// one marked; create, copy, edit, delete and activate plans, and copy the account's active plan
// onto the device. Shows the settings as they are and redraws on every change, so a load or
// change started elsewhere shows at once. Every button is disabled while the settings load or
// save, or while the import runs.
class LocalReviewSettingsPage : public QWidget {
    Q_OBJECT
public:
    // `settings` must outlive the page (the program's shared review settings).
    explicit LocalReviewSettingsPage(LocalReviewSettings& settings, QWidget* parent = nullptr);

    // The settings page's entry opens this page over the program's review settings.
    static void registerPage(PageFactories& pages, AppServices& services);

    // The page's actions; each ends in a short notice.
    QCoro::Task<void> activate(LocalReviewPlan plan);
    QCoro::Task<void> remove(LocalReviewPlan plan);
    // A new plan without `plan`; a copy saved as a new plan with `copy`; otherwise an edit.
    QCoro::Task<void> edit(std::optional<LocalReviewPlan> plan, bool copy);
    QCoro::Task<void> importActive();

    bool busy() const;
    bool importing() const { return m_importing; }

    // The text shown for a failed action or a refused editor input.
    static QString reviewError(const std::exception_ptr& error);

    // Opens the plan editor: empty for a new plan, prefilled from `plan` for a copy or an edit.
    // Completes with the edit, or empty when cancelled.
    static QCoro::Task<std::optional<LocalReviewPlanEdit>> editPlan(QWidget* parent, std::optional<LocalReviewPlan> plan,
                                                                    bool copy, bool activate);

private:
    void render();
    QWidget* planCard(const LocalReviewPlan& plan, bool active, bool busy, QWidget* parent);
    void notify(const QString& text);

    QPointer<LocalReviewSettings> m_settings;
    bool m_importing = false;

    QPushButton* m_create;
    QPushButton* m_import;
    QLabel* m_account;
    QProgressBar* m_progress;
    QLabel* m_loadError;
    QPushButton* m_reload;
    QWidget* m_cards;
    QVBoxLayout* m_cardList;
};
