#pragma once

// "课程": the service's courses twenty at a time, with a search, topic and level filters and, for
// signed-in learners, a favourites filter. A course opens in the course page; coming back reloads
// the page shown. Guests see the public catalogue. Refreshes with F5.

#include "core/courses/course_catalogue_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class PageFactories;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class CoursesPage : public QWidget {
    Q_OBJECT
public:
    explicit CoursesPage(QWidget* parent = nullptr);
    ~CoursesPage() override;

    static void registerPage(PageFactories& pages);

    CourseCatalogueState& state() const { return *m_state; }
    // Opens the course page; coming back reloads the page of courses shown.
    QCoro::Task<void> openCourse(qint64 courseId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void dependenciesChanged();
    void render();
    void renderCards();

    CourseCatalogueState* m_state;
    int m_cardsVersion = -1;
    // The offset of the courses the cards show: another page of the list opens at its top.
    int m_cardsOffset = 0;
    bool m_watching = false;

    QScrollArea* m_scroll = nullptr;
    QLabel* m_guestNote = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_topic = nullptr;
    QComboBox* m_levelMenu = nullptr;
    QPushButton* m_favorites = nullptr;
    QPushButton* m_filter = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardHolder = nullptr;
    QWidget* m_cardList = nullptr;
    QPushButton* m_previous = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_next = nullptr;
};
