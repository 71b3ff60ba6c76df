#pragma once

// "概览": the learner's overview as the service computes it (study days, vocabulary, today's
// answers, totals), or a welcome with a way to the courses for a guest. Refreshes with its
// button and F5.

#include "core/online/overview_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class PageHeader;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class PageFactories;

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    DashboardPage(std::function<void()> onOpenVocabulary, std::function<void()> onOpenCourses, QWidget* parent = nullptr);
    ~DashboardPage() override;

    static void registerPage(PageFactories& pages);

    // Study seconds as the page writes them: "25 分钟", "2小时 5分", "—" without a number.
    static QString duration(std::optional<double> seconds);
    // Columns of the metric grid for the width it has.
    static int gridColumns(int width);

    OverviewState& state() const { return *m_state; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dependenciesChanged();
    void render();
    void layoutGrid();

    std::function<void()> m_onOpenVocabulary;
    std::function<void()> m_onOpenCourses;
    OverviewState* m_state;
    bool m_watching = false;

    QWidget* m_memberView = nullptr;
    QWidget* m_guestView = nullptr;
    QToolButton* m_refresh = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_overviewBox = nullptr;
    QWidget* m_emptyVocabulary = nullptr;
    QPushButton* m_toVocabulary = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<QWidget*> m_cards;
    QList<QLabel*> m_cardValues;
    QList<QLabel*> m_cardCaptions;
    QList<QLabel*> m_inlineValues;
    int m_columns = 0;
};
