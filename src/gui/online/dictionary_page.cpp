#include "gui/online/dictionary_page.h"

#include "core/base/task.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "core/session/notebook_additions.h"
#include "gui/session/app_scope.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_header.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A labelled control of the search card.
QWidget* labelled(const QString& label, QWidget* control, int width, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(plainLabel(label, box, {.role = u"caption"_s}));
    control->setParent(box);
    column->addWidget(control);
    return box;
}

} // namespace

DictionaryPage::DictionaryPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"dictionary-page"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new CenteredColumn(980, false, this);
    outer->addWidget(scroll);
    QVBoxLayout* column = scroll->columnLayout();
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(16);
    QWidget* body = scroll->column();

    column->addWidget(new PageHeader(u"PUBLIC DICTIONARY"_s, u"查词"_s, u"选择语言，查询释义并收藏想学习的单词。"_s, nullptr, body));

    auto* searchCard = new QFrame(body);
    searchCard->setProperty("surface", u"card"_s);
    auto* cardColumn = new QVBoxLayout(searchCard);
    cardColumn->setContentsMargins(18, 16, 18, 16);
    auto* row = new QWidget(searchCard);
    auto* flow = new FlowLayout(row, 12, 12);
    m_source = new QComboBox;
    m_source->setObjectName(u"dictionary-source"_s);
    m_source->setAccessibleName(u"源语言"_s);
    connect(m_source, &QComboBox::activated, this, [this](int index) { chooseSource(m_source->itemData(index).toString()); });
    flow->addWidget(labelled(u"源语言"_s, m_source, 170, row));
    m_target = new QComboBox;
    m_target->setObjectName(u"dictionary-target"_s);
    m_target->setAccessibleName(u"目标语言"_s);
    connect(m_target, &QComboBox::activated, this, [this](int index) { chooseTargetLanguage(m_target->itemData(index).toString()); });
    flow->addWidget(labelled(u"目标语言"_s, m_target, 170, row));
    m_word = new QLineEdit(u"water"_s);
    m_word->setObjectName(u"dictionary-word"_s);
    m_word->setAccessibleName(u"词条"_s);
    // The field's search mark is a button to a screen reader: it reads what the field is for.
    m_word->addAction(KorrinTheme::icon(u"search"_s), QLineEdit::LeadingPosition)->setText(u"查词"_s);
    connect(m_word, &QLineEdit::textChanged, this, [this] { invalidateLookup(); });
    connect(m_word, &QLineEdit::returnPressed, this, [this] { startTask(this, lookup()); });
    flow->addWidget(labelled(u"词条"_s, m_word, 310, row));
    m_search = new QPushButton(u"查询"_s, row);
    m_search->setObjectName(u"dictionary-search"_s);
    m_search->setProperty("variant", u"filled"_s);
    m_search->setIcon(KorrinTheme::icon(u"search"_s, ThemeColor::onPrimary));
    connect(m_search, &QPushButton::clicked, this, [this] { startTask(this, lookup()); });
    flow->addWidget(m_search);
    cardColumn->addWidget(row);
    column->addWidget(searchCard);

    m_languagesBusy = new QProgressBar(body);
    m_languagesBusy->setObjectName(u"dictionary-languages-loading"_s);
    m_languagesBusy->setRange(0, 0);
    column->addWidget(m_languagesBusy);
    m_reloadLanguages = new QPushButton(u"重试加载语言"_s, body);
    m_reloadLanguages->setObjectName(u"dictionary-reload-languages"_s);
    m_reloadLanguages->setProperty("variant", u"text"_s);
    m_reloadLanguages->setIcon(KorrinTheme::icon(u"refresh"_s, ThemeColor::primary));
    connect(m_reloadLanguages, &QPushButton::clicked, this, [this] { startTask(this, loadLanguages()); });
    column->addWidget(m_reloadLanguages, 0, Qt::AlignLeft);
    m_lookupBusy = new QProgressBar(body);
    m_lookupBusy->setObjectName(u"dictionary-looking-up"_s);
    m_lookupBusy->setRange(0, 0);
    column->addWidget(m_lookupBusy);
    m_errorLabel = plainLabel(QString(), body, {.objectName = u"dictionary-error"_s, .wrap = true});
    m_errorLabel->setStyleSheet(u"color: %1;"_s.arg(KorrinTheme::current().online.errorText.name()));
    column->addWidget(m_errorLabel);

    auto* result = new QFrame(body);
    m_resultCard = result;
    result->setObjectName(u"dictionary-result"_s);
    result->setProperty("surface", u"card"_s);
    auto* resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(22, 18, 22, 18);
    column->addWidget(result);
    column->addStretch(1);
    render();
}

DictionaryPage::~DictionaryPage()
{
    m_closed = true;
    ++m_lookupSerial;
}

