/*
 * Implements a side panel with five pages: a cue list, a dictionary, the words of the subtitles,
 * statistics and an assistant prompt. The constructor builds all pages once; after that
 * setInputs() is the way in, storing the values and rendering just the page of the current tab.
 * User actions leave through optional callbacks, except dictionary look-ups, which run here as
 * coroutines. A serial number ties each look-up to the state that started it, so late answers are
 * dropped. Costly results (entry heights, word list, cue counts) are kept with the values they
 * were computed from and redone when those change.
 */
#include "gui/local_learning/classic_sidebar.h"

#include "core/base/json.h"
#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/local_learning/local_learning_rules.h"
#include "core/local_learning/local_study_time.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "core/session/dictionary_lookup.h"
#include "gui/local_learning/cue_list_model.h"
#include "gui/local_learning/learning_display.h"
#include "gui/session/app_scope.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <vector>

// The first match decides, so the order of the tests is the priority: a cue that is both mastered
// and wrong gets a mastered colour, and an ignored one stays ignored whatever else is recorded.
QColor localClassicSubtitleColor(const LocalMediaItem& item, int index, qint64 nowMs)
{
    const AppTheme::CueStates& cue = KorrinTheme::current().cue;
    if (item.ignored().contains(index))
        return cue.ignored;
    // The only state that depends on time: the same mastered cue can change between the mastered
    // and the due colour as nowMs moves on, without any change to the item.
    if (item.mastered().contains(index))
        return localSentencePending(item, index, nowMs) ? cue.due : cue.mastered;
    if (item.wrong().contains(index))
        return cue.wrong;
    return cue.fresh;
}

// Collects the distinct words of all cue texts in lower case, sorted. The set answers "seen
// already?" while the list keeps the words for sorting.
QStringList localClassicVocabulary(const LocalMediaItem& item)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z'\\-]*"));
    QSet<QString> seen;
    QStringList words;
    for (const LocalSubtitle& cue : item.subtitles()) {
        auto it = word.globalMatch(cue.text());
        while (it.hasNext()) {
            const QString w = it.next().captured().toLower();
            // Lower-casing comes before this test, so "The" and "the" count once. Single letters
            // such as "a" and "I" are left out.
            if (w.size() >= 2 && !seen.contains(w)) {
                seen.insert(w);
                words << w;
            }
        }
    }
    // A plain comparison by character code is alphabetical here because every word is lower-case
    // ASCII. Hyphens and apostrophes come before letters, so "re-read" precedes "read".
    std::sort(words.begin(), words.end());
    return words;
}

namespace {

// Space between entries. It is part of the row's height in sizeHint() and is taken off the painted
// box in paint(), so both must use it.
constexpr int kCueGap = 4;
constexpr int kCueTextPx = 14;
constexpr int kCueTimesPx = 11;
// Padding inside an entry's border.
constexpr int kCuePadX = 10;
constexpr int kCuePadY = 6;
// Caps both the measuring in classicCueLines() and, through it, the height of every row; longer
// texts are cut to this many lines.
constexpr int kCueMaxLines = 3;

// Measuring and painting both get their fonts here; a size set in one place only would make the
// text miss the height reserved for it.
QFont cueFont(const QFont& base, int px)
{
    QFont font = base;
    font.setPixelSize(px);
    return font;
}

// Given to the model as its title callback, which is why it takes a bool it does not use.
// classicCueLines() measures the same string, number included, so the measured text is the painted
// one. Index 0 reads "1. ...".
QString classicTitle(const LocalSubtitleList& cues, int index, bool)
{
    return QString::number(index + 1) + QStringLiteral(". ") + cues.text(index);
}

} // namespace

