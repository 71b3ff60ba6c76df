/*
 * Checks how a course with its lessons and units is read from the service's JSON, changed by
 * graded answers and written out again, including the form kept offline. Test texts go through
 * parse() into the fromJson() readers, which throw TypeError for a missing or mistyped required
 * field, and the results are compared field by field or as exact bytes. gappedCourse is shared by
 * the tests on chapter order, the offline form, copying and review entries, so a change to it
 * shifts their counts and indexes. The last tests cover answer normalization, the body of an
 * attempt and the mode names.
 */
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/courses/course_answer.h"
#include "core/courses/course_detail.h"
#include "core/courses/practice_attempt.h"

#include <QtTest>

namespace {

// Malformed test text ends the run through qFatal. Otherwise a typo in a fixture could be mistaken
// for the refusal that many tests here expect.
json::Document parse(const QByteArray& text)
{
    auto doc = json::tryParse(text);
    if (!doc)
        qFatal("test JSON does not parse: %s", text.constData());
    return std::move(*doc);
}

// Holds just the required fields, so whatever else a unit shows after reading it is a default.
const QByteArray unitJson = R"({"id":7,"revision":3,"sentence":"Go on.","translation":"别停。"})";

// The extra text is added after media_url, so it must be empty or begin with a comma.
QByteArray lessonJson(const QByteArray& extra)
{
    return R"({"id":11,"title":"L1","kind":"text","content":"c","media_url":"/m.mp3")" + extra + "}";
}

CourseDetail course(const QByteArray& text)
{
    return CourseDetail::fromJson(parse(text));
}

// Chapter 0 and 2 have lessons, chapter 1 has none.
const QByteArray gappedCourse = R"({"course":{"id":5,"title":"Basics","price_cents":0,"extra":{"k":[1,2]}},"chapters":[
  {"title":"A","lessons":[{"id":1,"title":"a1","kind":"text","content":"","media_url":"u1","units":[
     {"id":10,"revision":1,"sentence":"Hi.","translation":"嗨","start_seconds":1,"end_seconds":2.5,"typed_needs_review":true,"dictation_needs_review":true}]}]},
  {"title":"B","lessons":[]},
  {"title":"C","lessons":[{"id":2,"title":"c1","kind":"audio","content":"x","media_playback_url":"p2","media_url":"u2","locked":true,"units":[
     {"id":20,"revision":1,"sentence":"Yes.","translation":"是","order_needs_review":true}]},
   {"id":3,"title":"c2","kind":"video","content":"y","media_url":"u3","units":null,"completed":true,"position_seconds":42}]}]})";

} // namespace

class TestCourseModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsUnitDefaultsAndFlags()
    {
        auto u = CourseUnit::fromJson(parse(unitJson));
        QCOMPARE(u.id, 7);
        QCOMPARE(u.revision, 3);
        QVERIFY(!u.startSeconds && !u.endSeconds);
        QCOMPARE(u.attemptCount, 0);
        // Writing gives every field in a fixed order, with null for times that were absent.
        QCOMPARE(u.toJson(),
                 QByteArray(R"({"id":7,"revision":3,"sentence":"Go on.","translation":"别停。","start_seconds":null,)"
                            R"("end_seconds":null,"typed_completed":false,"order_completed":false,"dictation_completed":false,)"
                            R"("typed_needs_review":false,"order_needs_review":false,"dictation_needs_review":false,"attempt_count":0})"));
        auto full = CourseUnit::fromJson(parse(
            R"({"id":1,"revision":2,"sentence":"s","translation":"t","start_seconds":1,"end_seconds":2.25,"typed_completed":true,)"
            R"("order_completed":1,"dictation_completed":"true","typed_needs_review":true,"attempt_count":4})"));
        // A flag is set only by the JSON value true: the number 1 and the text "true" read as
        // false and, unlike a mistyped number, do not fail the unit.
        QVERIFY(full.typedCompleted && !full.orderCompleted && !full.dictationCompleted && full.typedNeedsReview);
        // A time may be written as a whole number; 1 is read as 1.0.
        QCOMPARE(*full.startSeconds, 1.0);
        QCOMPARE(*full.endSeconds, 2.25);
        QCOMPARE(full.attemptCount, 4);
    }

    void refusesMistypedUnits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("id 1.5") << QByteArray(R"({"id":1.5,"revision":3,"sentence":"s","translation":"t"})");
        // 1.0 is a whole number by value but is not written as an integer, so it is refused just
        // like 1.5.
        QTest::newRow("id 1.0") << QByteArray(R"({"id":1.0,"revision":3,"sentence":"s","translation":"t"})");
        QTest::newRow("id as text") << QByteArray(R"({"id":"1","revision":3,"sentence":"s","translation":"t"})");
        QTest::newRow("no revision") << QByteArray(R"({"id":1,"sentence":"s","translation":"t"})");
        QTest::newRow("sentence null") << QByteArray(R"({"id":1,"revision":3,"sentence":null,"translation":"t"})");
        // The times may be absent, or null as toJson() writes them, but text in their place fails
        // the unit.
        QTest::newRow("start as text") << QByteArray(R"({"id":1,"revision":3,"sentence":"s","translation":"t","start_seconds":"1"})");
        QTest::newRow("attempts 2.5") << QByteArray(R"({"id":1,"revision":3,"sentence":"s","translation":"t","attempt_count":2.5})");
        QTest::newRow("not an object") << QByteArray(R"([1])");
    }
    void refusesMistypedUnits()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(TypeError, CourseUnit::fromJson(parse(text)));
    }

    void readsLessonMedia_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain media_url") << QByteArray() << QStringLiteral("/m.mp3") << true;
        QTest::newRow("playback url wins") << QByteArray(R"(,"media_playback_url":"/p.mp3")") << QStringLiteral("/p.mp3") << true;
        // Null counts as no playback address, so media_url is used.
        QTest::newRow("null playback url") << QByteArray(R"(,"media_playback_url":null)") << QStringLiteral("/m.mp3") << true;
        // A mistyped playback address does not fall back to media_url, although that is present;
        // the lesson is refused.
        QTest::newRow("playback url mistyped") << QByteArray(R"(,"media_playback_url":5)") << QString() << false;
    }
    void readsLessonMedia()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, mediaUrl);
        QFETCH(bool, valid);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(TypeError, CourseLesson::fromJson(parse(lessonJson(extra)), QStringLiteral("ch"), 0));
            return;
        }
        // The lesson's own JSON says nothing of its chapter; title and index are handed in by the
        // caller and stored unchanged.
        auto l = CourseLesson::fromJson(parse(lessonJson(extra)), QStringLiteral("ch"), 2);
        QCOMPARE(l.mediaUrl, mediaUrl);
        QCOMPARE(l.chapterIndex, 2);
        QCOMPARE(l.chapterTitle, QStringLiteral("ch"));
    }

    void lessonWithoutAnyMediaFails()
    {
        // The null playback address leads to media_url, which is missing here. An empty media_url
        // would be accepted, as other tests in this class rely on.
        QVERIFY_THROWS_EXCEPTION(TypeError, CourseLesson::fromJson(
            parse(R"({"id":1,"title":"t","kind":"k","content":"c","media_playback_url":null})"), QString(), 0));
    }

    void lessonFlags_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("locked");
        QTest::newRow("absent") << QByteArray() << false << false;
        QTest::newRow("true") << QByteArray(R"(,"completed":true,"locked":true)") << true << true;
        QTest::newRow("one is not true") << QByteArray(R"(,"completed":1,"locked":"true")") << false << false;
    }
    void lessonFlags()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, completed);
        QFETCH(bool, locked);
        auto l = CourseLesson::fromJson(parse(lessonJson(extra)), QString(), 0);
        QCOMPARE(l.completed, completed);
        QCOMPARE(l.locked, locked);
    }

    void refusesMistypedCourses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no course") << QByteArray(R"({"chapters":[]})");
        QTest::newRow("course id 1.5") << QByteArray(R"({"course":{"id":1.5,"title":"t"},"chapters":[]})");
        QTest::newRow("course without title") << QByteArray(R"({"course":{"id":1},"chapters":[]})");
        QTest::newRow("no chapters") << QByteArray(R"({"course":{"id":1,"title":"t"}})");
        QTest::newRow("chapter without title") << QByteArray(R"({"course":{"id":1,"title":"t"},"chapters":[{"lessons":[]}]})");
        // One bad unit fails the whole course; it is not skipped to save the rest.
        QTest::newRow("bad unit deep inside") << QByteArray(
            R"({"course":{"id":1,"title":"t"},"chapters":[{"title":"c","lessons":[{"id":1,"title":"t","kind":"k","content":"c","media_url":"","units":[{"id":1}]}]}]})");
        QTest::newRow("unit id 100.5") << QByteArray(
            R"({"course":{"id":1,"title":"t"},"chapters":[{"title":"c","lessons":[{"id":1,"title":"t","kind":"k","content":"c","media_url":"","units":[)"
            R"({"id":100.5,"revision":1,"sentence":"s","translation":"t"}]}]}]})");
        QTest::newRow("lesson without media address") << QByteArray(
            R"({"course":{"id":1,"title":"t"},"chapters":[{"title":"c","lessons":[{"id":1,"title":"t","kind":"k","content":"c","units":[]}]}]})");
        QTest::newRow("chapter title not text") << QByteArray(R"({"course":{"id":1,"title":"t"},"chapters":[{"title":3,"lessons":[]}]})");
        QTest::newRow("chapters not a list") << QByteArray(R"({"course":{"id":1,"title":"t"},"chapters":{}})");
    }
    void refusesMistypedCourses()
    {
        QFETCH(QByteArray, text);
        // The exception is caught by hand because its message matters too: a fault at any of these
        // depths is reported with the same course-level text.
        try {
            course(text);
            QFAIL("a mistyped course was read");
        } catch (const TypeError& e) {
            QCOMPARE(e.message(), QStringLiteral("课程内容格式不正确"));
        }
    }

    void readsChaptersInOrder()
    {
        auto d = course(gappedCourse);
        QCOMPARE(d.id(), 5);
        QCOMPARE(d.title(), QStringLiteral("Basics"));
        QCOMPARE(d.lessons().size(), size_t(3));
        QCOMPARE(d.lessons()[0]->chapterIndex, 0);
        // The index counts chapters as they stand in the JSON, including B, which has no lessons:
        // the second lesson overall is in chapter 2, not 1.
        QCOMPARE(d.lessons()[1]->chapterIndex, 2);
        QCOMPARE(d.lessons()[1]->chapterTitle, QStringLiteral("C"));
        QCOMPARE(d.lessons()[1]->mediaUrl, QStringLiteral("p2"));
        // "units": null is read as an empty list, not refused.
        QVERIFY(d.lessons()[2]->units.empty());
        QCOMPARE(d.lessons()[2]->positionSeconds, 42);
    }

    void offlineFormRenumbersChaptersAndDropsMedia()
    {
        auto d = course(gappedCourse);
        const QByteArray offline = d.toOfflineJson();
        // Fields of the course object that these tests never read, such as price_cents and extra,
        // are carried through unchanged. The lesson's media address is emptied, and its absent
        // progress and flags are written out with their defaults.
        QVERIFY(offline.startsWith(R"({"course":{"id":5,"title":"Basics","price_cents":0,"extra":{"k":[1,2]}},"chapters":[{"title":"A","lessons":[)"
                                   R"({"id":1,"title":"a1","kind":"text","content":"","media_url":"","position_seconds":0,"completed":false,)"
                                   R"("locked":false,"media_generated":false,"units":[{"id":10,)"));
        auto back = course(offline);
        QCOMPARE(back.lessons().size(), size_t(3));
        // The empty chapter B is not written, so C moves from index 2 to index 1 for both its
        // lessons.
        QCOMPARE(back.lessons()[1]->chapterIndex, 1);
        QCOMPARE(back.lessons()[2]->chapterIndex, 1);
        QCOMPARE(back.lessons()[2]->chapterTitle, QStringLiteral("C"));
        for (const auto& l : back.lessons())
            QVERIFY(l->mediaUrl.isEmpty());
        QCOMPARE(*back.lessons()[0]->units[0].endSeconds, 2.5);
        // Reading the offline form and writing it again gives the same bytes, so repeated saving
        // does not alter a copy.
        QCOMPARE(back.toOfflineJson(), offline);
    }

    void copiesAreCoursesOfTheirOwn()
    {
        auto d = course(gappedCourse);
        const QByteArray before = d.toOfflineJson();
        // Shares ownership of the third lesson of d and can only read it.
        const std::shared_ptr<const CourseLesson> handle = d.lessons()[2];
        // Copying has to duplicate the lessons themselves. If only the pointers were copied, the
        // changes below would show up in d, and the comparison with before would fail.
        CourseDetail copy = d;
        copy.lessonAt(0).units[0].attemptCount = 9;
        copy.lessonAt(2).positionSeconds = 77;
        copy.setFavorite(true);
        QVERIFY(copy.isFavorite());
        QVERIFY(copy.toOfflineJson().contains(R"("attempt_count":9)"));
        QVERIFY(copy.toOfflineJson().contains(R"("position_seconds":77)"));
        QVERIFY(copy.toOfflineJson().contains(R"("is_favorite":true)"));
        QVERIFY(!d.isFavorite());
        QCOMPARE(d.toOfflineJson(), before);

        // A handle shows what the course's owner changes, and outlives the course.
        d.lessonAt(2).positionSeconds = 5;
        QCOMPARE(handle->positionSeconds, 5);
        // d now holds the lessons of the copy, where the third stands at 77. The handle keeps the
        // former lesson alive, still at 5.
        d = std::move(copy);
        QCOMPARE(handle->positionSeconds, 5);
        QCOMPARE(d.lessons()[2]->positionSeconds, 77);
    }

    void applyResult_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<bool>("countAttempt");
        QTest::addColumn<bool>("wasCompleted");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("review");
        const QByteArray hinted = R"({"correct":true,"used_hint":true})";
        QTest::newRow("clean answer") << "typing" << QByteArray(R"({"correct":true,"used_hint":false})") << true << false << 1 << true << false;
        // A right answer with a hint does not complete the mode but does not take an earlier
        // completion away either; in both hinted rows the unit is marked for review.
        QTest::newRow("hint keeps completed") << "order" << hinted << true << true << 1 << true << true;
        QTest::newRow("hint leaves open") << "order" << hinted << true << false << 1 << false << true;
        // Explicit verdicts in the result outrank what would follow from the answer: correct is
        // false, yet the mode is completed and needs no review.
        QTest::newRow("service decides") << "dictation" << QByteArray(R"({"correct":false,"mode_completed":true,"needs_review":false})")
                                         << true << false << 1 << true << false;
        // As with the flags, only true counts as correct; 1 is treated as a wrong answer and asks
        // for review.
        QTest::newRow("correct 1 is wrong") << "typing" << QByteArray(R"({"correct":1})") << true << false << 1 << false << true;
        QTest::newRow("without counting") << "typing" << QByteArray(R"({"correct":true})") << false << false << 0 << true << false;
        QTest::newRow("reading") << "reading" << QByteArray(R"({"correct":true})") << true << false << 1 << false << false;
        QTest::newRow("reading uncounted") << "reading" << QByteArray(R"({"correct":true})") << false << false << 0 << false << false;
    }
    void applyResult()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, result);
        QFETCH(bool, countAttempt);
        QFETCH(bool, wasCompleted);
        QFETCH(int, attempts);
        QFETCH(bool, completed);
        QFETCH(bool, review);
        auto u = CourseUnit::fromJson(parse(unitJson));
        // All three flags start alike, so a row's starting value holds whichever mode it grades.
        u.typedCompleted = u.orderCompleted = u.dictationCompleted = wasCompleted;
        const CourseUnit before = u;
        const PracticeMode practiceMode = *practiceModeFromWire(mode);
        u.applyResult(practiceMode, UnitGrade::fromJson(parse(result)), countAttempt);
        QCOMPARE(u.attemptCount, attempts);
        if (!isGradedMode(practiceMode)) {
            // Reading has no flags of its own, so the whole unit is compared with its earlier
            // self; apart from the attempt count nothing may have changed.
            QCOMPARE(u.toJson(), [&] { auto b = before; b.attemptCount = attempts; return b.toJson(); }());
            return;
        }
        QCOMPARE(u.needsReview(practiceMode), review);
        const bool flag = mode == u"typing" ? u.typedCompleted : mode == u"order" ? u.orderCompleted : u.dictationCompleted;
        QCOMPARE(flag, completed);
    }

    void reviewEntriesSkipLockedLessons()
    {
        auto d = course(gappedCourse);
        auto entries = courseReviewEntries(d);
        // Three review flags are set in the course, but the one for order belongs to the locked
        // lesson. The two left are both on unit 10, one entry for each mode.
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries[0].mode, PracticeMode::typing);
        QCOMPARE(entries[1].mode, PracticeMode::dictation);
        // The addresses are compared because an entry must point to the course's own unit, not a
        // copy, to show later grades.
        QCOMPARE(entries[0].unit.get(), &d.lessons()[0]->units[0]);
        QCOMPARE(entries[1].label(), QStringLiteral("a1 · 听写 · 嗨"));
    }

    void normalizesAnswers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Case, outer blanks and the full-width mark go, the curly apostrophe and the long dash
        // become plain ones, and two blanks shrink to one.
        QTest::newRow("mixed") << QStringLiteral("  Don’t  STOP—now！ ") << QStringLiteral("don't stop-now");
        QTest::newRow("quotes and stops") << QStringLiteral("“Yes,” he said. \"No\"") << QStringLiteral("yes he said no");
        // Apostrophe variants all become the plain one and are kept, even around a word, whereas
        // the double quotes above disappear.
        QTest::newRow("apostrophes") << QStringLiteral("it‘s ʼa＇ b") << QStringLiteral("it's 'a' b");
        QTest::newRow("dashes") << QStringLiteral("a–b−c－d") << QStringLiteral("a-b-c-d");
        // A mark between two words becomes a blank instead of vanishing, otherwise the words would
        // run together; the one at the end is trimmed.
        QTest::newRow("cjk punctuation") << QStringLiteral("好。好，好！好？好；好：") << QStringLiteral("好 好 好 好 好 好");
        QTest::newRow("tabs and ideographic space") << QStringLiteral("\tA\u3000\u00a0b\n") << QStringLiteral("a b");
        // An answer of nothing but marks and blanks ends up empty.
        QTest::newRow("only punctuation") << QStringLiteral(" ?! ") << QString();
    }
    void normalizesAnswers()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(normalizeCourseAnswer(input), expected);
    }

    void attemptBodyKeyOrder()
    {
        PracticeAttempt a{3, PracticeMode::order, QStringLiteral("a b"), true, QStringLiteral("id-1")};
        // The text is compared exactly, so the order of the keys is part of what is checked.
        QCOMPARE(a.toJson(), QByteArray(R"({"unit_revision":3,"mode":"order","answer":"a b","used_hint":true,"submission_id":"id-1"})"));
        // The path takes the course id first and the unit id second.
        QCOMPARE(PracticeAttempt::path(5, 11), QStringLiteral("/api/v1/courses/5/units/11/attempts"));
    }

    void modesOnTheWire()
    {
        // Each mode must survive the way to its wire name and back, so a name changed on one side
        // only is caught here.
        for (const PracticeMode mode : {PracticeMode::reading, PracticeMode::order, PracticeMode::typing, PracticeMode::dictation})
            QCOMPARE(practiceModeFromWire(practiceModeWire(mode)), std::optional(mode));
        QCOMPARE(practiceModeWire(PracticeMode::typing), QStringLiteral("typing"));
        // Wire names are matched with their case; "Typing" and the empty text give no mode instead
        // of a default.
        QCOMPARE(practiceModeFromWire(u"Typing"), std::nullopt);
        QCOMPARE(practiceModeFromWire(u""), std::nullopt);
        QCOMPARE(courseModeLabel(u"dictation"), std::optional(QStringLiteral("听写")));
        QCOMPARE(courseModeLabel(u"reading"), std::nullopt);   // no learning flags, no review entry
    }
};

QTEST_GUILESS_MAIN(TestCourseModel)
#include "tst_course_model.moc"
