/*
 * Checks the figures a history page shows for one item and for the whole library, using a real
 * store in temporary folders. Each test imports items or damages the index, opens the page through
 * a navigator, waits until loading has ended, and then reads the labels by object name. The
 * services, the window and the page belong to one test: they must be made in that order and taken
 * down in reverse, because the page works on the store owned by the services.
 */
#include "core/local_learning/local_study_stats.h"
#include "core/local_media/local_media_store.h"
#include "gui/local_learning/history_page.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "support/legacy_tables.h"
#include "support/run_task.h"
#include "support/test_services.h"

#include <QDateTime>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

class TestLocalMediaHistoryPage : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<AppRoot> m_root;
    // Not the owner: the page is handed to the navigator, and this pointer turns null when the
    // page is deleted.
    QPointer<LocalMediaHistoryPage> m_page;

    LocalMediaStore& store() const { return m_services->services->localMedia(); }

    LocalMediaItem imported(const QString& name, const QByteArray& bytes, const QList<LocalSubtitle>& cues = {})
    {
        // The store imports from a file on disk, so the bytes are written first. The returned item
        // is the stored one, ready for copyWith and another save.
        const QString source = m_services->dirs.path(u"source/"_s + name);
        writeTestFile(source, bytes);
        return runTask(store().importFileResult(u"专辑"_s, name, source, {.subtitles = cues})).item;
    }

    void open(const LocalMediaItem& item)
    {
        // The services are provided and a bare root page is set before the history page is pushed
        // on top. The wait accepts failure as well as success, so a test can check either outcome
        // on settled labels.
        m_root = std::make_unique<AppRoot>();
        m_root->provide(m_services->services.get());
        m_root->navigator()->setRoot(new QWidget);
        m_page = new LocalMediaHistoryPage(store(), item);
        m_root->navigator()->push(m_page);
        m_root->resize(900, 800);
        m_root->show();
        QTRY_VERIFY(m_page->phase() == LocalMediaHistoryPage::Phase::shown
                    || m_page->phase() == LocalMediaHistoryPage::Phase::failed);
    }

    QString text(const QString& name) const
    {
        // A missing label gives "(none)", which differs from a label with empty text; the tests
        // use it to check that something is not shown.
        auto* label = m_page->findChild<QLabel*>(name);
        return label ? label->text() : u"(none)"_s;
    }
    // The labels named `prefix`*`suffix`, in the page's order.
    QStringList texts(const QString& prefix, const QString& suffix) const
    {
        QStringList out;
        for (QLabel* label : m_page->findChildren<QLabel*>())
            if (label->objectName().startsWith(prefix) && label->objectName().endsWith(suffix))
                out << label->text();
        return out;
    }

