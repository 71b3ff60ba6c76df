#pragma once

// "查词": looks words up in the service's public dictionary for a language pair it offers
// (English to Chinese unless the learner picks another), shows the entry with its definitions
// and up to five examples, and adds the word to the current vocabulary notebook.

#include "core/session/dictionary_lookup.h"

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
    // Shown while the chosen languages make no pair the dictionary offers.
    static QString noLanguagePair() { return QStringLiteral("暂时没有可用的词典语言"); }

    QCoro::Task<void> loadLanguages();
    QCoro::Task<void> lookup();
    QCoro::Task<void> saveWord();
    void chooseSource(const QString& code);
    void chooseTargetLanguage(const QString& code);

    const QString& sourceLang() const { return m_sourceLang; }
    const QString& targetLang() const { return m_targetLang; }
    bool hasLanguagePair() const;
    bool lookingUp() const { return m_lookingUp; }
    bool loadingLanguages() const { return m_loadingLanguages; }
    const std::optional<QString>& error() const { return m_error; }
    bool hasResult() const { return m_result.has_value(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The targets of the chosen source; none without that source.
    const QList<DictionaryLanguage>* targets() const;
    void chooseTarget();
    void invalidateLookup();
    void render();
    void renderResult();

    QList<DictionaryLanguage> m_sources;
    QString m_sourceLang = QStringLiteral("en");
    QString m_targetLang = QStringLiteral("zh");
    std::optional<DictionaryEntry> m_result;
    std::optional<QString> m_error;
    bool m_lookingUp = false;
    bool m_languagesRequested = false;
    bool m_loadingLanguages = false;
    bool m_saving = false;
    int m_lookupSerial = 0;
    int m_languagesVersion = 0;
    QString m_menusKey;
    bool m_closed = false;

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
