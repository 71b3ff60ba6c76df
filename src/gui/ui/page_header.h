#pragma once

#include <QWidget>

class QLabel;

// The heading of a page: a small eyebrow line, the title and one line of description, with an
// optional element (a button or a menu) at the right end. Colours come from the theme in force.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    PageHeader(const QString& eyebrow, const QString& title, const QString& description,
               QWidget* trailing = nullptr, QWidget* parent = nullptr);

    QLabel* eyebrowLabel() const { return m_eyebrow; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    QWidget* trailing() const { return m_trailing; }

private:
    QLabel* m_eyebrow;
    QLabel* m_title;
    QLabel* m_description;
    QWidget* m_trailing;
};
