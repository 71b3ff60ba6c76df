/*
 * Builds the page once, as a member view and a guest view in one column, and afterwards only
 * shows, hides and refills them. The constructor ties OverviewState::changed to render(), which
 * picks the view and writes the figures into labels kept in lists by position. The account comes
 * in through showEvent(), which watches the surrounding AppScope and hands API, account key and
 * offline flag to followAccount(); the refresh button and F5 call load() on the same state.
 * layoutGrid() sizes the metric cards and moves them between one, two and four columns, after a
 * resize and at the end of a full render.
 */
#include "gui/online/dashboard_page.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "gui/session/app_scope.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/page_header.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Used both as the spacing of the grid layout and in the width sum of layoutGrid(); the two must
// agree, or the card width worked out there would differ from the real one.
constexpr int gridGap = 14;

// A figure in whole units; a missing one reads "0" on the cards and "—" in the totals.
QString number(std::optional<double> n)
{
    // The cast drops the fraction rather than rounding: 12.9 reads "12".
    return n ? QString::number(qint64(*n)) : u"0"_s;
}

QString total(std::optional<double> n)
{
    return n ? QString::number(qint64(*n)) : u"—"_s;
}

// The object name matters beyond lookup: the style sheet of the first metric card selects its
// frame by it.
QFrame* card(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("surface", u"card"_s);
    return frame;
}

} // namespace