void DictionaryPage::registerPage(PageFactories& pages)
{
    pages.set(PageSlot::dictionary, [](const PageContext&) -> QWidget* { return new DictionaryPage; });
}

void DictionaryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_languagesRequested && AppScope::maybeOf(this)) {
        m_languagesRequested = true;
        startTask(this, loadLanguages());
    }
}

const QList<DictionaryLanguage>* DictionaryPage::targets() const
{
    for (const DictionaryLanguage& source : m_sources) {
        if (source.code == m_sourceLang)
            return &source.targets;
    }
    return nullptr;
}

bool DictionaryPage::hasLanguagePair() const
{
    const QList<DictionaryLanguage>* list = targets();
    if (!list)
        return false;
    return std::any_of(list->begin(), list->end(), [this](const DictionaryLanguage& target) { return target.code == m_targetLang; });
}

void DictionaryPage::chooseTarget()
{
    const QList<DictionaryLanguage>* list = targets();
    if (!list || list->isEmpty() || hasLanguagePair())
        return;
    for (const DictionaryLanguage& target : *list) {
        if (target.code == u"zh") {
            m_targetLang = u"zh"_s;
            return;
        }
    }
    m_targetLang = list->first().code;
}

void DictionaryPage::chooseSource(const QString& code)
{
    if (code == m_sourceLang)
        return;
    invalidateLookup();
    m_sourceLang = code;
    chooseTarget();
    render();
}

void DictionaryPage::chooseTargetLanguage(const QString& code)
{
    if (code == m_targetLang)
        return;
    invalidateLookup();
    m_targetLang = code;
    render();
}

void DictionaryPage::invalidateLookup()
{
    ++m_lookupSerial;
    m_result.reset();
    m_error.reset();
    m_lookingUp = false;
    render();
}

