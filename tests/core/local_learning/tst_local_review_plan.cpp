/*
 * Checks the rules for review plans from the inside out: reading interval text, building a plan,
 * building a configuration of plans, and reading or writing that configuration as JSON. Rejections
 * are compared by their full message, through formatError, so the tests also fix which rule speaks
 * first when several are broken. The helpers build input that breaks one rule at a time, or sits
 * exactly on a limit. Text written by the code is read back and must give equal values.
 */
#include "core/base/errors.h"
#include "core/base/text_util.h"
#include "core/local_learning/local_review_plan.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using std::chrono::seconds;

namespace {

// These texts are compared whole with what the code throws, so a change of wording there has to be
// repeated here.
const QString kPiece = QStringLiteral("每项请填写数字和单位，如 5m、12h、1d，用逗号分隔");
const QString kTooLarge = QStringLiteral("间隔数值过大");
const QString kRange = QStringLiteral("每项间隔需为 1 分钟到 3650 天之间的整秒");
const QString kOrder = QStringLiteral("复习间隔必须从小到大排列，不能重复");
const QString kCount = QStringLiteral("复习间隔需有 1–64 项");
const QString kName = QStringLiteral("计划名称需为 1–80 个字符");
const QString kConfig = QStringLiteral("本机复习计划配置无效");
const QString kPlanFormat = QStringLiteral("复习计划格式无效");

// Gives plain second counts, the form in which the data tables hold their expected lists.
QList<qint64> counts(const LocalReviewIntervals& intervals)
{
    QList<qint64> out;
    for (seconds s : intervals)
        out << s.count();
    return out;
}

// The reverse of counts(). It checks nothing, so out-of-range and falling lists reach the plan
// constructor as they are.
LocalReviewIntervals intervalsOf(const QList<qint64>& list)
{
    LocalReviewIntervals out;
    for (qint64 s : list)
        out << seconds(s);
    return out;
}

// Runs f and returns the message of the FormatError it throws. When nothing is thrown the marker
// text comes back, which differs from each expected message, so input wrongly accepted fails the
// comparison. An exception of another type is not caught here and fails the test.
template <typename F>
QString formatError(F f)
{
    try {
        f();
    } catch (const FormatError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// rising(3) gives "1m, 2m, 3m". The values rise and stay in range, so with 65 pieces only the
// count can be refused.
QString rising(int count, const QString& unit = QStringLiteral("m"))
{
    QStringList pieces;
    for (int i = 1; i <= count; ++i)
        pieces << QString::number(i) + unit;
    return pieces.join(QStringLiteral(", "));
}

LocalReviewPlan plan(const QString& id, const QString& name = QStringLiteral("计划"))
{
    return LocalReviewPlan(id, name, {seconds(300), seconds(3600)});
}

// The ids run from local-0 to local-(n-1) and are distinct, while the names are all equal. That
// 100 such plans are accepted shows that names may repeat.
QList<LocalReviewPlan> manyPlans(int n)
{
    QList<LocalReviewPlan> out;
    for (int i = 0; i < n; ++i)
        out << plan(QStringLiteral("local-%1").arg(i));
    return out;
}

// intervalSeconds goes unquoted between the brackets, so a caller can pass a list, a quoted text
// or 300.0. extra follows the closing bracket of the list and has to bring its own leading comma.
// The plan id "p" and the built-in activeId are valid, which leaves the inserted parts as the only
// cause of a refusal.
QString planJson(const QString& intervalSeconds, const QString& extra = {})
{
    return QStringLiteral(R"({"version":1,"activeId":"legacy-default","plans":[{"id":"p","name":"n","intervalSeconds":[%1]%2}]})")
        .arg(intervalSeconds, extra);
}

// Parsing and checking both happen inside this call, so formatError around it sees a FormatError
// from either step.
LocalReviewConfiguration readConfiguration(const QString& text)
{
    const json::Document doc = json::parse(text.toUtf8(), QStringLiteral("bad json"));
    return LocalReviewConfiguration::fromJson(doc);
}

} // namespace

class TestLocalReviewPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesIntervals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("latin units") << "5m, 30m, 12h, 1d" << QList<qint64>{300, 1800, 43200, 86400};
        // The full-width comma and semicolon separate pieces just as the ASCII ones do.
        QTest::newRow("chinese units, full-width separators") << "5分钟，1小时；2天" << QList<qint64>{300, 3600, 172800};
        QTest::newRow("short chinese units") << "90秒;2分;3时" << QList<qint64>{90, 120, 10800};
        QTest::newRow("space and upper case") << "5 M, 2H,3D ,4天" << QList<qint64>{300, 7200, 259200, 345600};
        // A line feed is a separator as well, and a run such as ",,;" with a line feed counts as
        // one, so no empty piece arises between 30m and 12h. A separator at the very start or end
        // is different: rejectsIntervals expects an error for it.
        QTest::newRow("line feed and runs of separators") << "  5m\n30m,,;\n12h  " << QList<qint64>{300, 1800, 43200};
        QTest::newRow("lower range limit") << "60s" << QList<qint64>{60};
        // 3650 days times 86400 seconds is 315360000, the same limit that the next row reaches in
        // seconds.
        QTest::newRow("upper range limit") << "3650d" << QList<qint64>{315360000};
        QTest::newRow("largest number") << "1m, 315360000s" << QList<qint64>{60, 315360000};
        QTest::newRow("leading zeros") << "0005m" << QList<qint64>{300};
    }
    void parsesIntervals()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(counts(parseLocalReviewIntervals(text)), expected);
    }

    void rejectsIntervals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << kPiece;
        QTest::newRow("blank") << " \n " << kPiece;
        QTest::newRow("empty last piece") << "5m, 30m," << kPiece;
        QTest::newRow("empty first piece") << "，5m" << kPiece;
        QTest::newRow("decimal") << "1.5h" << kPiece;
        QTest::newRow("no unit") << "300" << kPiece;
        QTest::newRow("no number") << "m" << kPiece;
        QTest::newRow("text after unit") << "5 min" << kPiece;
        QTest::newRow("unknown unit") << "2w" << kPiece;
        QTest::newRow("negative") << "-5m" << kPiece;
        // Only ASCII digits count as numbers, although full-width separators are accepted.
        QTest::newRow("full-width digits") << "５m" << kPiece;
        QTest::newRow("59 seconds") << "59s" << kRange;
        QTest::newRow("3651 days") << "3651d" << kRange;
        QTest::newRow("zero") << "0m" << kRange;
        // The number in front of the unit has a limit of its own, 315360000, checked before the
        // range of the result. One more than that gives the "too large" message even in seconds,
        // where the result would merely be out of range.
        QTest::newRow("over the largest number") << "315360001s" << kTooLarge;
        // Twenty digits do not fit a signed 64-bit integer, whose largest value has nineteen, and
        // must still end in the ordinary message.
        QTest::newRow("twenty digits") << "12345678901234567890d" << kTooLarge;
        // The number itself is just within its limit, so the multiplication by 86400 takes place.
        // The product, about 2.7e13 seconds, fits 64 bits and is refused by the range check.
        QTest::newRow("large number times days") << "315360000d" << kRange;
        QTest::newRow("equal pieces") << "5m, 5m" << kOrder;
        QTest::newRow("falling pair") << "1h, 30m" << kOrder;
        QTest::newRow("64 pieces pass, 65 fail") << rising(65) << kCount;
        // The first bad piece decides, even when a later one is worse.
        QTest::newRow("first failure wins") << "1.5h, 59s" << kPiece;
    }
    void rejectsIntervals()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(formatError([&] { parseLocalReviewIntervals(text); }), message);
    }

    void sixtyFourPiecesPass()
    {
        // The accepted side of the count limit; the rejected side is the row with 65 pieces in
        // rejectsIntervals_data.
        QCOMPARE(parseLocalReviewIntervals(rising(64)).size(), 64);
    }

    void intervalText_data()
    {
        QTest::addColumn<qint64>("secs");
        QTest::addColumn<QString>("text");
        // The largest unit that divides the value without remainder is used: 90 is no whole minute
        // and stays 90s, 5400 is 90 minutes but no whole hour and becomes 90m, 7200 becomes 2h.
        QTest::newRow("seconds") << qint64(90) << "90s";
        QTest::newRow("minutes") << qint64(5400) << "90m";
        QTest::newRow("hours") << qint64(7200) << "2h";
        QTest::newRow("days") << qint64(31104000) << "360d";
        QTest::newRow("largest") << qint64(315360000) << "3650d";
    }
    void intervalText()
    {
        QFETCH(qint64, secs);
        QFETCH(QString, text);
        QCOMPARE(localReviewIntervalText(seconds(secs)), text);
        // The written text has to parse to the same number of seconds, so no rounding may happen
        // on the way.
        QCOMPARE(counts(parseLocalReviewIntervals(text)), QList<qint64>{secs});
    }

    void builtInPlanReadsBack()
    {
        const LocalReviewPlan& builtIn = LocalReviewPlan::legacyDefault();
        QVERIFY(builtIn.isBuiltIn());
        QCOMPARE(builtIn.name(), QStringLiteral("旧版标准复习计划"));
        QStringList texts;
        for (seconds s : builtIn.intervals())
            texts << localReviewIntervalText(s);
        const QString joined = texts.join(QStringLiteral(", "));
        QCOMPARE(joined, QStringLiteral("5m, 30m, 12h, 1d, 2d, 4d, 7d, 15d, 30d, 90d, 180d, 360d"));
        // The built-in plan has to keep the rules set for typed intervals, since its own text goes
        // through the same parser here.
        QCOMPARE(parseLocalReviewIntervals(joined), builtIn.intervals());
    }

    void validatesPlan_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint64>>("intervals");
        QTest::addColumn<QString>("message");
        const QList<qint64> ok{300, 600};
        // The length is counted after trimming: 83 characters come in, two blanks in front and one
        // behind, and the 80 that remain are accepted.
        QTest::newRow("80 characters after trimming") << "a" << u"  "_s + QString(80, u'名') + u" "_s << ok << QString();
        QTest::newRow("81 characters") << "a" << QString(81, u'x') << ok << kName;
        // U+3000, the ideographic space, is trimmed like an ordinary blank, which leaves an empty
        // name.
        QTest::newRow("spaces only") << "a" << " \u3000 " << ok << kName;
        // An empty id has no message of its own and is reported with the one for the name.
        QTest::newRow("empty id") << "" << "n" << ok << kName;
        QTest::newRow("no interval") << "a" << "n" << QList<qint64>{} << kCount;
        QTest::newRow("under a minute") << "a" << "n" << QList<qint64>{59} << kRange;
        // The first interval is valid, so the range check has to go on past it to find the second,
        // one second over 3650 days.
        QTest::newRow("over 3650 days") << "a" << "n" << QList<qint64>{60, 315360001} << kRange;
        QTest::newRow("equal") << "a" << "n" << QList<qint64>{300, 300} << kOrder;
        QTest::newRow("falling") << "a" << "n" << QList<qint64>{600, 300} << kOrder;
        // Range and order are checked piece by piece: the falling pair comes before the bad range.
        QTest::newRow("order before later range") << "a" << "n" << QList<qint64>{600, 300, 10} << kOrder;
        QTest::newRow("name before count") << "a" << "" << QList<qint64>{} << kName;
        // Sixty-five equal values of 10 break the count, the range and the order at once; the
        // count is checked before any single piece.
        QTest::newRow("count before range") << "a" << "n" << QList<qint64>(65, 10) << kCount;
    }
    void validatesPlan()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QList<qint64>, intervals);
        QFETCH(QString, message);
        // An empty message marks a row that must be accepted. The constructor is then called
        // outside formatError, so a refusal fails the test by its exception.
        if (message.isEmpty()) {
            const LocalReviewPlan p(id, name, intervalsOf(intervals));
            QCOMPARE(p.name(), text::trim(name));
        } else {
            QCOMPARE(formatError([&] { LocalReviewPlan(id, name, intervalsOf(intervals)); }), message);
        }
    }

    void validatesConfiguration_data()
    {
        QTest::addColumn<QString>("activeId");
        QTest::addColumn<QList<LocalReviewPlan>>("plans");
        QTest::addColumn<bool>("valid");
        // The limit of 100 covers stored plans only, as the built-in plan is not in the list. The
        // active one is the last, local-99.
        QTest::newRow("100 plans") << "local-99" << manyPlans(100) << true;
        // The built-in plan is active here, so the number of plans is the only thing to refuse.
        QTest::newRow("101 plans") << "legacy-default" << manyPlans(101) << false;
        QTest::newRow("same id twice") << "legacy-default" << QList<LocalReviewPlan>{plan(u"a"_s), plan(u"a"_s, u"b"_s)} << false;
        // The built-in id is reserved: a stored plan that used it would make activeId ambiguous.
        QTest::newRow("built-in id") << "legacy-default" << QList<LocalReviewPlan>{plan(u"legacy-default"_s)} << false;
        // activeId has to name a plan in the list or the built-in one; the next row shows the
        // second case.
        QTest::newRow("active names no plan") << "b" << QList<LocalReviewPlan>{plan(u"a"_s)} << false;
        QTest::newRow("built-in active") << "legacy-default" << QList<LocalReviewPlan>{plan(u"a"_s)} << true;
    }
    void validatesConfiguration()
    {
        QFETCH(QString, activeId);
        QFETCH(QList<LocalReviewPlan>, plans);
        QFETCH(bool, valid);
        QCOMPARE(formatError([&] { LocalReviewConfiguration(activeId, plans); }),
                 valid ? QStringLiteral("<no error>") : kConfig);
    }

    void writesFixedKeyOrder()
    {
        const LocalReviewPlan own(QStringLiteral("local-1"), QStringLiteral(" 我的 "), {seconds(300), seconds(1800)});
        // The source ids are optional. Set, they follow the intervals in the JSON; unset, as in
        // the plan above, their keys are left out instead of being written as null.
        const LocalReviewPlan copied(QStringLiteral("local-2"), QStringLiteral("账号"), {seconds(300)}, 42, 7);
        const LocalReviewConfiguration configuration(QStringLiteral("local-2"), {own, copied});
        QCOMPARE(configuration.toJson(),
                 QByteArray(R"({"version":1,"activeId":"local-2","plans":[)"
                            R"({"id":"local-1","name":"我的","intervalSeconds":[300,1800]},)"
                            R"({"id":"local-2","name":"账号","intervalSeconds":[300],"sourceAccountId":42,"sourcePlanId":7}]})"));
        // Reading back gives an equal configuration, which includes the trimmed name and the
        // absent source ids.
        QCOMPARE(readConfiguration(QString::fromUtf8(configuration.toJson())), configuration);
        // The built-in plan is referred to by activeId but never listed under plans, so the
        // default configuration has an empty list.
        QCOMPARE(LocalReviewConfiguration::defaults().toJson(),
                 QByteArray(R"({"version":1,"activeId":"legacy-default","plans":[]})"));
    }

    void readsSourceIds()
    {
        // A null source id reads the same as a missing key, and one of the two ids may be set
        // without the other.
        const auto c = readConfiguration(planJson(u"300"_s, uR"(,"sourceAccountId":null,"sourcePlanId":9)"_s));
        QCOMPARE(c.plans().first().sourceAccountId(), std::nullopt);
        QCOMPARE(c.plans().first().sourcePlanId(), std::optional<qint64>(9));
    }

    void rejectsFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("version 2") << R"({"version":2,"activeId":"legacy-default","plans":[]})" << kConfig;
        // The number has to be written as an integer: 1.0 is refused although its value equals 1,
        // as is 300.0 for an interval below.
        QTest::newRow("version 1.0") << R"({"version":1.0,"activeId":"legacy-default","plans":[]})" << kConfig;
        QTest::newRow("no version") << R"({"activeId":"legacy-default","plans":[]})" << kConfig;
        QTest::newRow("plans not a list") << R"({"version":1,"activeId":"legacy-default","plans":{}})" << kConfig;
        QTest::newRow("activeId not text") << R"({"version":1,"activeId":1,"plans":[]})" << kConfig;
        QTest::newRow("not an object") << "[1]" << kConfig;
        // From here on the fault lies inside one plan. A wrong type or an out-of-range interval
        // gives the plan format message, whereas faults of the outer object above give the
        // configuration message.
        QTest::newRow("plan not an object") << R"({"version":1,"activeId":"legacy-default","plans":[1]})" << kPlanFormat;
        // The reader refuses 59 itself with the format message. Built directly from the same
        // value, a plan reports the range message instead, as validatesPlan_data expects.
        QTest::newRow("interval 59") << planJson(u"59"_s) << kPlanFormat;
        QTest::newRow("interval as text") << planJson(uR"("300")"_s) << kPlanFormat;
        QTest::newRow("interval 300.0") << planJson(u"300.0"_s) << kPlanFormat;
        // This is 2^64 - 1. Forced into a signed 64-bit value it would become -1, so the reader
        // has to notice that it does not fit.
        QTest::newRow("interval too large for 64 bits") << planJson(u"18446744073709551615"_s) << kPlanFormat;
        QTest::newRow("source id as text") << planJson(u"300"_s, uR"(,"sourcePlanId":"7")"_s) << kPlanFormat;
        QTest::newRow("source id 7.5") << planJson(u"300"_s, uR"(,"sourceAccountId":7.5)"_s) << kPlanFormat;
        // Order and name are left to the plan's own checks, whose messages come through unchanged.
        QTest::newRow("unordered intervals") << planJson(u"600,300"_s) << kOrder;
        QTest::newRow("81-character name")
            << QStringLiteral(R"({"version":1,"activeId":"legacy-default","plans":[{"id":"p","name":"%1","intervalSeconds":[300]}]})")
                   .arg(QString(81, u'x'))
            << kName;
        // If the text made by planJson changes so that the replaced part is not found, the JSON
        // stays valid and the row fails with "<no error>".
        QTest::newRow("built-in id stored") << QString(planJson(u"300"_s)).replace(uR"("id":"p")"_s, uR"("id":"legacy-default")"_s) << kConfig;
        QTest::newRow("active names no plan") << QString(planJson(u"300"_s)).replace(uR"("activeId":"legacy-default")"_s, uR"("activeId":"q")"_s)
                                              << kConfig;
    }
    void rejectsFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(formatError([&] { readConfiguration(text); }), message);
    }
};

QTEST_GUILESS_MAIN(TestLocalReviewPlan)
#include "tst_local_review_plan.moc"
