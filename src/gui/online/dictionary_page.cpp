/*
 * Shows a dictionary search card and, below it, the entry found. The widgets hold no lookup logic:
 * choices, typing and clicks go to DictionaryState, whose changed signal runs render(), and its
 * notice signal shows a passing message. render() brings menus, buttons, busy bars and error text
 * in line with the state, then has renderResult() build the entry anew. The state gets its API
 * when the page is shown under an AppScope, so the constructor only draws the state as it starts
 * out.
 */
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
    // The control comes in without a parent and is owned by the box from here on. The fixed width
    // gives the flow layout a steady size to wrap by, whatever the control contains.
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

DictionaryPage::DictionaryPage(QWidget* parent) : QWidget(parent), m_state(new DictionaryState(this))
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
    // activated is sent only when the user picks an item, not when render() sets the index, so
    // drawing the state does not feed a choice back into it. The item data is the language code
    // stored by render().
    connect(m_source, &QComboBox::activated, this, [this](int index) { m_state->chooseSource(m_source->itemData(index).toString()); });
    flow->addWidget(labelled(u"源语言"_s, m_source, 170, row));
    m_target = new QComboBox;
    m_target->setObjectName(u"dictionary-target"_s);
    m_target->setAccessibleName(u"目标语言"_s);
    connect(m_target, &QComboBox::activated, this, [this](int index) { m_state->chooseTargetLanguage(m_target->itemData(index).toString()); });
    flow->addWidget(labelled(u"目标语言"_s, m_target, 170, row));
    // The starting word is passed to the constructor, before textChanged is connected, so it does
    // not count as an edit. It is not looked up until the user asks for it.
    m_word = new QLineEdit(u"water"_s);
    m_word->setObjectName(u"dictionary-word"_s);
    m_word->setAccessibleName(u"词条"_s);
    // The field's search mark is a button to a screen reader: it reads what the field is for.
    m_word->addAction(KorrinTheme::icon(u"search"_s), QLineEdit::LeadingPosition)->setText(u"查词"_s);
    // textChanged also covers text set by code, so a word changed in either way invalidates the
    // lookup made for the old one.
    connect(m_word, &QLineEdit::textChanged, m_state, &DictionaryState::invalidateLookup);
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
    // The empty range makes it a busy bar without a percentage; the lookup bar below does the
    // same.
    m_languagesBusy->setRange(0, 0);
    column->addWidget(m_languagesBusy);
    m_reloadLanguages = new QPushButton(u"重试加载语言"_s, body);
    m_reloadLanguages->setObjectName(u"dictionary-reload-languages"_s);
    m_reloadLanguages->setProperty("variant", u"text"_s);
    m_reloadLanguages->setIcon(KorrinTheme::icon(u"refresh"_s, ThemeColor::primary));
    connect(m_reloadLanguages, &QPushButton::clicked, this, [this] { startTask(this, m_state->loadLanguages()); });
    column->addWidget(m_reloadLanguages, 0, Qt::AlignLeft);
    m_lookupBusy = new QProgressBar(body);
    m_lookupBusy->setObjectName(u"dictionary-looking-up"_s);
    m_lookupBusy->setRange(0, 0);
    column->addWidget(m_lookupBusy);
    m_errorLabel = plainLabel(QString(), body, {.objectName = u"dictionary-error"_s, .wrap = true});
    m_errorLabel->setStyleSheet(u"color: %1;"_s.arg(KorrinTheme::current().online.errorText.name()));
    column->addWidget(m_errorLabel);

    auto* result = new QFrame(body);
    // The frame and its layout stay for the life of the page; renderResult() replaces only the one
    // body widget inside.
    m_resultCard = result;
    result->setObjectName(u"dictionary-result"_s);
    result->setProperty("surface", u"card"_s);
    auto* resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(22, 18, 22, 18);
    column->addWidget(result);
    column->addStretch(1);
    connect(m_state, &DictionaryState::changed, this, &DictionaryPage::render);
    connect(m_state, &DictionaryState::notice, this, [this](const QString& text) { showNotice(this, text); });
    // Brings the widgets in line with the initial state before any signal arrives; without it both
    // busy bars and the empty result card would show at first.
    render();
}

// m_state is a child and is deleted by the QWidget base, after the members of this class. The call
// cuts both changed and notice, so neither can reach a page that is half destroyed.
DictionaryPage::~DictionaryPage()
{
    disconnect(m_state, nullptr, this, nullptr);
}

void DictionaryPage::registerPage(PageFactories& pages)
{
    pages.set(PageSlot::dictionary, [](const PageContext&) -> QWidget* { return new DictionaryPage; });
}

// start() is called at each show, not just the first, so it has to bear being called again. With
// no AppState above the page nothing is started.
void DictionaryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (AppState* state = AppScope::maybeOf(this))
        m_state->start(state->api());
}

// Not a coroutine itself: it reads the word at the moment of the call and returns the state's own
// task. The Enter key and the search button both start it through startTask().
QCoro::Task<void> DictionaryPage::lookup()
{
    return m_state->lookup(m_word->text());
}

