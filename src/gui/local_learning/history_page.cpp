/*
 * Shows the study statistics of this device together with the cue history of one media item. The
 * page starts with a spinner; its first showing starts a coroutine that reads the list of items
 * from the store, and the result replaces the spinner with either the statistics or an error text.
 * The phase moves from waiting to reading and then to shown or failed, and never back, so each
 * page reads once. The summary uses the list just read, while the title and the cue rows come from
 * the item given to the constructor.
 */
#include "gui/local_learning/history_page.h"

#include "core/base/task.h"
#include "core/local_learning/local_study_stats.h"
#include "core/local_media/local_media_store.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A list row: title and optional subtitle on the left, optional trailing text on the right, or
// under a subtitle when the row is narrow (the dates would otherwise wrap mid-time). Its labels are
// named after the row: "<name>-title", "-subtitle", "-trailing".
class ListRow : public QWidget {
public:
    ListRow(const QString& name, const QString& title, const QString& subtitle, const QString& trailing, QWidget* parent)
        : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_stacks(!subtitle.isEmpty())
    {
        setObjectName(name);
        m_layout->setContentsMargins(16, 8, 16, 8);
        m_layout->setSpacing(16);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(title, this, {.role = u"body"_s, .objectName = name + u"-title"_s, .wrap = true}));
        if (!subtitle.isEmpty())
            texts->addWidget(plainLabel(subtitle, this, {.role = u"secondary"_s, .objectName = name + u"-subtitle"_s, .wrap = true}));
        // The stretch gives the texts all the spare width, which pushes the trailing label to the
        // right edge.
        m_layout->addLayout(texts, 1);
        if (!trailing.isEmpty()) {
            m_trailing = plainLabel(trailing, this, {.role = u"secondary"_s, .objectName = name + u"-trailing"_s});
            m_layout->addWidget(m_trailing);
        }
        arrange();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    void arrange()
    {
        // Only rows with a subtitle ever stack, and only below 520: a row 519 wide puts the
        // trailing text underneath, one 520 wide keeps it beside. Day rows have no subtitle and
        // stay on one line at any width.
        const bool narrow = m_stacks && width() < 520;
        m_layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        m_layout->setSpacing(narrow ? 4 : 16);
        // Under the subtitle the trailing text lines up with the left edge like the texts above
        // it; beside them it keeps to the right.
        if (m_trailing)
            m_trailing->setAlignment(narrow ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    }

    QBoxLayout* m_layout;
    const bool m_stacks;
    QLabel* m_trailing = nullptr;
};

// Converts a stored moment, counted in milliseconds since the epoch, to the device's time zone
// before formatting it.
QString localTime(qint64 msSinceEpoch, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime().toString(format);
}

} // namespace

LocalMediaHistoryPage::LocalMediaHistoryPage(LocalMediaStore& store, LocalMediaItem item, QWidget* parent)
    : QWidget(parent), m_store(store), m_item(std::move(item))
{
    setObjectName(u"local-media-history-page"_s);
    setProperty("surface", u"page"_s);
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* topBar = new PageTopBar(u"本地学习统计"_s, true, this);
    topBar->setProperty("surface", u"top-bar"_s);
    topBar->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(topBar);

    m_body = new QStackedWidget(this);
    outer->addWidget(m_body, 1);

    auto* waiting = new QWidget(m_body);
    waiting->setObjectName(u"history-loading"_s);
    auto* waitingLayout = new QVBoxLayout(waiting);
    auto* spinner = new BusyIndicator(32, waiting);
    spinner->setColor(KorrinTheme::current().brand);
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The first widget added to a stacked widget becomes its current one, so the spinner is
    // visible without being selected.
    m_body->addWidget(waiting);
}

void LocalMediaHistoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page can be shown many times, for example after another page covered it. Only the first
    // time gets past this check.
    if (m_phase != Phase::waiting)
        return;
    // Set before the task starts, so another show event during the reading cannot start a second
    // one.
    m_phase = Phase::reading;
    startTask(this, read());
}