// The entries of the cue list: number and text on up to three lines, the times under them, a
// border in the cue's colour, the current one filled. All entries are as high as the longest
// text needs, so the list lays out at once however many cues it has.
class LocalClassicCueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int lines() const { return m_lines; }
    // Lines of text each entry has room for; the view lays its rows out again when it changed.
    void setLines(int lines, const QModelIndex& any)
    {
        if (lines == m_lines)
            return;
        // Stored before the signal goes out, because the view asks sizeHint() again as it lays
        // out. One index is enough to announce it, since the view treats all rows as equally high.
        m_lines = lines;
        Q_EMIT sizeHintChanged(any);
    }

    // Adds up the row's height: padding, m_lines lines of text, 2 px, the times, padding and the
    // gap. With three lines of 20 px and times of 15 px that is 6 + 60 + 2 + 15 + 6 + 4 = 93. The
    // result ignores the index, as uniform item sizes require. The width of 200 is nominal;
    // paint() wraps to the real row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const int text = QFontMetrics(cueFont(option.font, kCueTextPx)).lineSpacing() * m_lines;
        const int times = QFontMetrics(cueFont(option.font, kCueTimesPx)).height();
        return QSize(200, kCuePadY + text + 2 + times + kCuePadY + kCueGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool current = index.data(LocalCueListModel::CurrentRole).toBool();
        // The inset of 0.75 is half the 1.5 px pen, which keeps the whole border inside the row.
        // The bottom edge also gives up the gap to the next entry.
        const QRectF box = QRectF(option.rect).adjusted(0.75, 0.75, -0.75, -0.75 - kCueGap);
        // The view paints its rows with one painter, so the pen, brush, fonts and render hint set
        // here must be undone by restore() at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor border = index.data(LocalCueListModel::ColorRole).value<QColor>();
        border.setAlphaF(0.7f);
        const AppTheme::Dark& dark = KorrinTheme::current().dark;
        p->setPen(QPen(border, 1.5));
        p->setBrush(current ? QBrush(dark.current) : QBrush(Qt::NoBrush));
        p->drawRoundedRect(box, 6, 6);

        const QFont textFont = cueFont(option.font, kCueTextPx);
        const QFont timesFont = cueFont(option.font, kCueTimesPx);
        const int left = option.rect.left() + kCuePadX;
        // Must stay the same calculation as in fitCueLines(), or texts would wrap differently here
        // than when the line count was worked out. At least 1, so a very narrow row never gives a
        // negative width.
        const int width = std::max(1, option.rect.width() - 2 * kCuePadX);
        const int lineHeight = QFontMetrics(textFont).lineSpacing();
        const QStringList lines = localWrappedLines(index.data(Qt::DisplayRole).toString(), textFont, width, m_lines);
        // A shorter text sits in the middle of its entry, with its times under it.
        const int timesHeight = QFontMetrics(timesFont).height();
        // In the 93 px row above, a one-line text makes a block of 20 + 2 + 15 = 37 in a box 87.5
        // high, so for a row starting at 0 the text begins at y = 0.75 + 25.25 = 26.
        const int block = int(lines.size()) * lineHeight + 2 + timesHeight;
        int y = int(box.top() + (box.height() - block) / 2);
        p->setFont(textFont);
        p->setPen(current ? dark.text : dark.textFaint);
        for (const QString& line : lines) {
            p->drawText(QRect(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
        p->setFont(timesFont);
        p->setPen(dark.textFaint);
        // After the loop y stands just below the last line drawn; the 2 px are the same ones
        // counted in sizeHint() and in the block.
        p->drawText(QRect(left, y + 2, width, timesHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(LocalCueListModel::TimesRole).toString());
        p->restore();
    }

private:
    // One line until fitCueLines() has seen cues and a usable width.
    int m_lines = 1;
};

namespace {

// Lines of text the cue list's entries need at `width`, at most three: as many as the longest
// texts take. Only the longest few are measured, which a list of any length allows.
int classicCueLines(const LocalMediaItem& item, const QFont& font, int width)
{
    const LocalSubtitleList& cues = item.subtitles();
    // Cue indices to be ordered by text length, with the lengths held apart so that sorting does
    // not fetch texts again.
    std::vector<int> rows(size_t(cues.size()));
    std::vector<qsizetype> lengths(rows.size());
    for (int i = 0; i < int(rows.size()); ++i) {
        rows[size_t(i)] = i;
        lengths[size_t(i)] = cues.text(i).size();
    }
    // Character count stands in for wrapped height, which is far dearer to find. Measuring several
    // of the longest covers the case where a slightly shorter text of wider letters needs more
    // lines. With 5000 cues, 24 texts are wrapped at most.
    constexpr size_t kMeasured = 24;
    const size_t measured = std::min(kMeasured, rows.size());
    // Only the first `measured` positions end up ordered, longest first; the rest stay in no
    // particular order and are not read.
    std::partial_sort(rows.begin(), rows.begin() + qsizetype(measured), rows.end(),
                      [&lengths](int a, int b) { return lengths[size_t(a)] > lengths[size_t(b)]; });
    int lines = 1;
    // Stops early once the cap is reached, since no further text could raise the result.
    for (size_t k = 0; k < measured && lines < kCueMaxLines; ++k) {
        const int i = rows[k];
        lines = std::max(lines, int(localWrappedLines(classicTitle(cues, i, false), font, width, kCueMaxLines).size()));
    }
    return lines;
}

} // namespace

namespace {

// Builds a caption on the left and an empty value on the right. The value label comes back through
// the reference for renderStatistics() to fill, while the returned row is what gets shown or
// hidden; both belong to the parent widget.
QWidget* statRow(const QString& label, QLabel*& value, const QString& name, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* text = plainLabel(label, row, {.role = QStringLiteral("secondary"), .pixelSize = 22});
    value = plainLabel(QString(), row, {.objectName = name, .pixelSize = 24, .weight = QFont::Bold});
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(text);
    line->addStretch();
    line->addWidget(value);
    return row;
}

// setWidget() takes ownership of the content and moves it under the area's viewport. Callers can
// therefore create the content without a parent, and from the content the area is two parents up.
QScrollArea* scroller(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

} // namespace

QString LocalClassicSidebar::unavailableText()
{
    return QStringLiteral("词典暂时不可用，请从应用首页重新进入。");
}

// Any callback in `actions` may be empty; each is tested at the moment of use. No page shows data
// until the first setInputs().
LocalClassicSidebar::LocalClassicSidebar(LocalClassicSidebarActions actions, QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("local-sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    m_tabs = new QStackedWidget(this);
    column->addWidget(m_tabs);
    // The order of these calls fixes the page numbers. render() turns the tab value straight into
    // an index, so a new page must take the same place here as its tab has in the enum.
    m_tabs->addWidget(buildCues());
    m_tabs->addWidget(buildDictionary());
    m_tabs->addWidget(buildVocabulary());
    m_tabs->addWidget(buildStatistics());
    m_tabs->addWidget(buildAssistant());
}

LocalClassicSidebar::~LocalClassicSidebar()
{
    // A look-up still running applies nothing.
    ++m_serial;
}

QLabel* LocalClassicSidebar::header(const QString& text, QWidget* parent) const
{
    return plainLabel(text, parent, {.pixelSize = m_in.largeText ? 32 : 16, .weight = QFont::Bold});
}

QWidget* LocalClassicSidebar::buildCues()
{
    m_cuePage = new QWidget(this);
    auto* column = new QVBoxLayout(m_cuePage);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header(QStringLiteral("字幕列表"), m_cuePage));
    m_cueEmpty = plainLabel(QStringLiteral("暂无字幕"), m_cuePage,
                            {.role = QStringLiteral("placeholder"), .objectName = QStringLiteral("local-subtitle-empty")});
    m_cueEmpty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_cueEmpty, 1);
    m_cueModel = new LocalCueListModel({.title = &classicTitle, .color = &localClassicSubtitleColor,
                                        .timesSeparator = QStringLiteral(" — ")},
                                       this);
    // A view does not own its delegate, hence the panel as parent. It is kept as a member because
    // fitCueLines() sets its line count later.
    m_cueDelegate = new LocalClassicCueDelegate(this);
    m_cueList = new QListView(m_cuePage);
    m_cueList->setObjectName(QStringLiteral("local-subtitle-list"));
    m_cueList->setModel(m_cueModel);
    m_cueList->setItemDelegate(m_cueDelegate);
    // One height for every entry: the list lays out at once whatever its length.
    m_cueList->setUniformItemSizes(true);
    m_cueList->setFrameShape(QFrame::NoFrame);
    // The current cue is marked by the model's CurrentRole and drawn by the delegate, so the
    // view's own selection would only compete with it.
    m_cueList->setSelectionMode(QAbstractItemView::NoSelection);
    m_cueList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cueList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cueList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Typing stays in the dictation input.
    m_cueList->setFocusPolicy(Qt::NoFocus);
    m_cueList->setCursor(Qt::PointingHandCursor);
    // The panel shows through.
    m_cueList->viewport()->setAutoFillBackground(false);
    m_cueList->setStyleSheet(QStringLiteral("QListView#local-subtitle-list { background: transparent; border: none; }"));
    // The width that decides the wrapping is the viewport's, which also changes when a scroll bar
    // appears, so its resizes are watched and not the panel's. Installed once m_cueList is set,
    // because eventFilter() reads it.
    m_cueList->viewport()->installEventFilter(this);
    // The row number is passed on as the cue's index. A click does not move the marking itself;
    // that changes when setInputs() brings a new index.
    connect(m_cueList, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_in.enabled && m_actions.select)
            m_actions.select(index.row());
    });
    column->addWidget(m_cueList, 1);
    return m_cuePage;
}

QWidget* LocalClassicSidebar::buildDictionary()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header(QStringLiteral("查词"), page));
    auto* row = new QHBoxLayout;
    m_query = new QLineEdit(page);
    m_query->setObjectName(QStringLiteral("local-dictionary-input"));
    m_query->setPlaceholderText(QStringLiteral("输入单词 · 英 → 中"));
    m_search = new QToolButton(page);
    m_search->setObjectName(QStringLiteral("local-dictionary-search"));
    m_search->setToolTip(QStringLiteral("查词"));
    m_search->setIcon(localDarkIcon(QStringLiteral("search"), KorrinTheme::current().dark.icon, 20));
    m_search->setIconSize(QSize(20, 20));
    m_search->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_query, 1);
    row->addWidget(m_search);
    column->addLayout(row);
    // textEdited reports typing but not setText(), so a word put in by acceptLookupWord() does not
    // pass through here and leaves the shown entry standing until its look-up begins.
    connect(m_query, &QLineEdit::textEdited, this, [this] { invalidateLookup(); });
    // Enter still works while a look-up is running, although the button is disabled then. The
    // newer look-up raises the serial and the older answer is discarded.
    connect(m_query, &QLineEdit::returnPressed, this, [this] { startTask(this, lookup()); });
    connect(m_search, &QToolButton::clicked, this, [this] { startTask(this, lookup()); });

    m_busy = new BusyIndicator(22, page);
    m_busy->setColor(KorrinTheme::current().dark.text);
    m_busy->setObjectName(QStringLiteral("local-dictionary-busy"));
    column->addWidget(m_busy, 0, Qt::AlignHCenter);
    m_error = plainLabel(QString(), page, {.role = QStringLiteral("error"), .objectName = QStringLiteral("local-dictionary-error"), .wrap = true});
    column->addWidget(m_error);
    m_idle = plainLabel(QStringLiteral("输入单词查询释义"), page,
                        {.role = QStringLiteral("placeholder"), .objectName = QStringLiteral("local-dictionary-idle")});
    m_idle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_idle);
    // Has no parent yet; scroller() hands it to the scroll area. renderDictionary() later reaches
    // it as the parent of m_entryColumn.
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("local-dictionary-entry"));
    m_entryColumn = new QVBoxLayout(card);
    m_entryColumn->setContentsMargins(0, 8, 4, 0);
    m_entryColumn->setSpacing(6);
    m_entryCard = scroller(card, page);
    column->addWidget(m_entryCard, 1);
    column->addStretch();
    return page;
}