// Either callback may be empty: the courses button is then not built, and the vocabulary button is
// built but hidden by render(). m_state is a child of the page and lives as long as it does.
DashboardPage::DashboardPage(std::function<void()> onOpenVocabulary, std::function<void()> onOpenCourses, QWidget* parent)
    : QWidget(parent), m_onOpenVocabulary(std::move(onOpenVocabulary)), m_onOpenCourses(std::move(onOpenCourses)),
      m_state(new OverviewState(this))
{
    setObjectName(u"dashboard-page"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new CenteredColumn(1180, false, this);
    outer->addWidget(scroll);
    QVBoxLayout* column = scroll->columnLayout();
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(18);

    // Signed in.
    m_memberView = new QWidget(scroll->column());
    auto* member = new QVBoxLayout(m_memberView);
    member->setContentsMargins(0, 0, 0, 0);
    member->setSpacing(18);
    m_refresh = new QToolButton(m_memberView);
    m_refresh->setObjectName(u"dashboard-refresh"_s);
    m_refresh->setProperty("variant", u"icon"_s);
    m_refresh->setIcon(KorrinTheme::icon(u"refresh"_s));
    m_refresh->setToolTip(u"刷新"_s);
    m_refresh->setAccessibleName(u"刷新"_s);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startTask(this, m_state->load()); });
    member->addWidget(new PageHeader(u"LEARNING OVERVIEW"_s, u"今天也向前一点"_s,
                                     u"学习统计来自迁移历史和新版幂等作答记录。"_s, m_refresh, m_memberView));
    m_progress = new QProgressBar(m_memberView);
    m_progress->setObjectName(u"dashboard-loading"_s);
    // An empty range makes Qt draw a busy bar without a percentage, as the load reports no
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(220);
    member->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_message = plainLabel(QString(), m_memberView, {.role = u"body"_s, .objectName = u"dashboard-message"_s, .wrap = true});
    m_message->setStyleSheet(u"background: %1; border-radius: 14px; padding: 14px 18px;"_s
                                 .arg(KorrinTheme::current().online.messageCard.name()));
    member->addWidget(m_message);

    m_overviewBox = new QWidget(m_memberView);
    auto* overview = new QVBoxLayout(m_overviewBox);
    overview->setContentsMargins(0, 0, 0, 0);
    overview->setSpacing(gridGap);
    QFrame* empty = card(m_overviewBox, u"dashboard-empty-vocabulary"_s);
    m_emptyVocabulary = empty;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(20, 16, 20, 16);
    emptyColumn->addWidget(plainLabel(u"从第一个单词开始"_s, empty, {.role = u"subtitle"_s}));
    emptyColumn->addWidget(plainLabel(u"先打开「单词本」创建一本，再到「查词」收藏单词，之后到「复习」开始学习。"_s, empty,
                                      {.role = u"body"_s, .wrap = true}));
    m_toVocabulary = new QPushButton(u"前往单词本"_s, empty);
    m_toVocabulary->setObjectName(u"dashboard-to-vocabulary"_s);
    m_toVocabulary->setProperty("variant", u"text"_s);
    // The callback is tested again at the click, since calling an empty std::function throws.
    connect(m_toVocabulary, &QPushButton::clicked, this, [this] {
        if (m_onOpenVocabulary)
            m_onOpenVocabulary();
    });
    emptyColumn->addWidget(m_toVocabulary, 0, Qt::AlignLeft);
    overview->addWidget(empty);

    m_grid = new QWidget(m_overviewBox);
    m_grid->setObjectName(u"dashboard-grid"_s);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(gridGap);
    // The order is a contract with render(), which fills values and captions by these positions: 0
    // study days, 1 vocabulary, 2 due, 3 today's answers. Move a label here and its figure must
    // move there too.
    const QStringList labels{u"学习天数"_s, u"当前词汇"_s, u"待复习"_s, u"今日作答"_s};
    for (int i = 0; i < labels.size(); ++i) {
        QFrame* metric = card(m_grid, u"dashboard-metric-%1"_s.arg(i));
        const bool highlighted = i == 0;
        // Only the first card is filled with the primary colour. The frame rule is bound to its
        // object name so that it does not spread to other frames, while the QLabel rule reaches
        // the labels inside.
        if (highlighted)
            metric->setStyleSheet(u"QFrame#dashboard-metric-0 { background: %1; border: none; } QLabel { color: %2; background: transparent; }"_s
                                      .arg(KorrinTheme::current().primary.name(), KorrinTheme::current().onPrimary.name()));
        auto* box = new QVBoxLayout(metric);
        box->setContentsMargins(20, 16, 20, 16);
        QLabel* label = plainLabel(labels[i], metric, {.weight = QFont::Bold});
        box->addWidget(label);
        box->addStretch(1);
        QLabel* value = plainLabel(QString(), metric, {.objectName = u"dashboard-value"_s, .pixelSize = 45, .weight = QFont::Bold});
        box->addWidget(value);
        QLabel* caption = plainLabel(QString(), metric, {.objectName = u"dashboard-caption"_s, .wrap = true, .pixelSize = 16});
        box->addWidget(caption);
        if (highlighted) {
            // A label's own style sheet wins over the one inherited from the card, so these two
            // get the text colour at 80% opacity and the figure between them keeps it in full.
            for (QLabel* faded : {label, caption}) {
                QColor text = KorrinTheme::current().onPrimary;
                text.setAlphaF(0.8f);
                faded->setStyleSheet(u"color: %1;"_s.arg(cssColor(text)));
            }
        }
        // The card is not put into m_gridLayout yet; the first layoutGrid() does that, once a
        // column count is known.
        m_cards.append(metric);
        m_cardValues.append(value);
        m_cardCaptions.append(caption);
    }
    overview->addWidget(m_grid);

    QFrame* totals = card(m_overviewBox, u"dashboard-cumulative"_s);
    auto* totalsColumn = new QVBoxLayout(totals);
    totalsColumn->setContentsMargins(20, 16, 20, 16);
    totalsColumn->setSpacing(12);
    totalsColumn->addWidget(plainLabel(u"累计学习"_s, totals, {.role = u"subtitle"_s, .weight = QFont::Bold}));
    auto* inlineRow = new QWidget(totals);
    auto* inlineFlow = new FlowLayout(inlineRow, 12, 12);
    // As with the cards, the order must match the indexes render() uses for m_inlineValues.
    for (const QString& name : {u"学习时长"_s, u"已学单词"_s, u"掌握单词"_s, u"已学句子"_s}) {
        auto* metric = new QWidget(inlineRow);
        // One width for each entry keeps them lined up in columns when the flow wraps.
        metric->setFixedWidth(200);
        auto* box = new QVBoxLayout(metric);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        box->addWidget(plainLabel(name, metric, {.role = u"caption"_s, .pixelSize = 16}));
        QLabel* value = plainLabel(QString(), metric, {.objectName = u"dashboard-inline-value"_s, .pixelSize = 25, .weight = QFont::Bold});
        box->addWidget(value);
        inlineFlow->addWidget(metric);
        m_inlineValues.append(value);
    }
    totalsColumn->addWidget(inlineRow);
    overview->addWidget(totals);
    member->addWidget(m_overviewBox);
    column->addWidget(m_memberView);

    // A guest.
    m_guestView = new QWidget(scroll->column());
    auto* guest = new QVBoxLayout(m_guestView);
    guest->setContentsMargins(0, 0, 0, 0);
    guest->setSpacing(18);
    guest->addWidget(new PageHeader(u"WELCOME"_s, u"先从首页逛逛"_s,
                                    u"宽屏左侧、窄屏底部是原来的学习菜单。课程、查词和本地媒体可以直接使用，单词本、复习和句子本登录后保存。"_s,
                                    nullptr, m_guestView));
    // Decided once, here: the callback is not set again after construction.
    if (m_onOpenCourses) {
        auto* courses = new QPushButton(u"去看课程"_s, m_guestView);
        courses->setObjectName(u"dashboard-to-courses"_s);
        courses->setProperty("variant", u"filled"_s);
        connect(courses, &QPushButton::clicked, this, [this] { m_onOpenCourses(); });
        guest->addWidget(courses, 0, Qt::AlignLeft);
    }
    column->addWidget(m_guestView);
    column->addStretch(1);

    // Pulling the list down has no desktop form: F5 refreshes.
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    // The key works only while the focus is on this page or a widget inside it, so other pages can
    // have a refresh key of their own.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    // The refresh button is disabled during a load, but the shortcut stays live, so it has to
    // check for a running load itself.
    connect(refreshKey, &QShortcut::activated, this, [this] {
        if (!m_state->loading())
            startTask(this, m_state->load());
    });
    connect(m_state, &OverviewState::changed, this, &DashboardPage::render);
    // The state has not signalled anything yet, so the first picture is drawn by hand; otherwise
    // both views would be visible at once.
    render();
}

