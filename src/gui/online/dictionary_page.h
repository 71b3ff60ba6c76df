#pragma once

// "查词": looks words up in the service's public dictionary for a language pair it offers
// (English to Chinese unless the learner picks another), shows the entry with its definitions
// and up to five examples, and adds the word to the current vocabulary notebook.

#include "core/online/dictionary_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class PageFactories;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class DictionaryPage : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryPage(QWidget* parent = nullptr);
    ~DictionaryPage() override;

    static void registerPage(PageFactories& pages);
    DictionaryState& state() const { return *m_state; }
    // Looks up the word in the field.
    QCoro::Task<void> lookup();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderResult();

    DictionaryState* m_state;
    QString m_menusKey;

    QComboBox* m_source = nullptr;
    QComboBox* m_target = nullptr;
    QLineEdit* m_word = nullptr;
    QPushButton* m_search = nullptr;
    QProgressBar* m_languagesBusy = nullptr;
    QPushButton* m_reloadLanguages = nullptr;
    QProgressBar* m_lookupBusy = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_resultCard = nullptr;
    QWidget* m_resultBody = nullptr;
    QPushButton* m_learn = nullptr;
};