QWidget* LocalClassicSidebar::buildVocabulary()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_wordsHeader = header(QStringLiteral("字幕单词"), page);
    m_wordsHeader->setObjectName(QStringLiteral("local-vocabulary-header"));
    column->addWidget(m_wordsHeader);
    m_wordsNote = plainLabel(QStringLiteral("依据原文字幕识别拼写，去重后按字母排序，仅供快速浏览。"), page,
                             {.role = QStringLiteral("faint"), .wrap = true, .pixelSize = 12});
    column->addWidget(m_wordsNote);
    m_wordsEmpty = plainLabel(QStringLiteral("暂无字幕单词"), page,
                              {.role = QStringLiteral("placeholder"), .objectName = QStringLiteral("local-vocabulary-empty")});
    m_wordsEmpty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_wordsEmpty, 1);
    m_words = new QListWidget(page);
    m_words->setObjectName(QStringLiteral("local-vocabulary-list"));
    m_words->setFocusPolicy(Qt::NoFocus);
    m_words->setUniformItemSizes(true);
    column->addWidget(m_words, 1);
    // Only reports the word. The panel looks it up itself when setInputs() hands it back as
    // lookupWord with the dictionary tab open.
    connect(m_words, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_actions.lookup)
            m_actions.lookup(item->text());
    });
    return page;
}

