/*
 * Loads the languages a dictionary offers, picks a source and target among them, and runs look-ups
 * and notebook saves as coroutines on the object. start() comes first, since it supplies the
 * client without which the coroutines return at once. After its await, each coroutine checks a
 * QPointer and m_closed before it touches a member; look-ups also compare m_lookupSerial, so only
 * the newest one writes its result. Views follow the state through changed(), while the outcome of
 * a save goes out as notice().
 */
#include "core/online/dictionary_state.h"

#include "core/base/task.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/notebook_additions.h"

#include <algorithm>

DictionaryState::DictionaryState(QObject* parent) : QObject(parent) {}

DictionaryState::~DictionaryState()
{
    // A QPointer is cleared only by the QObject destructor, which runs after this one, so m_closed
    // covers the time in between.
    m_closed = true;
    ++m_lookupSerial;
}

void DictionaryState::start(ApiClient& api)
{
    m_api = &api;
    // A later call only replaces the client. The flag is not cleared after a failed load, so
    // another try has to call loadLanguages() directly.
    if (m_languagesRequested)
        return;
    m_languagesRequested = true;
    startTask(this, loadLanguages());
}

const QList<DictionaryLanguage>* DictionaryState::targets() const
{
    for (const DictionaryLanguage& source : m_sources) {
        if (source.code == m_sourceLang)
            return &source.targets;
    }
    return nullptr;
}

bool DictionaryState::hasLanguagePair() const
{
    const QList<DictionaryLanguage>* list = targets();
    if (!list)
        return false;
    return std::any_of(list->begin(), list->end(), [this](const DictionaryLanguage& target) { return target.code == m_targetLang; });
}

void DictionaryState::chooseTarget()
{
    const QList<DictionaryLanguage>* list = targets();
    if (!list || list->isEmpty() || hasLanguagePair())
        return;
    // Reached when the source does not offer the current target. With targets ja and fr while zh
    // is still chosen, no zh is found and ja, the first, is taken.
    for (const DictionaryLanguage& target : *list) {
        if (target.code == QLatin1String("zh")) {
            m_targetLang = QStringLiteral("zh");
            return;
        }
    }
    m_targetLang = list->first().code;
}

void DictionaryState::chooseSource(const QString& code)
{
    if (code == m_sourceLang)
        return;
    invalidateLookup();
    m_sourceLang = code;
    chooseTarget();
    Q_EMIT changed();
}

void DictionaryState::chooseTargetLanguage(const QString& code)
{
    if (code == m_targetLang)
        return;
    invalidateLookup();
    m_targetLang = code;
    Q_EMIT changed();
}

void DictionaryState::invalidateLookup()
{
    ++m_lookupSerial;
    m_result.reset();
    m_error.reset();
    m_lookingUp = false;
    Q_EMIT changed();
}

QCoro::Task<void> DictionaryState::loadLanguages()
{
    if (!m_api)
        co_return;
    QPointer<DictionaryState> self(this);
    m_loadingLanguages = true;
    m_error.reset();
    Q_EMIT changed();
    try {
        auto asking = fetchDictionaryLanguages(*m_api);
        QList<DictionaryLanguage> sources = co_await std::move(asking);
        if (!self || m_closed)
            co_return;
        m_sources = std::move(sources);
        ++m_languagesVersion;
        const bool known = std::any_of(m_sources.cbegin(), m_sources.cend(),
                                       [this](const DictionaryLanguage& source) { return source.code == m_sourceLang; });
        // A source missing from the new list gives way to the first one offered; the target is
        // chosen afterwards because it depends on the source.
        if (!known && !m_sources.isEmpty())
            m_sourceLang = m_sources.first().code;
        chooseTarget();
        if (!hasLanguagePair())
            m_error = noLanguagePair();
    } catch (...) {
        if (self && !m_closed)
            m_error = errorMessage(std::current_exception());
    }
    if (!self || m_closed)
        co_return;
    m_loadingLanguages = false;
    Q_EMIT changed();
}

QCoro::Task<void> DictionaryState::lookup(QString word)
{
    word = word.trimmed();
    if (!m_api || word.isEmpty() || !hasLanguagePair() || m_loadingLanguages)
        co_return;
    QPointer<DictionaryState> self(this);
    const int serial = ++m_lookupSerial;
    m_lookingUp = true;
    m_error.reset();
    m_result.reset();
    Q_EMIT changed();
    std::optional<DictionaryEntry> entry;
    std::exception_ptr failure;
    try {
        auto asking = lookUpWord(*m_api, word, m_sourceLang, m_targetLang);
        entry = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // If "cat" takes serial 1 and "dog" then takes 2, the answer for "cat" finds 1 != 2 and is
    // dropped. m_lookingUp is left alone here: it belongs to the newer look-up or was already
    // cleared by invalidateLookup().
    if (!self || m_closed || serial != m_lookupSerial)
        co_return;
    if (entry)
        m_result = std::move(entry);
    else
        m_error = errorMessage(failure);
    m_lookingUp = false;
    Q_EMIT changed();
}

QCoro::Task<void> DictionaryState::saveWord()
{
    if (!m_api || !m_result || m_saving)
        co_return;
    QPointer<DictionaryState> self(this);
    m_saving = true;
    Q_EMIT changed();
    // Copied before the await, so a change of word or pair in the meantime does not alter what is
    // saved.
    NotebookWord word;
    word.word = m_result->word.value_or(QString());
    word.langCode = m_sourceLang;
    word.targetLang = m_targetLang;
    QString text = QStringLiteral("已加入当前单词本");
    try {
        auto adding = addToCurrentVocabularyNotebook(*m_api, word, NotebookWriteOptions{});
        co_await std::move(adding);
    } catch (...) {
        text = errorMessage(std::current_exception());
    }
    if (!self || m_closed)
        co_return;
    Q_EMIT notice(text);
    m_saving = false;
    Q_EMIT changed();
}