// m_state is deleted as a child by the QWidget base, after the lists and callbacks of this class
// are gone. Cutting the connections first keeps a late changed signal from running render() on
// destroyed members.
DashboardPage::~DashboardPage()
{
    disconnect(m_state, nullptr, this, nullptr);
}

// The page is made without a parent, so whoever calls the factory has to place it in a widget
// tree. That is also why the constructor does not look for an AppScope.
void DashboardPage::registerPage(PageFactories& pages)
{
    pages.set(PageSlot::dashboard, [](const PageContext& context) -> QWidget* {
        return new DashboardPage(context.onOpenVocabulary, context.onOpenCourses);
    });
}

QString DashboardPage::duration(std::optional<double> seconds)
{
    // The finite test comes before the cast, because converting NaN or infinity to an integer is
    // undefined.
    if (!seconds || !std::isfinite(*seconds))
        return u"—"_s;
    const qint64 whole = qint64(*seconds);
    const qint64 hours = whole / 3600;
    // Minutes are counted over the whole time, and the full hours are taken off at the end. 7500
    // seconds give 2 hours and 125 minutes, 125 - 120 = 5, so "2小时 5分"; 59 seconds give "0 分钟".
    const qint64 minutes = whole / 60;
    if (hours < 1)
        return QString::number(minutes) + u" 分钟"_s;
    return QString::number(hours) + u"小时 "_s + QString::number(minutes - 60 * hours) + u"分"_s;
}

int DashboardPage::gridColumns(int width)
{
    if (width >= 1050)
        return 4;
    if (width >= 560)
        return 2;
    return 1;
}

void DashboardPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        // Once: a page not under a root yet is watched from when it gets one.
        m_watching = true;
        AppScope::watch(this, [this] { dependenciesChanged(); });
        // Takes over the account in place now, without waiting for the first reported change.
        dependenciesChanged();
    }
}

void DashboardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGrid();
}

void DashboardPage::dependenciesChanged()
{
    AppState* state = AppScope::maybeOf(this);
    // Without an AppState above the page it behaves as a guest's: no API, the key "guest" and not
    // offline.
    m_state->followAccount(state ? &state->api() : nullptr, state ? state->accountKey() : u"guest"_s, state && state->offline());
}