QWidget* LocalClassicSidebar::buildStatistics()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(header(QStringLiteral("学习统计"), page));
    m_statsEmpty = plainLabel(QStringLiteral("暂无学习数据"), page,
                              {.role = QStringLiteral("placeholder"), .objectName = QStringLiteral("local-stats-empty")});
    m_statsEmpty->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_statsEmpty, 1);

    // Created without a parent because scroller() adopts it at the end of this method. The rows
    // and buttons made in between are its children and move with it.
    m_statsBody = new QWidget;
    auto* column = new QVBoxLayout(m_statsBody);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(4);
    column->addWidget(statRow(QStringLiteral("总字幕数"), m_total, QStringLiteral("local-stat-total"), m_statsBody));
    column->addWidget(statRow(QStringLiteral("已完成"), m_done, QStringLiteral("local-stat-done"), m_statsBody));
    column->addWidget(statRow(QStringLiteral("需要复习"), m_toReview, QStringLiteral("local-stat-review"), m_statsBody));
    column->addWidget(statRow(QStringLiteral("本媒体学习"), m_minutes, QStringLiteral("local-stat-minutes"), m_statsBody));
    m_attemptsRow = statRow(QStringLiteral("尝试次数"), m_attempts, QStringLiteral("local-stat-attempts"), m_statsBody);
    column->addWidget(m_attemptsRow);
    m_correctRow = statRow(QStringLiteral("正确 / 错误"), m_correct, QStringLiteral("local-stat-correct"), m_statsBody);
    column->addWidget(m_correctRow);
    // A cue without a history leaves their place empty: the buttons below stay under the pointer.
    for (QWidget* row : {m_attemptsRow, m_correctRow}) {
        QSizePolicy policy = row->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        row->setSizePolicy(policy);
    }
    column->addSpacing(8);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(plainLabel(QStringLiteral("完成进度"), m_statsBody, {.pixelSize = 24}));
    progressRow->addStretch();
    m_percent = plainLabel(QString(), m_statsBody, {.objectName = QStringLiteral("local-stat-percent"), .pixelSize = 24, .weight = QFont::Bold});
    progressRow->addWidget(m_percent);
    column->addLayout(progressRow);
    m_progress = new QProgressBar(m_statsBody);
    m_progress->setObjectName(QStringLiteral("local-stat-progress"));
    m_progress->setTextVisible(false);
    // A range of 1000 gives the bar steps of a tenth of a percent, in line with the one decimal of
    // the label beside it.
    m_progress->setRange(0, 1000);
    column->addWidget(m_progress);
    auto* refresh = new QPushButton(QStringLiteral("刷新统计"), m_statsBody);
    refresh->setObjectName(QStringLiteral("local-stat-refresh"));
    refresh->setFocusPolicy(Qt::NoFocus);
    connect(refresh, &QPushButton::clicked, this, [this] { renderStatistics(); });
    column->addWidget(refresh);
    auto* line = new QFrame(m_statsBody);
    line->setFixedHeight(1);
    line->setProperty("divider", QStringLiteral("dark"));
    column->addSpacing(6);
    column->addWidget(line);
    column->addWidget(plainLabel(QStringLiteral("当前句子"), m_statsBody, {.pixelSize = 28, .weight = QFont::Bold}));
    m_positionRow = statRow(QStringLiteral("字幕位置"), m_position, QStringLiteral("local-stat-position"), m_statsBody);
    column->addWidget(m_positionRow);
    // Takes a pointer to a member of the actions struct, so one lambda serves all four buttons.
    // The callback is looked up in m_actions at the click, and an empty one makes the click do
    // nothing.
    const auto button = [this](const QString& text, const QString& name, std::function<void()> LocalClassicSidebarActions::*action) {
        auto* b = new QPushButton(text, m_statsBody);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, action] {
            if (m_actions.*action)
                (m_actions.*action)();
        });
        return b;
    };
    auto* grid = new QHBoxLayout;
    m_complete = button(QStringLiteral("本句已会"), QStringLiteral("local-complete"), &LocalClassicSidebarActions::complete);
    m_retry = button(QStringLiteral("重新练习"), QStringLiteral("local-retry"), &LocalClassicSidebarActions::retry);
    grid->addWidget(m_complete);
    grid->addWidget(m_retry);
    column->addLayout(grid);
    auto* grid2 = new QHBoxLayout;
    m_note = button(QStringLiteral("添加笔记"), QStringLiteral("local-edit-note"), &LocalClassicSidebarActions::editNote);
    m_offset = button(QStringLiteral("字幕时间"), QStringLiteral("local-adjust-offset"), &LocalClassicSidebarActions::adjustOffset);
    grid2->addWidget(m_note);
    grid2->addWidget(m_offset);
    column->addLayout(grid2);
    column->addStretch();
    auto* area = scroller(m_statsBody, page);
    area->setObjectName(QStringLiteral("local-stats"));
    outer->addWidget(area, 1);
    return page;
}

