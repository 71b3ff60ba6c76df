// A screen reader reads the pages while they rebuild their rows: the review page reloading after
// "认识" (with the learner in another window meanwhile, or not), and the practice panel rebuilding
// its word chips under the learner's clicks. The reader holds on to the nodes it saw and asks them
// again after every turn of the event loop, the focused child included; the rows rebuilt
// meanwhile must never answer for a deleted widget (run under the address sanitizer, with the
// platform's accessibility bridge switched on).

#include "core/session/api_client.h"
#include "gui/accessibility_walk.h"
#include "gui/courses/course_practice.h"
#include "gui/named_child.h"
#include "gui/online/review_page.h"
#include "gui/page_fixture.h"
#include "gui/ui/accessible_scroll_area.h"
#include "support/fake_platform.h"

#include <QAccessible>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

const QString kPlans = u"/api/v1/review/plans"_s;
const QString kDue = u"/api/v1/review/vocabulary/due"_s;
const QByteArray kOnePlan = R"({"items":[{"id":1,"name":"标准复习计划","is_active":true,"intervals":[1,2,3]},{"id":2,"name":"冲刺"}]})";

QByteArray dueWords(int first, int count)
{
    QByteArrayList items;
    for (int i = first; i < first + count; ++i) {
        const QByteArray id = QByteArray::number(i);
        items.append("{\"due_reason\":\"new\",\"item\":{\"id\":" + id + ",\"word\":\"word" + id + "\"}}");
    }
    return "{\"items\":[" + items.join(',') + "]}";
}

// Reads the tree below `root` on every turn of the event loop until `done` holds; false when it
// did not within the time.
template <typename Done>
bool readWhile(AccessibilityWalk& reader, QWidget* root, Done done, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    // At least one turn: what a click rebuilt shows only once the loop has run.
    do {
        if (clock.elapsed() > timeoutMs)
            return false;
        reader.walk(root);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        reader.revisit();
    } while (!done());
    reader.walk(root);
    reader.revisit();
    return true;
}

void activate(QWidget* window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the window did not become active");
}

} // namespace

class TestAccessibilityReload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QAccessible::setActive(true);
        installAccessibleScrollAreas();
    }

    // "认识" on the second word, the answer late, then the lists reload; again and again.
    void reviewPageReloadsUnderAReader()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kPlans, 200, kOnePlan);
        f.service.onJson("GET", kDue, 200, dueWords(10, 6));
        auto* page = new ReviewPage(*f.api);
        f.navigator()->push(page);
        QWidget other;
        other.resize(200, 100);
        other.show();
        AccessibilityWalk reader;
        QVERIFY(readWhile(reader, &f.window, [&] { return page->findChild<QWidget*>(u"review-due-11"_s) != nullptr; }));
        for (int round = 0; round < 4; ++round) {
            const int second = 10 + round + 1;
            const QString answers = u"/api/v1/review/vocabulary/items/%1/answers"_s.arg(second);
            f.service.onJson("POST", answers, 200, R"({"review_progress":1})", 200);
            f.service.onJson("GET", kDue, 200, dueWords(10 + round + 1, 6), 100);
            auto* card = namedChild(*page, u"review-due-%1"_s.arg(second));
            auto* known = namedChild<QPushButton>(*card, u"review-known"_s);
            activate(&f.window);
            QTest::mouseClick(known, Qt::LeftButton);
            // Odd rounds: the learner looks at another window while the answer and the reload
            // run, and comes back afterwards.
            if (round % 2) {
                activate(&other);
            }
            QVERIFY(readWhile(reader, &f.window, [&] {
                auto* next = page->findChild<QWidget*>(u"review-due-%1"_s.arg(second + 1));
                auto* nextKnown = next ? next->findChild<QPushButton*>(u"review-known"_s) : nullptr;
                return f.service.countTo(answers) == 1 && nextKnown && nextKnown->isEnabled();
            }));
        }
        activate(&f.window);
        QVERIFY(reader.walk(&f.window) > 20);
    }

    // The order mode's chips are rebuilt with every word chosen or put back.
    void practiceChipsRebuildUnderAReader()
    {
        QTemporaryDir dir;
        PlatformRegistry registry;
        FakePlatform platform{registry};
        ApiClient client(u"http://127.0.0.1:9"_s, registry);
        CoursePracticeConfig config;
        config.client = &client;
        config.courseId = 5;
        auto unit = std::make_shared<CourseUnit>();
        unit->id = 10;
        unit->revision = 1;
        unit->sentence = u"Could you tell me the way to the station?"_s;
        unit->translation = u"你能告诉我去车站的路吗？"_s;
        config.units.append(unit);
        config.guest = true;
        FakeSpeechSynthesizer speech;
        FakeAudioRecorder recorder;
        SentenceListeningEnvironment env;
        env.speech = [&speech] { return &speech; };
        env.recorder = [&recorder] { return &recorder; };
        env.temporaryDirectory = dir.path();
        CoursePractice panel(std::move(config), std::move(env));
        panel.resize(720, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.state().switchMode(PracticeMode::order);
        AccessibilityWalk reader;
        reader.walk(&panel);
        for (int round = 0; round < 3; ++round) {
            const auto nextWord = [&panel]() -> QPushButton* {
                for (QPushButton* word : panel.findChildren<QPushButton*>(u"practice-bank-word"_s))
                    if (word->isEnabled() && word->isVisible())
                        return word;
                return nullptr;
            };
            while (QPushButton* word = nextWord()) {
                QTest::mouseClick(word, Qt::LeftButton);
                QVERIFY(readWhile(reader, &panel, [] { return true; }));
            }
            QCOMPARE(panel.state().chosen().size(), panel.state().words().size());
            while (auto* chip = panel.findChild<QPushButton*>(u"practice-chosen-word"_s)) {
                QTest::mouseClick(chip, Qt::LeftButton);
                QVERIFY(readWhile(reader, &panel, [] { return true; }));
            }
        }
        QVERIFY(panel.state().chosen().isEmpty());
    }
};

QTEST_MAIN(TestAccessibilityReload)
#include "tst_accessibility_reload_display.moc"
