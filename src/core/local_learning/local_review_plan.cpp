/*
 * Holds review plans, which are named lists of growing intervals, and the configuration that says
 * which plan is active. Plans and configurations check themselves on construction, so one read
 * from JSON passes the same rules as one built in code, and a broken one throws FormatError
 * instead of existing half valid. Typed interval text is split and converted piece by piece, then
 * checked by building a temporary plan. The configuration stores only the user's plans; the
 * built-in one is known by its id and kept out of the list.
 */
#include "core/local_learning/local_review_plan.h"

#include "core/base/errors.h"
#include "core/base/text_util.h"

#include <QRegularExpression>
#include <QSet>

using std::chrono::seconds;

namespace {

const QString kNameMessage = QStringLiteral("计划名称需为 1–80 个字符");
const QString kCountMessage = QStringLiteral("复习间隔需有 1–64 项");
const QString kRangeMessage = QStringLiteral("每项间隔需为 1 分钟到 3650 天之间的整秒");
const QString kOrderMessage = QStringLiteral("复习间隔必须从小到大排列，不能重复");
const QString kConfigurationMessage = QStringLiteral("本机复习计划配置无效");
const QString kPlanFormatMessage = QStringLiteral("复习计划格式无效");
const QString kPieceMessage = QStringLiteral("每项请填写数字和单位，如 5m、12h、1d，用逗号分隔");
const QString kTooLargeMessage = QStringLiteral("间隔数值过大");

bool inRange(seconds s)
{
    return s >= LocalReviewPlan::minInterval && s <= LocalReviewPlan::maxInterval;
}

// Absent and null both mean "no source"; anything but an integer is a broken file.
std::optional<qint64> optionalSourceId(const json::Value& object, std::string_view key)
{
    const json::Value* v = json::member(object, key);
    if (!v || v->IsNull())
        return std::nullopt;
    if (auto id = json::integer(v))
        return id;
    throw FormatError(kPlanFormatMessage);
}

// Seconds per unit, matched without regard to letter case; 0 for an unknown unit.
qint64 unitFactor(const QString& unit)
{
    // Lowercasing makes "5M" mean five minutes, the same as "5m".
    const QString u = unit.toLower();
    if (u == u"s" || u == u"秒")
        return 1;
    if (u == u"m" || u == u"分钟" || u == u"分")
        return 60;
    if (u == u"h" || u == u"小时" || u == u"时")
        return 3600;
    if (u == u"d" || u == u"天")
        return 86400;
    return 0;
}

// Reads ASCII digits, optional blanks and a unit: "12 h" gives 12 * 3600 = 43200 seconds. What
// follows the digits must be exactly one unit, so "1.5h" fails on ".5h" and "1d 5m" on "d 5m".
seconds parsePiece(const QString& rawPiece)
{
    const QString piece = text::trim(rawPiece);
    qsizetype pos = 0;
    while (pos < piece.size() && piece[pos] >= u'0' && piece[pos] <= u'9')
        ++pos;
    const qsizetype digitsEnd = pos;
    while (pos < piece.size() && text::isTrimmable(piece[pos]))
        ++pos;
    const qint64 factor = unitFactor(piece.mid(pos));
    if (digitsEnd == 0 || factor == 0)
        throw FormatError(kPieceMessage);
    // Stop as soon as the number passes the largest count any unit allows, so twenty digits
    // never overflow and the product below stays far inside 64 bits.
    qint64 number = 0;
    for (qsizetype i = 0; i < digitsEnd; ++i) {
        number = number * 10 + (piece[i].unicode() - u'0');
        if (number > LocalReviewPlan::maxInterval.count())
            throw FormatError(kTooLargeMessage);
    }
    // The number alone can pass the check above and still be too long once the unit is applied, so
    // the range is tested on the product.
    const seconds interval{number * factor};
    if (!inRange(interval))
        throw FormatError(kRangeMessage);
    return interval;
}

} // namespace

LocalReviewPlan::LocalReviewPlan(QString id, QString name, LocalReviewIntervals intervals,
                                 std::optional<qint64> sourceAccountId, std::optional<qint64> sourcePlanId)
    : m_id(std::move(id))
    , m_name(text::trim(name))
    , m_intervals(std::move(intervals))
    , m_sourceAccountId(sourceAccountId)
    , m_sourcePlanId(sourcePlanId)
{
    // Runs on the stored members, so the name is measured after trimming and outer blanks do not
    // count toward its length.
    validate();
}

void LocalReviewPlan::validate() const
{
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // takes two of the allowed length.
    if (m_id.isEmpty() || m_name.isEmpty() || m_name.size() > maxNameLength)
        throw FormatError(kNameMessage);
    if (m_intervals.isEmpty() || m_intervals.size() > maxIntervals)
        throw FormatError(kCountMessage);
    seconds previous{0};
    for (const seconds interval : m_intervals) {
        if (!inRange(interval))
            throw FormatError(kRangeMessage);
        // Intervals must strictly grow: 300, 1800 passes, while 300, 300 and 1800, 300 both fail.
        if (interval <= previous)
            throw FormatError(kOrderMessage);
        previous = interval;
    }
}

const LocalReviewPlan& LocalReviewPlan::legacyDefault()
{
    // Built on the first call and shared by reference afterwards. The steps run from 5 minutes
    // (300) through 12 hours (43200) and 1 day (86400) to 360 days (31104000).
    static const LocalReviewPlan plan(builtInId, QStringLiteral("旧版标准复习计划"),
                                      {seconds(300), seconds(1800), seconds(43200), seconds(86400),
                                       seconds(172800), seconds(345600), seconds(604800), seconds(1296000),
                                       seconds(2592000), seconds(7776000), seconds(15552000), seconds(31104000)});
    return plan;
}