QWidget* LocalClassicSidebar::buildAssistant()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header(QStringLiteral("AI对话"), page));
    auto* text = plainLabel(QStringLiteral("讲解当前字幕或查到的词语。仅在主动提问时发送文字。"), page,
                            {.role = QStringLiteral("secondary"), .wrap = true, .pixelSize = 14});
    column->addWidget(text);
    // Whether it can be pressed is decided in render(), which needs both enabled inputs and at
    // least one cue.
    m_ai = new QPushButton(QStringLiteral("AI 学词 / 学句"), page);
    m_ai->setObjectName(QStringLiteral("local-sidebar-ai"));
    m_ai->setFocusPolicy(Qt::NoFocus);
    connect(m_ai, &QPushButton::clicked, this, [this] {
        if (m_actions.ai)
            m_actions.ai();
    });
    column->addWidget(m_ai);
    column->addStretch();
    return page;
}

// Takes the new values, renders the open page and starts a look-up if a word is waiting. Time
// counts in whole seconds: going from 5000 to 5999 ms alone returns early and leaves the stored
// nowMs at 5000, while 6000 renders again.
void LocalClassicSidebar::setInputs(const LocalClassicSidebarInputs& inputs)
{
    // The screen hands the panel its values on every render (each key typed): the same values
    // within the same second change nothing.
    if (m_hasInputs && inputs.index == m_in.index && inputs.tab == m_in.tab && inputs.enabled == m_in.enabled
        && inputs.largeText == m_in.largeText && inputs.lookupWord == m_in.lookupWord
        && inputs.nowMs / 1000 == m_in.nowMs / 1000 && localSameForDisplay(inputs.item, m_in.item))
        return;
    // These three compare old values with new, so they have to be worked out before m_in is
    // overwritten.
    const bool first = !m_hasInputs;
    const bool wordChanged = inputs.lookupWord != m_in.lookupWord;
    // A word that arrived while another tab was open was ignored by acceptLookupWord(); opening
    // the dictionary gives it a second chance even though the word itself has not changed.
    const bool toDictionary = inputs.tab == LocalSidebarTab::dictionary && m_in.tab != LocalSidebarTab::dictionary;
    m_in = inputs;
    m_hasInputs = true;
    render();
    if (first || wordChanged || toDictionary)
        acceptLookupWord();
}

