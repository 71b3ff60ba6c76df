#pragma once

// "课程": the service's courses twenty at a time, with a search, topic and level filters and, for
// signed-in learners, a favourites filter. A course opens in the course page; coming back reloads
// the page shown. Guests see the public catalogue. Refreshes with F5.

#include "core/courses/course_catalogue.h"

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

    QCoro::Task<void> load(int offset);
    QCoro::Task<void> openCourse(qint64 courseId);

    // A page request for the current search and filters.
    CourseCatalogueQuery query(int offset) const;

    int offset() const { return m_offset; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    bool guest() const { return m_guest; }
    bool favoritesOnly() const { return m_favoritesOnly; }
    const std::optional<QString>& error() const { return m_error; }
    int itemCount() const { return int(m_items.size()); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void dependenciesChanged();
    void render();
    void renderCards();

    QList<CourseSummary> m_items;
    QString m_category;
    QString m_level;
    std::optional<QString> m_error;
    std::optional<QString> m_accountKey;
    bool m_loading = false;
    bool m_hasMore = false;
    bool m_favoritesOnly = false;
    bool m_guest = true;
    int m_offset = 0;
    int m_generation = 0;
    int m_itemsVersion = 0;
    int m_cardsVersion = -1;
    bool m_watching = false;
    bool m_closed = false;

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