QCoro::Task<void> LocalMediaHistoryPage::read()
{
    // The page may be closed while the store is being read. The guarded pointer turns null then,
    // and it is checked after the wait before any member is touched.
    QPointer<LocalMediaHistoryPage> self(this);
    std::optional<QList<LocalMediaItem>> items;
    // An exception from the call or from the wait leaves the result empty, which selects the error
    // text below. An empty list still counts as a successful read.
    try {
        auto listing = m_store.list();
        items = co_await std::move(listing);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    if (items) {
        showItems(*items);
        co_return;
    }
    // This phase is final for the page: showing it again does not read again, which is why the
    // text asks the user to go back and retry.
    m_phase = Phase::failed;
    QLabel* failure = plainLabel(u"无法读取本地统计，请返回后重试。"_s, m_body,
                                 {.role = u"secondary"_s, .objectName = u"history-error"_s, .wrap = true});
    failure->setAlignment(Qt::AlignCenter);
    m_body->addWidget(failure);
    // Adding a widget to a stack that already has a current one does not switch to it, so it has
    // to be selected.
    m_body->setCurrentWidget(failure);
}

void LocalMediaHistoryPage::showItems(const QList<LocalMediaItem>& items)
{
    // Today is fixed at this moment. A page left open past midnight keeps the figures of the day
    // it was filled.
    const LocalStudySummary s = summarizeLocalStudy(items, m_item, localStudyDay(QDateTime::currentDateTime()));

    auto* scroll = new CenteredColumn(1000, false, m_body);
    scroll->setObjectName(u"history-scroll"_s);
    QWidget* column = scroll->column();
    QVBoxLayout* body = scroll->columnLayout();
    body->setSpacing(8);

    body->addWidget(plainLabel(u"本设备 · 今日 "_s + localStudyDuration(s.todayMs), column,
                               {.role = u"subtitle"_s, .objectName = u"history-today"_s, .wrap = true}));
    body->addWidget(plainLabel(u"累计 "_s + localStudyDuration(s.totalMs), column,
                               {.role = u"body"_s, .objectName = u"history-total"_s, .wrap = true}));
    body->addWidget(plainLabel(u"统计前台播放页中的听音与答题时间；切到其他页面或后台不计入。仅保存在本设备，不计入账号云端统计。"_s,
                               column, {.role = u"secondary"_s, .wrap = true}));
    body->addSpacing(8);
    body->addWidget(plainLabel(m_item.title(), column,
                               {.role = u"headline"_s, .objectName = u"history-item-title"_s, .wrap = true}));
    body->addWidget(plainLabel(u"尝试 %1 次 · 完成 %2 次 · 看答案/错误记录 %3 次"_s.arg(s.attempts).arg(s.correct).arg(s.errors),
                               column, {.role = u"body"_s, .objectName = u"history-counters"_s, .wrap = true}));

    const LocalSubtitleList& cues = m_item.subtitles();
    // The cue's index is the key to both its history and its next review. Cues without a history
    // get no row, so the numbers in the list can have gaps. Titles count from 1 while object names
    // count from 0: the first cue is named history-cue-0.
    for (int i = 0; i < cues.size(); ++i) {
        const LocalSentenceHistory* history = m_item.history().find(i);
        if (!history)
            continue;
        QString subtitle = u"尝试 %1 · 正确 %2 · 错误 %3"_s.arg(history->attempts()).arg(history->correct()).arg(history->errors());
        if (const std::optional<qint64> last = history->lastReviewAt())
            subtitle += u"\n最近学习："_s + localTime(*last, u"yyyy-MM-dd HH:mm:ss.zzz"_s);
        // Stays empty when no review is planned, and the row then creates no trailing label.
        QString trailing;
        if (const qint64* next = m_item.reviewAt().find(i))
            trailing = u"下次复习\n"_s + localTime(*next, u"yyyy-MM-dd HH:mm:ss"_s);
        body->addWidget(new ListRow(u"history-cue-%1"_s.arg(i), u"第 %1 句："_s.arg(i + 1) + cues[i].text(), subtitle,
                                trailing, column));
    }

    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(u"history-divider"_s);
    body->addSpacing(8);
    body->addWidget(divider);
    body->addWidget(plainLabel(u"每日学习时长（整句完成或复读时看答案会新增练习次数，逐词输入不单独计次）"_s, column,
                               {.role = u"subtitle"_s, .wrap = true}));
    // The empty subtitle keeps the day and its duration side by side even in a narrow window.
    for (const auto& [day, ms] : s.days)
        body->addWidget(new ListRow(u"history-day-"_s + day, day, QString(), localStudyDuration(ms), column));
    if (s.days.isEmpty())
        body->addWidget(plainLabel(u"暂无时长记录，继续学习后会自动保存。"_s, column,
                                   {.role = u"secondary"_s, .objectName = u"history-no-days"_s, .wrap = true}));
    // Takes up the height left over, so a short list stays at the top instead of spreading out.
    body->addStretch();

    m_phase = Phase::shown;
    m_body->addWidget(scroll);
    m_body->setCurrentWidget(scroll);
}
