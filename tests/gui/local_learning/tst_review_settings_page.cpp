/*
 * Checks the review settings page by what its cards and dialogs show and by what the
 * LocalReviewSettings behind it holds afterwards. Each test has its own fixture; stored plans,
 * files and service answers are put in place first, then open() builds the page and waits until it
 * has loaded. Where a click leads to a dialog, the DialogDriver gets its step before that click,
 * and the step copies what it sees into locals that are compared once the dialog has closed.
 * Results are mostly awaited with QTRY macros, since saving and redrawing finish later than the
 * click.
 */
#include "gui/local_learning/review_settings_page.h"

#include "core/base/task.h"
#include "core/local_learning/local_review_settings.h"
#include "gui/appearance/settings_page.h"
#include "gui/dialog_driver.h"
#include "gui/page_fixture.h"
#include "gui/ui/notice.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

const QString kPlans = u"/api/v1/review/plans"_s;
// The id of the plan that is present without any file. Plan ids also end the object names of the
// cards and their buttons.
const QString kBuiltIn = u"legacy-default"_s;

// Wraps ready-made JSON objects, separated by commas if there are several, in the envelope of the
// plans answer.
QByteArray accountPlans(const QByteArray& items)
{
    return R"({"items":[)" + items + "]}";
}

// The steps are listed out of order on purpose: progress 2 (3600 s) comes before progress 1 (600
// s), so an import showing "10m → 1h" proves that they are sorted by review_progress.
const QByteArray kActiveAccountPlan =
    R"({"id":31,"name":"考前冲刺","is_active":true,"status":true,"intervals":[{"review_progress":2,"review_time_seconds":3600},{"review_progress":1,"review_time_seconds":600}]})";

} // namespace

class TestReviewSettingsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> fx;
    LocalReviewSettingsPage* page = nullptr;

    // The same object the page works on, so a test can read the stored outcome without relying on
    // what is drawn.
    LocalReviewSettings& settings() const { return fx->services->reviewSettings(); }

    // Anything the page should find at its first load, such as an extra plan or a damaged file,
    // must exist before this call.
    void open()
    {
        page = new LocalReviewSettingsPage(settings());
        fx->navigator()->push(page);
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY(!page->busy());
        // The page draws what the settings loaded from their change signal: wait for that.
        QTRY_VERIFY(button(u"local-review-create"_s)->isEnabled());
    }
    QPushButton* button(const QString& key) const { return page->findChild<QPushButton*>(key); }
    QString notice() const { return fx->root->notices()->currentText(); }
    // Reads an editor field of either kind. The key must name a line edit or a plain text edit,
    // because the second lookup is dereferenced unchecked.
    static QString field(QDialog* d, const QString& key)
    {
        if (auto* line = d->findChild<QLineEdit*>(key))
            return line->text();
        return d->findChild<QPlainTextEdit*>(key)->toPlainText();
    }
    static QString editorError(QDialog* d)
    {
        QLabel* error = d->findChild<QLabel*>(u"local-review-editor-error"_s);
        // isVisibleTo() tells whether the label is shown inside the dialog, whatever the state of
        // the dialog itself. An empty result stands for no error.
        return error->isVisibleTo(d) ? error->text() : QString();
    }