// Moves a word from the inputs into the search field and looks it up. Nothing happens on another
// tab, for a missing or blank word, or when the field already holds that word, so repeated renders
// do not ask again.
void LocalClassicSidebar::acceptLookupWord()
{
    const QString word = text::trim(m_in.lookupWord.value_or(QString()));
    if (m_in.tab != LocalSidebarTab::dictionary || word.isEmpty() || m_query->text() == word)
        return;
    // Not an edit of the field: nothing shown is cleared until the look-up starts.
    m_query->setText(word);
    // The look-up waits for the next turn of the event loop, outside the setInputs() call that led
    // here. By then the tab may have changed, so it is tested again. lookup() reads the field when
    // it runs, so text typed in between is what gets looked up.
    QPointer<LocalClassicSidebar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_in.tab == LocalSidebarTab::dictionary)
            startTask(self.data(), self->lookup());
    });
}

// Drops the shown result as soon as the user edits the word. Raising the serial orphans a running
// look-up, which then returns without touching anything, so m_loading has to be cleared here.
void LocalClassicSidebar::invalidateLookup()
{
    ++m_serial;
    m_entry.reset();
    m_lookupError.reset();
    m_loading = false;
    renderDictionary();
}

// Looks up the word in the field and shows the busy, error or entry state. The state is cleared
// and rendered before the request starts, which also makes renderDictionary() forget the old card.
QCoro::Task<void> LocalClassicSidebar::lookup()
{
    const QString word = text::trim(m_query->text());
    if (word.isEmpty())
        co_return;
    // Each look-up keeps the number it started with. If the first holds 4 and a second raises the
    // member to 5, the first finds 4 != 5 on its return and applies nothing, in whichever order
    // the answers come.
    const int serial = ++m_serial;
    m_loading = true;
    m_lookupError.reset();
    m_entry.reset();
    renderDictionary();
    AppState* app = AppScope::maybeOf(this);
    if (!app) {
        m_loading = false;
        m_lookupError = unavailableText();
        renderDictionary();
        co_return;
    }
    // The panel can be destroyed while the request is pending. After the co_await, `self` must be
    // tested before any member is read, and the || in the checks keeps that order.
    QPointer<LocalClassicSidebar> self(this);
    std::optional<DictionaryEntry> entry;
    std::optional<QString> failure;
    try {
        auto asking = lookUpWord(app->api(), word);
        DictionaryEntry answer = co_await std::move(asking);
        if (!self || m_serial != serial)
            co_return;
        // Gives the card a heading even when the answer carries no word of its own.
        if (!answer.word)
            answer.word = m_query->text();
        entry = std::move(answer);
    } catch (...) {
        // Only recorded here, not shown: an exception skips the check inside the try block, so the
        // one below has to pass before any member is written.
        failure = errorMessage(std::current_exception());
    }
    if (!self || m_serial != serial)
        co_return;
    // Exactly one of the two is set at this point, so a failure also leaves no entry behind and
    // the card stays hidden.
    m_entry = std::move(entry);
    m_lookupError = std::move(failure);
    m_loading = false;
    renderDictionary();
}

