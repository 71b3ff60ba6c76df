#pragma once

#include "core/online/notebook_listing.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class ApiClient;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLayout;
class QToolButton;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What tells a notebook page from its twin.
struct NotebookPageTexts {
    QString key;                // object names begin with it ("vocabulary", "sentences")
    QString eyebrow, title, description;
    QString createLabel;        // the heading's button
    QString searchHint;
    QString addLabel, addIcon;
    QString emptyTitle, emptyMessage;           // a notebook without (matching) entries
    QString noneIcon, noneTitle, noneMessage, noneAction;   // no notebook at all
};

// One page of the account's notebooks: the heading with its create button and refresh, the red
// load failure, a row of notebook chips, the search card with the add and make-current buttons,
// and the entries of the selected notebook. The listing does the loading; the two pages add
// their rows and actions.
class NotebookPage : public QWidget {
    Q_OBJECT
public:
    NotebookListing& listing() const { return *m_listing; }
    ApiClient& api() const { return m_api; }

    // The notebook load a refresh runs (the button at the heading's end, or F5).
    void refresh();

protected:
    NotebookPage(ApiClient& api, NotebookKind kind, NotebookPageTexts texts, QWidget* parent);

    void showEvent(QShowEvent* event) override;

    virtual QString chipLabel(const OnlineNotebook& notebook) const = 0;
    virtual QWidget* entryRow(const NotebookEntry& entry, QWidget* parent) = 0;
    virtual QCoro::Task<void> createNotebook() = 0;
    virtual QCoro::Task<void> addEntry() = 0;
    virtual QCoro::Task<void> makeCurrent() = 0;
    // Whether the add button can be used, and whether "设为当前" shows.
    virtual bool addEnabled() const = 0;
    virtual bool makeCurrentShown() const = 0;

    // A row: the avatar, the bold text, the line under it and a delete button; the button is
    // returned through `remove`.
    QWidget* row(QWidget* avatar, const QString& text, const QString& detail, const QString& removeTip,
                 QAbstractButton** remove, QWidget* parent) const;

    // Short notice while the page is shown.
    void notify(const QString& text);
    void render();

private:
    void build();

    ApiClient& m_api;
    NotebookPageTexts m_texts;
    NotebookListing* m_listing;
    bool m_started = false;

    QLabel* m_error = nullptr;
    QWidget* m_notebookArea = nullptr;
    QScrollArea* m_chipScroll = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_makeCurrent = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_entriesCard = nullptr;
    QVBoxLayout* m_entries = nullptr;
    QWidget* m_none = nullptr;
};

// The frame of an online page: a centred scrolling column and, for the heading's end, a row that
// starts with the refresh button (the pull-down of touch screens; F5 too).
struct OnlinePageFrame {
    QWidget* column = nullptr;
    QVBoxLayout* body = nullptr;
    QWidget* trailing = nullptr;
    QHBoxLayout* trailingRow = nullptr;
    QToolButton* refresh = nullptr;
};
OnlinePageFrame onlinePageFrame(QWidget* page, const QString& key, std::function<void()> refresh);

// Takes every item out of the layout; their widgets leave the tree at once and are deleted later
// (a button may be in its own click).
void clearRows(QLayout* layout);
// A circle with a letter, or with an icon glyph read out as `glyphName` when that is given, in the
// given colours.
QWidget* notebookAvatar(const QString& text, const QString& glyphName, const QColor& background, const QColor& foreground,
                        QWidget* parent);
// A button with an icon in the theme's colours for its variant.
QPushButton* notebookButton(const QString& label, const QString& variant, const QString& icon, const QString& name,
                            QWidget* parent);

// One field of a notebook dialog: one line, or a text area of `lines` lines.
struct NotebookDialogField {
    QString key;
    QString label;
    QString preset;
    QString hint;
    int lines = 1;
};

// A modal dialog with rows of fields (fields of one row side by side), "取消" and `confirm`.
// The texts of the fields in order when confirmed; none otherwise. The first field has the focus.
QCoro::Task<std::optional<QStringList>> askNotebookFields(QWidget* parent, QString key, QString title,
                                                          QList<QList<NotebookDialogField>> rows, QString confirm);
// Asks before removing; true only for `confirm`.
QCoro::Task<bool> confirmNotebookRemoval(QWidget* parent, QString key, QString title, QString text, QString confirm);