private Q_SLOTS:
    void init() { fx = std::make_unique<PageFixture>(); }
    void cleanup()
    {
        page = nullptr;
        fx.reset();
    }

    // The settings page's entry opens the page over the program's review settings.
    void settingsEntryOpensThePage()
    {
        // Registered before the settings page is opened, so that its entry has a page to lead to
        // and is enabled.
        LocalReviewSettingsPage::registerPage(fx->root->pages(), *fx->services);
        fx->navigator()->setRoot(new QWidget);
        openSettingsPage(fx->navigator()->root());
        QWidget* entry = nullptr;
        // The macro evaluates its expression repeatedly, so the assignment inside it leaves the
        // found widget in entry.
        QTRY_VERIFY((entry = fx->find<QWidget>(u"settings-review-plans"_s)) != nullptr);
        QVERIFY(entry->isEnabled());
        QTest::mouseClick(entry, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<LocalReviewSettingsPage*>(fx->navigator()->top()));
    }

    // Signed out: the note about signing in and no import. The built-in plan can be activated
    // and copied, never edited or deleted; the active plan's "启用" is off and it is marked.
    void builtInPlanCardAndSignedOutNote()
    {
        open();
        QCOMPARE(page->findChild<QLabel*>(u"local-review-account"_s)->text(),
                 u"无需登录即可设置本机计划；登录后还可以导入账号当前启用的计划。"_s);
        QVERIFY(!button(u"local-review-import-account"_s)->isEnabled());
        QVERIFY(button(u"local-review-create"_s)->isEnabled());
        QWidget* card = page->findChild<QWidget*>(u"local-review-plan-legacy-default"_s);
        QVERIFY(card);
        // Only the card of the active plan has this label, so its presence alone is the mark.
        QVERIFY(card->findChild<QLabel*>(u"local-review-in-use"_s));
        QCOMPARE(card->findChild<QLabel*>(u"local-review-plan-intervals"_s)->text(),
                 u"5m → 30m → 12h → 1d → 2d → 4d → 7d → 15d → 30d → 90d → 180d → 360d"_s);
        QVERIFY(!button(u"local-review-activate-legacy-default"_s)->isEnabled());
        QVERIFY(button(u"local-review-copy-legacy-default"_s)->isEnabled());
        // For the built-in plan these two buttons are not created at all, unlike the activate
        // button, which exists but is disabled.
        QVERIFY(!button(u"local-review-edit-legacy-default"_s));
        QVERIFY(!button(u"local-review-delete-legacy-default"_s));
    }

    // A file that cannot be read shows why in the page, refuses changes and reads again on request.
    void failedLoadOffersAReload()
    {
        const QString file = fx->services.dirs.dataDir() + u"/local_review_plans.json"_s;
        {
            // The JSON stops after a comma, so it cannot be parsed. The inner scope closes the
            // file and thereby writes it out before the page reads it.
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("{\"version\":1,");
        }
        open();
        auto* error = page->findChild<QLabel*>(u"local-review-load-error"_s);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), u"无法读取本机复习计划，暂用当前计划。请重试，原文件不会被覆盖。"_s);
        // Calls the page's task directly, so the refusal is reached without depending on whether
        // an activate button is enabled.
        QCoro::Task<void> activating = page->activate(LocalReviewPlan::legacyDefault());
        runTask(std::move(activating));
        QTRY_COMPARE(notice(), u"请先重新读取本机复习计划，再进行修改"_s);

        // With the damaged file removed the next read succeeds: a missing file counts as having no
        // stored plans, not as an error.
        QVERIFY(QFile::remove(file));
        button(u"local-review-reload"_s)->click();
        QTRY_VERIFY(!error->isVisible());
        QVERIFY(!button(u"local-review-reload"_s)->isVisible());
    }

    // A valid list typed into a new plan is saved and, with the box ticked, made active.
    void editorSavesAValidList()
    {
        open();
        DialogDriver driver;
        QString title, startName, startIntervals;
        bool startTicked = false;
        // Reads the starting values before typing over them. The locals captured by reference stay
        // alive because the test waits below until the plan has been saved.
        driver.then([&](QDialog* d) {
            title = d->windowTitle();
            startName = field(d, u"local-review-name"_s);
            startIntervals = field(d, u"local-review-intervals"_s);
            startTicked = d->findChild<QCheckBox*>(u"local-review-activate"_s)->isChecked();
            d->findChild<QLineEdit*>(u"local-review-name"_s)->setText(u"  晨读  "_s);
            // Mixes the accepted spellings: a full-width comma and a line break as separators, a
            // space before the unit, a capital H and a Chinese unit. The result is 600, 3600 and
            // 172800 seconds.
            d->findChild<QPlainTextEdit*>(u"local-review-intervals"_s)->setPlainText(u"10m，1 H\n2天"_s);
            d->findChild<QPushButton*>(u"local-review-save"_s)->click();
        });
        button(u"local-review-create"_s)->click();
        // The built-in plan counts as one of the two.
        QTRY_COMPARE(settings().plans().size(), 2);
        QCOMPARE(title, u"新建本机复习计划"_s);
        QCOMPARE(startName, QString());
        QCOMPARE(startIntervals, u"5m, 30m, 12h, 1d, 2d, 4d, 7d, 15d, 30d, 90d, 180d, 360d"_s);
        QVERIFY(startTicked);
        const LocalReviewPlan saved = settings().plans().last();
        // The spaces typed around the name are gone from the stored plan.
        QCOMPARE(saved.name(), u"晨读"_s);
        QCOMPARE(saved.intervals(), (LocalReviewIntervals{seconds(600), seconds(3600), seconds(172800)}));
        // The step left the activate box as it was, ticked, so saving also switched the active
        // plan.
        QCOMPARE(settings().activePlan().id(), saved.id());
        QTRY_COMPARE(notice(), u"本机复习计划已保存并启用"_s);
        QTRY_VERIFY(page->findChild<QWidget*>(u"local-review-plan-"_s + saved.id()));
    }

    // An invalid list shows its text inside the editor, which stays open with the learner's text.
    void editorKeepsAnInvalidListWithItsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("intervals");
        QTest::addColumn<QString>("message");
        // Each row breaks one rule and leaves the other field valid, so the expected message can
        // come from that rule alone. Here "1.5h" fails because amounts must be whole numbers.
        QTest::newRow("decimal") << u"计划"_s << u"5m, 1.5h"_s << u"每项请填写数字和单位，如 5m、12h、1d，用逗号分隔"_s;
        // Equal neighbours break the strictly rising order, so a repeated value gets the same
        // message as a wrong order.
        QTest::newRow("repeat") << u"计划"_s << u"5m, 5m"_s << u"复习间隔必须从小到大排列，不能重复"_s;
        // Seconds are understood as a unit; 30 s is refused for lying under the minimum of 60 s,
        // not for its format.
        QTest::newRow("too short") << u"计划"_s << u"30s"_s << u"每项间隔需为 1 分钟到 3650 天之间的整秒"_s;
        QTest::newRow("blank name") << u"   "_s << u"5m"_s << u"计划名称需为 1–80 个字符"_s;
    }
    void editorKeepsAnInvalidListWithItsText()
    {
        QFETCH(QString, name);
        QFETCH(QString, intervals);
        QFETCH(QString, message);
        open();
        DialogDriver driver;
        QString shown, kept;
        bool stillOpen = false;
        driver.then([&](QDialog* d) {
            d->findChild<QLineEdit*>(u"local-review-name"_s)->setText(name);
            d->findChild<QPlainTextEdit*>(u"local-review-intervals"_s)->setPlainText(intervals);
            d->findChild<QPushButton*>(u"local-review-save"_s)->click();
            // Looked at right after the click, because the editor checks its fields within the
            // click. The cancel that follows closes the dialog, without which the edit task would
            // not end.
            stillOpen = d->isVisible();
            shown = editorError(d);
            kept = field(d, u"local-review-intervals"_s);
            d->findChild<QPushButton*>(u"local-review-cancel"_s)->click();
        });
        // No plan to start from means a new one. Running the task to its end guarantees that the
        // driver's step has filled the locals before they are compared.
        QCoro::Task<void> editing = page->edit(std::nullopt, false);
        runTask(std::move(editing));
        QVERIFY(stillOpen);
        QCOMPARE(shown, message);
        QCOMPARE(kept, intervals);
        // Only the built-in plan is left, so the refused text was not stored.
        QCOMPARE(settings().plans().size(), 1);
    }

    // Copying the built-in plan starts from its name and intervals, ticked; editing an inactive
    // plan starts unticked and keeps the active plan.
    void copyAndEditStartFromThePlan()
    {
        // Saved inactive before the page opens, which is why its editor is expected to start
        // unticked.
        const LocalReviewPlan other = runTask(settings().savePlan(u"慢速"_s, {seconds(600)}, false));
        open();
        DialogDriver driver;
        QStringList titles, names;
        QList<bool> ticked;
        // Called once per dialog, so entry 0 of each list belongs to the copy and entry 1 to the
        // edit.
        const auto look = [&](QDialog* d) {
            titles << d->windowTitle();
            names << field(d, u"local-review-name"_s);
            ticked << d->findChild<QCheckBox*>(u"local-review-activate"_s)->isChecked();
        };
        driver.then([&](QDialog* d) {
            look(d);
            d->findChild<QPushButton*>(u"local-review-save"_s)->click();
        });
        button(u"local-review-copy-legacy-default"_s)->click();
        QTRY_COMPARE(settings().plans().size(), 3);
        // The copy was saved with its box still ticked, so it is now active. Its id must be new,
        // not that of the built-in plan or of the other one.
        const QString copyId = settings().activePlan().id();
        QVERIFY(copyId != kBuiltIn && copyId != other.id());
        QCOMPARE(settings().activePlan().intervals(), LocalReviewPlan::legacyDefault().intervals());

        driver.then([&](QDialog* d) {
            look(d);
            d->findChild<QLineEdit*>(u"local-review-name"_s)->setText(u"慢速二"_s);
            d->findChild<QPushButton*>(u"local-review-save"_s)->click();
        });
        // The cards are redrawn after the copy is saved, so the button may be absent or disabled
        // for a moment. It is looked up afresh on each attempt, with null tested first.
        QTRY_VERIFY(button(u"local-review-edit-"_s + other.id()) && button(u"local-review-edit-"_s + other.id())->isEnabled());
        button(u"local-review-edit-"_s + other.id())->click();
        // The edited plan is expected at the end of the list, behind the copy that was added after
        // it, and it keeps its id.
        QTRY_COMPARE(settings().plans().last().name(), u"慢速二"_s);
        QCOMPARE(titles, (QStringList{u"新建本机复习计划"_s, u"编辑本机复习计划"_s}));
        QCOMPARE(names, (QStringList{u"旧版标准复习计划 副本"_s, u"慢速"_s}));
        QCOMPARE(ticked, (QList<bool>{true, false}));
        QCOMPARE(settings().plans().last().id(), other.id());
        // Saving with the box unticked leaves the copy active.
        QCOMPARE(settings().activePlan().id(), copyId);
    }

    // Deleting the active plan asks with the longer text and leaves the built-in plan active.
    void deletingTheActivePlanActivatesTheBuiltIn()
    {
        // Saved as the active plan, which is what brings up the text about falling back to the
        // built-in one.
        const LocalReviewPlan mine = runTask(settings().savePlan(u"我的计划"_s, {seconds(300), seconds(3600)}, true));
        open();
        DialogDriver driver;
        QString title, text;
        driver.then([&](QDialog* d) {
            title = d->windowTitle();
            text = d->findChild<QLabel*>(u"local-review-delete-dialog-text"_s)->text();
            d->findChild<QPushButton*>(u"local-review-delete-dialog-confirm"_s)->click();
        });
        button(u"local-review-delete-"_s + mine.id())->click();
        QTRY_COMPARE(settings().plans().size(), 1);
        QCOMPARE(title, u"删除「我的计划」？"_s);
        QCOMPARE(text, u"删除后启用旧版标准复习计划。已有的句子复习时间和学习记录保留。"_s);
        QCOMPARE(settings().activePlan().id(), kBuiltIn);
        QTRY_COMPARE(notice(), u"本机计划已删除"_s);
        // The mark appears on the built-in card only when the page has redrawn, which can be later
        // than the change in the settings.
        QTRY_VERIFY(page->findChild<QWidget*>(u"local-review-plan-legacy-default"_s)->findChild<QLabel*>(u"local-review-in-use"_s));
    }

    // The account's active plan is copied after a confirmation and becomes the active local plan.
    void importCopiesTheAccountPlan()
    {
        // Signing in comes before open(), so the page starts with the account text and an import
        // button that can be used.
        fx->signIn();
        fx->service.onJson("GET", kPlans, 200, accountPlans(kActiveAccountPlan));
        open();
        QCOMPARE(page->findChild<QLabel*>(u"local-review-account"_s)->text(),
                 u"当前账号：amy.chen。导入是本机副本，后续修改不与账号同步。"_s);
        DialogDriver driver;
        QString title, text;
        driver.then([&](QDialog* d) {
            title = d->windowTitle();
            text = d->findChild<QLabel*>(u"local-review-import-dialog-text"_s)->text();
            d->findChild<QPushButton*>(u"local-review-import-dialog-confirm"_s)->click();
        });
        button(u"local-review-import-account"_s)->click();
        QTRY_COMPARE(settings().plans().size(), 2);
        QCOMPARE(title, u"导入为本机计划并启用？"_s);
        // Shows the sorted steps: 600 s as 10m first, then 3600 s as 1h, although the answer
        // listed them the other way round.
        QCOMPARE(text, u"「考前冲刺」\n10m → 1h\n\n只复制当前账号的计划定义。本机计划供本设备使用，退出或更换账号后仍保留；以后修改不会同步到账号。"_s);
        const LocalReviewPlan imported = settings().activePlan();
        QCOMPARE(imported.name(), u"考前冲刺"_s);
        // The copy gets an id of its own kind. The account's number 7 and the plan's number 31 are
        // kept only as a record of where it came from.
        QVERIFY(imported.id().startsWith(u"local-"_s));
        QCOMPARE(imported.sourceAccountId(), std::optional<qint64>(7));
        QCOMPARE(imported.sourcePlanId(), std::optional<qint64>(31));
        QTRY_COMPARE(notice(), u"账号计划已复制到本机并启用"_s);
        QTRY_VERIFY(page->findChild<QWidget*>(u"local-review-plan-"_s + imported.id()));
        QCOMPARE(page->findChild<QWidget*>(u"local-review-plan-"_s + imported.id())
                     ->findChild<QLabel*>(u"local-review-plan-source"_s)->text(),
                 u"账号 #7 的计划副本 · 仅保存在本设备"_s);
    }

    // Outcomes of the import without a confirmation: each ends in its notice and saves nothing.
    void importEndsInANotice_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("switchAccount");
        QTest::addColumn<QString>("message");
        // The only plan is inactive, so the import ends before its empty interval list could
        // matter.
        QTest::newRow("no active plan") << accountPlans(R"({"id":1,"name":"a","is_active":false,"status":true,"intervals":[]})")
                                        << false << u"当前账号没有启用的复习计划"_s;
        // Progress jumps from 1 to 3. The times still rise, 600 s to 900 s, so the gap at step 2
        // is the only thing wrong with the plan.
        QTest::newRow("plan fails validation")
            << accountPlans(R"({"id":1,"name":"a","is_active":true,"status":true,"intervals":[{"review_progress":1,"review_time_seconds":600},{"review_progress":3,"review_time_seconds":900}]})")
            << false << u"账号计划的复习阶段不连续"_s;
        // Uses the plan that imports well elsewhere, so only the change of account can stop it.
        QTest::newRow("account switched meanwhile") << accountPlans(kActiveAccountPlan) << true
                                                    << u"账号已切换，请重新导入当前账号的计划"_s;
    }
    void importEndsInANotice()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, switchAccount);
        QFETCH(QString, message);
        fx->signIn();
        // For the switch the answer is held back 1500 ms, so that the second login is over before
        // the plans arrive.
        fx->service.onJson("GET", kPlans, 200, answer, switchAccount ? 1500 : 0);
        open();
        if (switchAccount) {
            // The login starts once the plans request has been received, which puts the switch
            // inside the import. The account answer is changed beforehand so that the login yields
            // user 8.
            connect(&fx->service, &FakeLearningService::requestReceived, this, [this](const RecordedRequest& r) {
                if (r.path != kPlans)
                    return;
                fx->service.onJson("GET", u"/api/v1/me"_s, 200, R"({"id":8,"username":"bob"})");
                startTask(fx->state, fx->state->login(u"bob"_s, u"secret-2"_s));
            });
        }
        DialogDriver driver;
        driver.dismiss();   // a confirmation would be a fault: it cancels
        button(u"local-review-import-account"_s)->click();
        // The click itself sets this state, without a wait, and it blocks the creation of plans
        // until the import has ended.
        QVERIFY(page->importing());
        QVERIFY(!button(u"local-review-create"_s)->isEnabled());
        QTRY_COMPARE(notice(), message);
        QTRY_VERIFY(!page->importing());
        // The queued dismissal was not used up, which shows that no confirmation dialog opened.
        QVERIFY(!driver.done());
        QCOMPARE(settings().plans().size(), 1);
        QVERIFY(button(u"local-review-create"_s)->isEnabled());
    }
};

QTEST_MAIN(TestReviewSettingsPage)
#include "tst_review_settings_page.moc"