// Brings only the open page up to date. The others may hold old values meanwhile, which is
// harmless because a change of tab passes setInputs() and ends up here.
void LocalClassicSidebar::render()
{
    // The pages stand in the tabs' order.
    m_tabs->setCurrentIndex(int(m_in.tab));
    switch (m_in.tab) {
    case LocalSidebarTab::subtitles:
        renderCues();
        break;
    case LocalSidebarTab::dictionary:
        renderDictionary();
        break;
    case LocalSidebarTab::words:
        renderVocabulary();
        break;
    case LocalSidebarTab::statistics:
        renderStatistics();
        break;
    case LocalSidebarTab::assistant:
        m_ai->setEnabled(m_in.enabled && !m_in.item.subtitles().isEmpty());
        break;
    }
}

void LocalClassicSidebar::renderCues()
{
    const LocalSubtitleList& cues = m_in.item.subtitles();
    m_cueEmpty->setVisible(cues.isEmpty());
    m_cueList->setVisible(!cues.isEmpty());
    // Comes before fitCueLines(), which takes index(0) from the model to announce a new height and
    // so needs the rows in place.
    m_cueModel->present(m_in.item, m_in.index, m_in.nowMs, false);
    fitCueLines();
}

// Sets how many lines each entry gets. Called after every render of the cue page and on every
// resize of the list's viewport, so it has to be cheap when nothing relevant changed.
void LocalClassicSidebar::fitCueLines()
{
    const LocalSubtitleList& cues = m_in.item.subtitles();
    // The room for text between the paddings: a viewport of 240 leaves 220. Without cues or room
    // it returns before storing anything, so the next call with a usable width still does the
    // work.
    const int width = m_cueList->viewport()->width() - 2 * kCuePadX;
    if (cues.isEmpty() || width <= 0)
        return;
    // Worked out again only for other cues or another width.
    if (cues.sharesDataWith(m_linesFor) && width == m_linesWidth)
        return;
    // Both values are remembered before measuring; together they are the key that the test above
    // compares on the next call.
    m_linesFor = cues;
    m_linesWidth = width;
    m_cueDelegate->setLines(classicCueLines(m_in.item, cueFont(m_cueList->font(), kCueTextPx), width), m_cueModel->index(0));
}

// Refits the entries when the list's width changes. On other tabs this is skipped, as renderCues()
// fits them on return. The event always goes on to the base class and is not swallowed, so the
// view handles its own resize too.
bool LocalClassicSidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cueList->viewport() && event->type() == QEvent::Resize && m_in.tab == LocalSidebarTab::subtitles)
        fitCueLines();
    return QFrame::eventFilter(watched, event);
}

// Shows one of four states: busy, error, hint or entry. Loading hides the other three, and an
// error hides both the hint and the entry.
void LocalClassicSidebar::renderDictionary()
{
    m_search->setEnabled(!m_loading);
    m_busy->setVisible(m_loading);
    m_error->setVisible(!m_loading && m_lookupError.has_value());
    m_error->setText(m_lookupError.value_or(QString()));
    m_idle->setVisible(!m_loading && !m_lookupError && !m_entry);
    const bool showEntry = !m_loading && !m_lookupError && m_entry;
    m_entryCard->setVisible(showEntry);
    if (!showEntry) {
        // Marks the card as outdated. A new entry is always preceded by a render without one, from
        // lookup() or invalidateLookup(), so this flag is sure to be down when the next entry
        // arrives.
        m_entryShown = false;
        return;
    }
    // The same entry is already on display. Rebuilding it on each render would replace all its
    // labels for nothing.
    if (m_entryShown)
        return;
    m_entryShown = true;
    // takeAt() hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* old = m_entryColumn->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    QWidget* card = m_entryColumn->parentWidget();
    // Their colours come with their names from the dark style sheet.
    const auto line = [&](const QString& text, const QString& name, int px, QFont::Weight weight = QFont::Normal) {
        m_entryColumn->addWidget(plainLabel(text, card, {.objectName = name, .wrap = true, .pixelSize = px, .weight = weight}));
    };
    line(m_entry->word.value_or(QString()), QStringLiteral("local-dictionary-word"), 24, QFont::Bold);
    if (m_entry->phonetic)
        line(QLatin1Char('/') + *m_entry->phonetic + QLatin1Char('/'), QStringLiteral("local-dictionary-phonetic"), 14);
    if (m_entry->definitions.isEmpty())
        line(QStringLiteral("暂无释义"), QStringLiteral("local-dictionary-definition"), 15);
    // Puts the part of speech, if there is one, and two spaces before the sense; each definition
    // gets a label of its own.
    for (const DictionaryDefinition& d : m_entry->definitions)
        line((d.pos ? *d.pos + QStringLiteral("  ") : QString()) + d.sense(), QStringLiteral("local-dictionary-definition"), 15);
    // first() must not be asked for more elements than the list has, which the minimum ensures
    // when there are fewer examples than the limit.
    const qsizetype examples = std::min<qsizetype>(m_entry->examples.size(), DictionaryEntry::shownExamples);
    for (const DictionaryExample& example : m_entry->examples.first(examples)) {
        line(example.sentence, QStringLiteral("local-dictionary-example"), 13);
        if (example.translation)
            line(*example.translation, QStringLiteral("local-dictionary-example-translation"), 13);
    }
    m_entryColumn->addStretch();
}