void DashboardPage::layoutGrid()
{
    // Falls back to the enclosing box while the grid itself has no width.
    const int width = m_grid->width() > 0 ? m_grid->width() : m_overviewBox->width();
    const int columns = gridColumns(width);
    // At 1050 pixels there are 4 columns, so (1050 - 14 * 3) / 4 = 252 per card and a height of
    // int(252 / 1.55) = 162. A single column uses the flatter 2.4: 400 wide gives 166 high.
    const int cardWidth = (width - gridGap * (columns - 1)) / std::max(1, columns);
    const int cardHeight = int(cardWidth / (columns == 1 ? 2.4 : 1.55));
    // The proportion yields to the card's own lines: a narrow card grows rather than cut its figure.
    for (QWidget* metric : std::as_const(m_cards)) {
        const QLayout* lines = metric->layout();
        // Wrapped captions make the needed height depend on the width, so it is asked for at the
        // width just computed. If the lines need 180 where the proportion gives 162, the card
        // becomes 180 high; 120 is the floor.
        const int needed = lines->hasHeightForWidth() ? lines->totalHeightForWidth(cardWidth) : lines->totalMinimumSize().height();
        metric->setFixedHeight(std::max({120, cardHeight, needed}));
    }
    // Heights are set on each call, but cards are placed again only when the column count changes.
    // m_columns starts at 0, which gridColumns() never returns, so the first call does place them.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // removeWidget() only takes a card out of the layout; it stays a child of m_grid and is added
    // again below. With 2 columns card 3 lands in row 1, column 1.
    for (QWidget* metric : std::as_const(m_cards))
        m_gridLayout->removeWidget(metric);
    for (int i = 0; i < m_cards.size(); ++i)
        m_gridLayout->addWidget(m_cards[i], i / columns, i % columns);
}

void DashboardPage::render()
{
    const OverviewState& s = *m_state;
    const bool guest = s.guest();
    m_guestView->setVisible(guest);
    m_memberView->setVisible(!guest);
    if (guest)
        return;
    m_refresh->setEnabled(!s.loading());
    // The bar is for a load with nothing to show yet; a refresh over an existing overview leaves
    // the bar hidden.
    m_progress->setVisible(s.loading() && !s.overview());
    m_message->setVisible(s.error().has_value());
    m_message->setText(s.error().value_or(QString()));
    // An error hides the figures even if the state still holds an overview, so message and figures
    // are not shown together.
    const bool showOverview = !s.error() && s.overview().has_value();
    m_overviewBox->setVisible(showOverview);
    if (!showOverview)
        return;

    const LearningOverview& o = *s.overview();
    const std::optional<double> totalItems = o.vocabulary.totalItems;
    // A missing count is not zero here: the card below then reads "0", but the hint to begin with
    // a first word stays hidden.
    m_emptyVocabulary->setVisible(totalItems && *totalItems == 0);
    m_toVocabulary->setVisible(bool(m_onOpenVocabulary));

    m_cardValues[0]->setText(number(o.studyDays));
    m_cardCaptions[0]->setText(o.date.value_or(u"今天"_s));
    m_cardValues[1]->setText(number(totalItems));
    m_cardCaptions[1]->setText(number(o.vocabulary.resolvedItems) + u" 个已匹配词典"_s);
    m_cardValues[2]->setText(number(o.vocabulary.dueItems));
    m_cardCaptions[2]->setText(number(o.vocabulary.masteredItems) + u" 个已掌握"_s);
    m_cardValues[3]->setText(number(o.activity.reviewAnswers));
    m_cardCaptions[3]->setText(u"正确 "_s + number(o.activity.correctAnswers) + u" · 错误 "_s + number(o.activity.wrongAnswers));

    m_inlineValues[0]->setText(duration(o.cumulative.studySeconds));
    m_inlineValues[1]->setText(total(o.cumulative.learnedWords));
    m_inlineValues[2]->setText(total(o.cumulative.masteredWords));
    m_inlineValues[3]->setText(total(o.cumulative.learnedSentences));
    // The new texts may wrap to a different number of lines, so the card heights are worked out
    // again.
    layoutGrid();
}