LocalReviewPlan LocalReviewPlan::fromJson(const json::Value& value)
{
    if (!value.IsObject())
        throw FormatError(kPlanFormatMessage);
    const auto id = json::string(json::member(value, "id"));
    const auto name = json::string(json::member(value, "name"));
    const json::Value* list = json::member(value, "intervalSeconds");
    if (!id || !name || !list || !list->IsArray())
        throw FormatError(kPlanFormatMessage);
    LocalReviewIntervals intervals;
    intervals.reserve(list->Size());
    for (const json::Value& element : list->GetArray()) {
        const auto s = json::integer(&element);
        // An out-of-range number in a file is reported as a format error here, before the
        // constructor could give the range message meant for typed input. Count, order and name
        // are still left to the constructor.
        if (!s || !inRange(seconds(*s)))
            throw FormatError(kPlanFormatMessage);
        intervals.append(seconds(*s));
    }
    const auto accountId = optionalSourceId(value, "sourceAccountId");
    const auto planId = optionalSourceId(value, "sourcePlanId");
    return LocalReviewPlan(*id, *name, std::move(intervals), accountId, planId);
}

// Writes into the caller's writer, so a plan can stand alone through toJson or as one element of a
// configuration's plan list.
void LocalReviewPlan::writeJson(json::Writer& w) const
{
    w.beginObject();
    w.field("id", m_id);
    w.field("name", m_name);
    w.key("intervalSeconds").beginArray();
    for (const seconds interval : m_intervals)
        w.value(qint64(interval.count()));
    w.endArray();
    // Source ids are left out when absent, and fromJson reads a missing key back as no source.
    if (m_sourceAccountId)
        w.field("sourceAccountId", *m_sourceAccountId);
    if (m_sourcePlanId)
        w.field("sourcePlanId", *m_sourcePlanId);
    w.endObject();
}

QByteArray LocalReviewPlan::toJson() const
{
    json::Writer w;
    writeJson(w);
    return w.bytes();
}

LocalReviewConfiguration::LocalReviewConfiguration(QString activeId, QList<LocalReviewPlan> plans)
    : m_activeId(std::move(activeId))
    , m_plans(std::move(plans))
{
    if (m_plans.size() > maxPlans)
        throw FormatError(kConfigurationMessage);
    QSet<QString> ids;
    for (const LocalReviewPlan& plan : m_plans) {
        // A stored plan with the built-in id would make the active id ambiguous, and so would two
        // plans sharing an id.
        if (plan.isBuiltIn() || ids.contains(plan.id()))
            throw FormatError(kConfigurationMessage);
        ids.insert(plan.id());
    }
    // Checked last, once `ids` holds every plan: the active id must be the built-in one or name a
    // plan in the list. An empty list is therefore valid only with the built-in plan active.
    if (m_activeId != LocalReviewPlan::builtInId && !ids.contains(m_activeId))
        throw FormatError(kConfigurationMessage);
}

const LocalReviewConfiguration& LocalReviewConfiguration::defaults()
{
    static const LocalReviewConfiguration configuration(LocalReviewPlan::builtInId, {});
    return configuration;
}

LocalReviewConfiguration LocalReviewConfiguration::fromJson(const json::Value& value)
{
    const auto version = json::integer(json::member(value, "version"));
    const json::Value* plans = json::member(value, "plans");
    const auto activeId = json::string(json::member(value, "activeId"));
    // A missing version also fails here, since an empty optional is not equal to 1.
    if (version != 1 || !plans || !plans->IsArray() || !activeId)
        throw FormatError(kConfigurationMessage);
    QList<LocalReviewPlan> list;
    list.reserve(plans->Size());
    // One invalid plan throws and rejects the whole configuration; it is not skipped.
    for (const json::Value& element : plans->GetArray())
        list.append(LocalReviewPlan::fromJson(element));
    return LocalReviewConfiguration(*activeId, std::move(list));
}

QByteArray LocalReviewConfiguration::toJson() const
{
    json::Writer w;
    w.beginObject();
    w.field("version", 1);
    w.field("activeId", m_activeId);
    w.key("plans").beginArray();
    for (const LocalReviewPlan& plan : m_plans)
        plan.writeJson(w);
    w.endArray();
    w.endObject();
    return w.bytes();
}

LocalReviewIntervals parseLocalReviewIntervals(const QString& input)
{
    // A run of separators counts as one, so "5m,,12h" gives two pieces. A comma at the end still
    // leaves an empty last piece, which parsePiece refuses, and so does empty input.
    static const QRegularExpression separators(QStringLiteral("[,，;；\\n]+"));
    LocalReviewIntervals intervals;
    for (const QString& piece : text::trim(input).split(separators))
        intervals.append(parsePiece(piece));
    // Count and order are the plan's own rules; a throw-away plan checks them.
    LocalReviewPlan(QStringLiteral("validation"), QStringLiteral("validation"), intervals);
    return intervals;
}

QString localReviewIntervalText(seconds interval)
{
    // Picks the largest unit that divides the interval without a remainder, so nothing is rounded:
    // 172800 reads "2d", 5400 reads "90m" because it is not a whole number of hours, and 90 reads
    // "90s". parseLocalReviewIntervals turns such text back into the same interval.
    const qint64 s = interval.count();
    if (s % 86400 == 0)
        return QString::number(s / 86400) + u'd';
    if (s % 3600 == 0)
        return QString::number(s / 3600) + u'h';
    if (s % 60 == 0)
        return QString::number(s / 60) + u'm';
    return QString::number(s) + u's';
}