void DictionaryPage::render()
{
    // The menus change only with the language list or the chosen source, not with each key typed.
    const DictionaryState& s = *m_state;
    // The source is part of the key because the target list depends on it. The chosen target is
    // left out: it changes the selection, not the items. The bar between the parts keeps the
    // version's digits apart from the code, as in "3|en".
    const QString menusKey = QString::number(s.languagesVersion()) + u'|' + s.sourceLang();
    if (menusKey != m_menusKey) {
        m_menusKey = menusKey;
        // Clearing and refilling move the current index several times; the blockers keep these
        // in-between steps from being signalled.
        const QSignalBlocker blockSource(m_source);
        m_source->clear();
        for (const DictionaryLanguage& source : s.sources())
            m_source->addItem(source.displayName(), source.code);
        const QSignalBlocker blockTarget(m_target);
        m_target->clear();
        // A null list means there are no targets to offer for this source, and the target menu
        // then stays empty.
        if (const QList<DictionaryLanguage>* list = s.targets()) {
            for (const DictionaryLanguage& target : *list)
                m_target->addItem(target.displayName(), target.code);
        }
    }
    {
        const QSignalBlocker blockSource(m_source);
        // Done at each render, outside the key test, since the target can change while the menus
        // stay the same. A code missing from the menu makes findData() return -1, which leaves the
        // box with nothing selected.
        m_source->setCurrentIndex(m_source->findData(s.sourceLang()));
        const QSignalBlocker blockTarget(m_target);
        m_target->setCurrentIndex(m_target->findData(s.targetLang()));
    }
    // Without a pair the search is disabled and the reload button is offered instead, but only
    // once loading has ended; during a load the busy bar takes its place.
    const bool pair = s.hasLanguagePair();
    m_search->setEnabled(!s.lookingUp() && !s.loadingLanguages() && pair);
    m_languagesBusy->setVisible(s.loadingLanguages());
    m_reloadLanguages->setVisible(!s.loadingLanguages() && !pair);
    m_lookupBusy->setVisible(s.lookingUp());
    // Without a usable pair "查询" stays disabled; the reason stays beside it (typing clears
    // errors, not this).
    const std::optional<QString> shown = s.error() ? s.error()
        : !pair && !s.loadingLanguages() && !s.sources().isEmpty() ? std::optional<QString>(DictionaryState::noLanguagePair())
                                                                    : std::nullopt;
    // An error from the state comes before the missing-pair text. That text needs a finished load
    // and at least one source, so an empty language list does not bring it up.
    m_errorLabel->setVisible(shown.has_value());
    m_errorLabel->setText(shown.value_or(QString()));
    renderResult();
}

void DictionaryPage::renderResult()
{
    // Rebuilt whenever it is drawn: an entry holds a handful of rows.
    delete m_resultBody;
    // The learn button was a child of the deleted body, so both pointers are cleared before the
    // early return below can leave them dangling. On the first call the body is null, and deleting
    // null does nothing.
    m_resultBody = nullptr;
    m_learn = nullptr;
    // A reference into the state, as is entry below; both are used only while this function runs.
    // The button's lambda goes through m_state instead of keeping either.
    const std::optional<DictionaryEntry>& result = m_state->result();
    m_resultCard->setVisible(result.has_value());
    if (!result)
        return;
    m_resultBody = new QWidget(m_resultCard);
    // Qt took the old body out of this layout when it was deleted, so the new one is again its
    // only item.
    m_resultCard->layout()->addWidget(m_resultBody);
    auto* column = new QVBoxLayout(m_resultBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget* const card = m_resultBody;
    const DictionaryEntry& entry = *result;
    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(entry.word.value_or(QString()), card,
                                  {.objectName = u"dictionary-headword"_s, .pixelSize = 34, .weight = QFont::Bold}), 1);
    m_learn = new QPushButton(u"学这个词"_s, card);
    m_learn->setObjectName(u"dictionary-learn"_s);
    m_learn->setProperty("variant", u"tonal"_s);
    m_learn->setIcon(KorrinTheme::icon(u"add"_s, ThemeColor::onSecondaryContainer));
    // Read once, while building: the button follows the saving flag because each changed signal
    // builds it again.
    m_learn->setEnabled(!m_state->saving());
    connect(m_learn, &QPushButton::clicked, this, [this] { startTask(this, m_state->saveWord()); });
    heading->addWidget(m_learn, 0, Qt::AlignTop);
    column->addLayout(heading);
    // Turning a missing value into an empty string lets one test cover both cases, so no bare "//"
    // is shown. The part of speech and the translations below are handled the same way.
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
        // The stretch gives the text all the width the tag leaves, which the wrapped label needs
        // to break its lines well.
        line->addWidget(plainLabel(definition.sense(), card, {.role = u"body"_s, .objectName = u"dictionary-sense"_s, .wrap = true}), 1);
        column->addLayout(line);
    }
    if (!entry.examples.isEmpty()) {
        column->addWidget(plainLabel(u"例句"_s, card, {.role = u"subtitle"_s}));
        // first() requires a count no larger than the list, so the limit is capped at the number
        // of examples there are.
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
            // The sentence and its optional translation share one column beside the quote mark, so
            // a missing translation leaves no gap.
            line->addLayout(texts, 1);
            column->addLayout(line);
        }
    }
}