QCoro::Task<void> DictionaryPage::loadLanguages()
{
    AppState* state = AppScope::maybeOf(this);
    if (!state)
        co_return;
    QPointer<DictionaryPage> self(this);
    m_loadingLanguages = true;
    m_error.reset();
    render();
    try {
        auto asking = fetchDictionaryLanguages(state->api());
        QList<DictionaryLanguage> sources = co_await std::move(asking);
        if (!self || m_closed)
            co_return;
        m_sources = std::move(sources);
        ++m_languagesVersion;
        const bool known = std::any_of(m_sources.cbegin(), m_sources.cend(),
                                       [this](const DictionaryLanguage& source) { return source.code == m_sourceLang; });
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
    render();
}

QCoro::Task<void> DictionaryPage::lookup()
{
    AppState* state = AppScope::maybeOf(this);
    const QString word = m_word->text().trimmed();
    if (!state || word.isEmpty() || !hasLanguagePair() || m_loadingLanguages)
        co_return;
    QPointer<DictionaryPage> self(this);
    const int serial = ++m_lookupSerial;
    m_lookingUp = true;
    m_error.reset();
    m_result.reset();
    render();
    std::optional<DictionaryEntry> entry;
    std::exception_ptr failure;
    try {
        auto asking = lookUpWord(state->api(), word, m_sourceLang, m_targetLang);
        entry = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_closed || serial != m_lookupSerial)
        co_return;
    if (entry)
        m_result = std::move(entry);
    else
        m_error = errorMessage(failure);
    m_lookingUp = false;
    render();
}

QCoro::Task<void> DictionaryPage::saveWord()
{
    AppState* state = AppScope::maybeOf(this);
    if (!state || !m_result || m_saving)
        co_return;
    QPointer<DictionaryPage> self(this);
    m_saving = true;
    render();
    NotebookWord word;
    word.word = m_result->word.value_or(QString());
    word.langCode = m_sourceLang;
    word.targetLang = m_targetLang;
    QString notice = u"已加入当前单词本"_s;
    try {
        auto adding = addToCurrentVocabularyNotebook(state->api(), word, NotebookWriteOptions{});
        co_await std::move(adding);
    } catch (...) {
        notice = errorMessage(std::current_exception());
    }
    if (!self || m_closed)
        co_return;
    showNotice(this, notice);
    m_saving = false;
    render();
}

void DictionaryPage::render()
{
    // The menus change only with the language list or the chosen source, not with each key typed.
    const QString menusKey = QString::number(m_languagesVersion) + u'|' + m_sourceLang;
    if (menusKey != m_menusKey) {
        m_menusKey = menusKey;
        const QSignalBlocker blockSource(m_source);
        m_source->clear();
        for (const DictionaryLanguage& source : std::as_const(m_sources))
            m_source->addItem(source.displayName(), source.code);
        const QSignalBlocker blockTarget(m_target);
        m_target->clear();
        if (const QList<DictionaryLanguage>* list = targets()) {
            for (const DictionaryLanguage& target : *list)
                m_target->addItem(target.displayName(), target.code);
        }
    }
    {
        const QSignalBlocker blockSource(m_source);
        m_source->setCurrentIndex(m_source->findData(m_sourceLang));
        const QSignalBlocker blockTarget(m_target);
        m_target->setCurrentIndex(m_target->findData(m_targetLang));
    }
    const bool pair = hasLanguagePair();
    m_search->setEnabled(!m_lookingUp && !m_loadingLanguages && pair);
    m_languagesBusy->setVisible(m_loadingLanguages);
    m_reloadLanguages->setVisible(!m_loadingLanguages && !pair);
    m_lookupBusy->setVisible(m_lookingUp);
    // Without a usable pair "查询" stays disabled; the reason stays beside it (typing clears
    // errors, not this).
    const std::optional<QString> shown = m_error ? m_error
        : !pair && !m_loadingLanguages && !m_sources.isEmpty() ? std::optional<QString>(noLanguagePair())
                                                                : std::nullopt;
    m_errorLabel->setVisible(shown.has_value());
    m_errorLabel->setText(shown.value_or(QString()));
    renderResult();
}

void DictionaryPage::renderResult()
{
    // Rebuilt whenever it is drawn: an entry holds a handful of rows.
    delete m_resultBody;
    m_resultBody = nullptr;
    m_learn = nullptr;
    m_resultCard->setVisible(m_result.has_value());
    if (!m_result)
        return;
    m_resultBody = new QWidget(m_resultCard);
    m_resultCard->layout()->addWidget(m_resultBody);
    auto* column = new QVBoxLayout(m_resultBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget* const card = m_resultBody;
    const DictionaryEntry& entry = *m_result;
    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(entry.word.value_or(QString()), card,
                                  {.objectName = u"dictionary-headword"_s, .pixelSize = 34, .weight = QFont::Bold}), 1);
    m_learn = new QPushButton(u"学这个词"_s, card);
    m_learn->setObjectName(u"dictionary-learn"_s);
    m_learn->setProperty("variant", u"tonal"_s);
    m_learn->setIcon(KorrinTheme::icon(u"add"_s, ThemeColor::onSecondaryContainer));
    m_learn->setEnabled(!m_saving);
    connect(m_learn, &QPushButton::clicked, this, [this] { startTask(this, saveWord()); });
    heading->addWidget(m_learn, 0, Qt::AlignTop);
    column->addLayout(heading);
    const QString phonetic = entry.phonetic.value_or(QString());
    if (!phonetic.isEmpty()) {
        QLabel* label = plainLabel(u"/"_s + phonetic + u"/"_s, card, {.objectName = u"dictionary-phonetic"_s});
        label->setStyleSheet(u"color: %1;"_s.arg(KorrinTheme::current().primary.name()));
        column->addWidget(label);
    }
    auto* divider = new QFrame(card);
    divider->setProperty("divider", u"horizontal"_s);
    column->addWidget(divider);
    for (const DictionaryDefinition& definition : entry.definitions) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        const QString pos = definition.pos.value_or(QString());
        if (!pos.isEmpty()) {
            QLabel* tag = plainLabel(pos, card, {.role = u"caption"_s, .objectName = u"dictionary-pos"_s});
            tag->setStyleSheet(u"background: %1; border-radius: 8px; padding: 2px 8px;"_s
                                   .arg(KorrinTheme::current().online.posTag.name()));
            line->addWidget(tag, 0, Qt::AlignTop);
        }
        line->addWidget(plainLabel(definition.sense(), card, {.role = u"body"_s, .objectName = u"dictionary-sense"_s, .wrap = true}), 1);
        column->addLayout(line);
    }
    if (!entry.examples.isEmpty()) {
        column->addWidget(plainLabel(u"例句"_s, card, {.role = u"subtitle"_s}));
        const qsizetype shown = std::min<qsizetype>(entry.examples.size(), DictionaryEntry::shownExamples);
        for (const DictionaryExample& example : entry.examples.first(shown)) {
            auto* line = new QHBoxLayout;
            line->setSpacing(10);
            auto* quote = new QLabel(card);
            quote->setPixmap(KorrinTheme::icon(u"format_quote"_s, ThemeColor::primary).pixmap(20, 20));
            line->addWidget(quote, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->addWidget(plainLabel(example.sentence, card,
                                        {.role = u"body"_s, .objectName = u"dictionary-example"_s, .wrap = true}));
            const QString translation = example.translation.value_or(QString());
            if (!translation.isEmpty())
                texts->addWidget(plainLabel(translation, card, {.role = u"secondary"_s, .wrap = true}));
            line->addLayout(texts, 1);
            column->addLayout(line);
        }
    }
}
