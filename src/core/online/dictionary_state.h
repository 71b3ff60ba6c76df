#pragma once

// The dictionary page's state: the language pairs the public dictionary offers, the pair
// chosen (English to Chinese unless the learner picks another), the entry looked up (only the
// newest look-up applies; a change of word or pair drops it), and the word added to the current
// vocabulary notebook.

#include "core/session/dictionary_lookup.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class ApiClient;

class DictionaryState : public QObject {
    Q_OBJECT
public:
    explicit DictionaryState(QObject* parent = nullptr);
    // Work still running applies nothing.
    ~DictionaryState() override;

    // Shown while the chosen languages make no pair the dictionary offers.
    static QString noLanguagePair() { return QStringLiteral("暂时没有可用的词典语言"); }

    const QList<DictionaryLanguage>& sources() const { return m_sources; }
    // The targets of the chosen source; none without that source.
    const QList<DictionaryLanguage>* targets() const;
    // Moves on whenever the language list changes.
    int languagesVersion() const { return m_languagesVersion; }
    const QString& sourceLang() const { return m_sourceLang; }
    const QString& targetLang() const { return m_targetLang; }
    bool hasLanguagePair() const;
    const std::optional<DictionaryEntry>& result() const { return m_result; }
    bool hasResult() const { return m_result.has_value(); }
    const std::optional<QString>& error() const { return m_error; }
    bool lookingUp() const { return m_lookingUp; }
    bool loadingLanguages() const { return m_loadingLanguages; }
    bool saving() const { return m_saving; }

    // The client of the window; the first time the languages load.
    void start(ApiClient& api);
    QCoro::Task<void> loadLanguages();
    void chooseSource(const QString& code);
    void chooseTargetLanguage(const QString& code);
    // The word changed: the entry shown and its error go.
    void invalidateLookup();
    QCoro::Task<void> lookup(QString word);
    QCoro::Task<void> saveWord();

Q_SIGNALS:
    void changed();
    // A short line for the learner (the word added, or why it was not).
    void notice(const QString& text);

private:
    void chooseTarget();

    QPointer<ApiClient> m_api;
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
    bool m_closed = false;
};