// Compares the cue texts and not the whole item, so progress made on a cue, which changes the item
// but no text, does not rebuild the list and lose its scroll position.
void LocalClassicSidebar::renderVocabulary()
{
    QList<QString> texts;
    texts.reserve(m_in.item.subtitles().size());
    for (const LocalSubtitle& cue : m_in.item.subtitles())
        texts << cue.text();
    if (texts == m_wordsOf && m_words->count() + m_wordsEmpty->isVisible() > 0)
        return;
    m_wordsOf = texts;
    const QStringList words = localClassicVocabulary(m_in.item);
    m_wordsHeader->setText(words.isEmpty() ? QStringLiteral("字幕单词") : QStringLiteral("字幕单词 (%1)").arg(words.size()));
    m_wordsNote->setVisible(!words.isEmpty());
    m_wordsEmpty->setVisible(words.isEmpty());
    m_words->setVisible(!words.isEmpty());
    m_words->clear();
    m_words->addItems(words);
}

// Fills the totals for the medium and the details of the current cue. It reads only m_in, so the
// refresh button can call it directly without new inputs.
void LocalClassicSidebar::renderStatistics()
{
    const LocalMediaItem& item = m_in.item;
    const int total = int(item.subtitles().size());
    m_statsEmpty->setVisible(total == 0);
    // Two parents up from the body is the scroll area made by scroller(): first the viewport, then
    // the area. Putting another widget in between would hide the wrong one.
    m_statsBody->parentWidget()->parentWidget()->setVisible(total > 0);
    // Also protects the divisions by total further down.
    if (total == 0)
        return;
    // The counts cover every cue: worked out again only when the record or the second changed,
    // not when only the current cue moved.
    const qint64 second = m_in.nowMs / 1000;
    // The second belongs to the key because a cue can become due through the passing of time
    // alone. Moving from cue 3 to cue 4 within one second reuses m_counts.
    if (!m_counted || second != m_countedSecond || !localSameForDisplay(item, m_countedItem)) {
        m_counted = true;
        m_countedSecond = second;
        m_countedItem = item;
        m_counts = localCueCounts(item, m_in.nowMs);
    }
    const int done = m_counts.done;
    const int toReview = m_counts.toReview;
    const qint64 studyMs = localStudyTotalMs(item);
    m_total->setText(QString::number(total));
    m_done->setText(QString::number(done));
    m_toReview->setText(QString::number(toReview));
    // Whole minutes, rounded down: 119999 ms shows 1.
    m_minutes->setText(QString::number(studyMs / 60000) + QStringLiteral(" 分钟"));
    // The index may lie outside the cues, for instance below 0. The rows and buttons about the
    // current cue depend on this test, while the totals above do not.
    const bool valid = m_in.index >= 0 && m_in.index < total;
    const bool practised = valid && item.history().contains(m_in.index);
    m_attemptsRow->setVisible(practised);
    m_correctRow->setVisible(practised);
    if (practised) {
        const LocalSentenceHistory h = item.history().value(m_in.index);
        m_attempts->setText(QString::number(h.attempts()));
        m_correct->setText(QString::number(h.correct()) + QStringLiteral(" / ") + QString::number(h.errors()));
    }
    // Widened to 64 bits before multiplying, so a large count cannot overflow. One of three cues
    // done gives 1000 / 3 = 333 on the bar.
    m_progress->setValue(int(qint64(done) * 1000 / total));
    m_percent->setText(text::oneDecimal(qint64(done) * 100, total) + QLatin1Char('%'));
    m_positionRow->setVisible(valid);
    // Counted from 1 for the reader: index 0 of 12 cues shows "1/12". With an invalid index the
    // text is still set, but its row is hidden.
    m_position->setText(QString::number(m_in.index + 1) + QLatin1Char('/') + QString::number(total));
    const bool actions = m_in.enabled && valid;
    m_complete->setEnabled(actions);
    m_retry->setEnabled(actions);
    m_note->setEnabled(actions);
    m_offset->setEnabled(actions);
    // The caption follows the notes stored for this cue, so it changes when an item with a new
    // note comes in.
    m_note->setText(valid && item.notes().contains(m_in.index) ? QStringLiteral("编辑笔记") : QStringLiteral("添加笔记"));
}