private Q_SLOTS:
    void init() { m_services = std::make_unique<TestServices>(); }
    void cleanup()
    {
        // The window goes first, since its page holds a reference to the store inside the
        // services.
        m_root.reset();
        m_services.reset();
    }

    // Time over the whole library with the open item's own copy in place of the stored one, and
    // its counters with a row for each practised cue.
    void showsTheLibrarysFigures()
    {
        const QString today = localStudyDay(QDateTime::currentDateTime());
        const LocalMediaItem a = imported(u"a.mp3"_s, "a");
        runTask(store().save(a.copyWith({.studyMsByDay = LocalStudyTime{{today, 60'000}, {u"2026-01-01"_s, 3'600'000}}})));
        const LocalMediaItem b = imported(u"b.mp3"_s, "b",
                                          {LocalSubtitle(0, 1000, u"Excuse me!"_s), LocalSubtitle(1000, 2000, u"Yes?"_s),
                                           LocalSubtitle(2000, 3000, u"Pardon?"_s)});
        // The stored copy of b differs from the one opened below on purpose: counting its 5 s
        // instead of the open copy's 65 s would give 1 min 5 s for today.
        runTask(store().save(b.copyWith({.studyMsByDay = LocalStudyTime{{today, 5'000}, {u"2026-01-02"_s, 1'000}}})));

        // The odd milliseconds show the two formats: the last study time keeps its .089, the next
        // review drops its .500.
        const qint64 last = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)).toMSecsSinceEpoch();
        const qint64 next = QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10, 500)).toMSecsSinceEpoch();
        LocalMediaItem::Fields open = b.fields();
        open.studyMsByDay = LocalStudyTime{{today, 65'000}, {u"2026-01-02"_s, 90'000'000}};
        // Cue 1 has no history and gets no row. Entry 7 has no cue among the three and gets none
        // either, yet it counts in the totals.
        open.history = LocalCueHistories{{0, LocalSentenceHistory(3, 2, 1, last)},
                                         {2, LocalSentenceHistory(1, 0, 1, std::nullopt)},
                                         {7, LocalSentenceHistory(4, 4, 0, std::nullopt)}};
        open.reviewAt = LocalCueTimes{{0, next}};
        this->open(LocalMediaItem(open));

        // Today is 60 s from a plus 65 s from the open b, 125 s. The total adds 3,600 s and 90,000
        // s: 93,725 s, or 26 h 2 min 5 s.
        QCOMPARE(text(u"history-today"_s), u"本设备 · 今日 0 小时 2 分 5 秒"_s);
        QCOMPARE(text(u"history-total"_s), u"累计 26 小时 2 分 5 秒"_s);
        QCOMPARE(text(u"history-item-title"_s), u"b"_s);
        // Sums over the entries 0, 2 and 7: 3+1+4 attempts, 2+0+4 correct and 1+1+0 errors.
        QCOMPARE(text(u"history-counters"_s), u"尝试 8 次 · 完成 6 次 · 看答案/错误记录 2 次"_s);

        QCOMPARE(texts(u"history-cue-"_s, u"-title"_s), (QStringList{u"第 1 句：Excuse me!"_s, u"第 3 句：Pardon?"_s}));
        QCOMPARE(text(u"history-cue-0-subtitle"_s), u"尝试 3 · 正确 2 · 错误 1\n最近学习：2026-03-04 05:06:07.089"_s);
        QCOMPARE(text(u"history-cue-0-trailing"_s), u"下次复习\n2026-03-05 08:09:10"_s);
        // Without a last study time the second line is left out, and without a review time so is
        // the trailing label.
        QCOMPARE(text(u"history-cue-2-subtitle"_s), u"尝试 1 · 正确 0 · 错误 1"_s);
        QCOMPARE(text(u"history-cue-2-trailing"_s), u"(none)"_s);

        // Days of both items are merged and listed newest first.
        QCOMPARE(texts(u"history-day-"_s, u"-title"_s), (QStringList{today, u"2026-01-02"_s, u"2026-01-01"_s}));
        QCOMPARE(texts(u"history-day-"_s, u"-trailing"_s),
                 (QStringList{u"0 小时 2 分 5 秒"_s, u"25 小时 0 分 0 秒"_s, u"1 小时 0 分 0 秒"_s}));
        QCOMPARE(text(u"history-no-days"_s), u"(none)"_s);
    }

    void showsAnEmptyLibrary()
    {
        open(imported(u"a.mp3"_s, "a", {LocalSubtitle(0, 1000, u"Hello"_s)}));
        QCOMPARE(text(u"history-today"_s), u"本设备 · 今日 0 小时 0 分 0 秒"_s);
        QCOMPARE(text(u"history-total"_s), u"累计 0 小时 0 分 0 秒"_s);
        QCOMPARE(text(u"history-counters"_s), u"尝试 0 次 · 完成 0 次 · 看答案/错误记录 0 次"_s);
        QVERIFY(texts(u"history-cue-"_s, u"-title"_s).isEmpty());
        QCOMPARE(text(u"history-no-days"_s), u"暂无时长记录，继续学习后会自动保存。"_s);
    }

    void reportsAnUnreadableIndex()
    {
        writeTestFile(m_services->dirs.dataDir() + u"/local_media/index.json"_s, "{not json");
        // The item is handed to the page directly, so it needs no import; the failure comes from
        // the broken index.
        LocalMediaItem::Fields unstored;
        unstored.id = u"x"_s;
        open(LocalMediaItem(unstored));
        QCOMPARE(m_page->phase(), LocalMediaHistoryPage::Phase::failed);
        QCOMPARE(text(u"history-error"_s), u"无法读取本地统计，请返回后重试。"_s);
        // A failed page shows no figures, rather than zeros that could be taken for real ones.
        QCOMPARE(text(u"history-today"_s), u"(none)"_s);
    }
};

QTEST_MAIN(TestLocalMediaHistoryPage)
#include "tst_history_page.moc"
