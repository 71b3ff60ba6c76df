/*
 * Turns learning data into what the views draw: time texts, cue colours, icons, and the entries of
 * the delay and speed lists. These are free functions that work from their arguments and the
 * current theme. Only the icon cache lasts between calls; the speed list's memory belongs to the
 * caller, who passes it in.
 */
#include "gui/local_learning/learning_display.h"

#include "core/local_learning/local_learning_rules.h"
#include "gui/ui/icons.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace {

template <typename Collection>
bool sameEntries(const Collection& a, const Collection& b)
{
    // The size check comes first because this form of std::equal does not look for the end of b.
    // Equal entries in another order count as different.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

QString localLearningTime(qint64 ms)
{
    // Part seconds are cut off, not rounded. 3725000 gives 3725 seconds and 62 minutes, hence
    // "1:02:05".
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    const qint64 m = s / 60;
    const QString ss = QStringLiteral("%1").arg(s - 60 * m, 2, 10, QLatin1Char('0'));
    if (m < 60)
        return QStringLiteral("%1:%2").arg(m).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0')).arg(ss);
}

QString localCueTime(qint64 ms)
{
    // Works because localLearningTime cuts the milliseconds off; rounding there would make 1999
    // read "0:02.999".
    return localLearningTime(ms) + QLatin1Char('.') + QStringLiteral("%1").arg(std::max<qint64>(0, ms) % 1000, 3, 10, QLatin1Char('0'));
}

QColor localSentenceColor(const LocalMediaItem& item, int index, qint64 nowMs)
{
    const AppTheme::CueStates& cue = KorrinTheme::current().cue;
    // The order decides when a cue is in several lists: ignored wins over wrong, and wrong over
    // mastered. Only a mastered cue is checked for being due.
    if (item.ignored().contains(index))
        return cue.ignored;
    if (item.wrong().contains(index))
        return cue.wrong;
    if (!item.mastered().contains(index))
        return cue.fresh;
    return localSentencePending(item, index, nowMs) ? cue.due : cue.mastered;
}

QIcon localDarkIcon(const QString& glyph, const QColor& color, int size)
{
    // Drawn once per look: the bar asks again on every render.
    static QHash<QString, QIcon> drawn;
    // The colour goes in with its alpha, so shades that differ only in opacity get separate icons.
    const QString key = glyph + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(size);
    if (const auto it = drawn.constFind(key); it != drawn.cend())
        return *it;
    const QIcon on = icons::icon(glyph, color, size);
    const QIcon off = icons::icon(glyph, KorrinTheme::current().dark.iconDisabled, size);
    QIcon result;
    // Two sizes for normal and high-density screens: a size of 24 gives pixmaps of 24 and 48.
    for (const qreal scale : {1.0, 2.0}) {
        const QSize px = QSize(size, size) * scale;
        result.addPixmap(on.pixmap(px, QIcon::Normal), QIcon::Normal);
        result.addPixmap(on.pixmap(px, QIcon::Normal), QIcon::Active);
        // The disabled pixmap of `off` would fade it once more.
        result.addPixmap(off.pixmap(px, QIcon::Normal), QIcon::Disabled);
    }
    drawn.insert(key, result);
    return result;
}

bool localSameForDisplay(const LocalMediaItem& a, const LocalMediaItem& b)
{
    const bool sameCues = a.subtitles().sharesDataWith(b.subtitles()) || a.subtitles() == b.subtitles();
    return sameCues && a.subtitleOffsetMs() == b.subtitleOffsetMs() && a.repeatDelaySeconds() == b.repeatDelaySeconds()
        && a.autoSkipGaps() == b.autoSkipGaps() && sameEntries(a.mastered(), b.mastered())
        && sameEntries(a.ignored(), b.ignored()) && sameEntries(a.wrong(), b.wrong())
        && sameEntries(a.reviewAt(), b.reviewAt()) && sameEntries(a.history(), b.history())
        && sameEntries(a.notes(), b.notes()) && sameEntries(a.studyMsByDay(), b.studyMsByDay());
}

QList<int> localRepeatDelayChoices(int current)
{
    QList<int> delays{0, 1, 2, 3, 5, 10};
    if (!delays.contains(current))
        delays << current;
    std::sort(delays.begin(), delays.end());
    return delays;
}

QList<double> localSpeedChoices(double current)
{
    QList<double> speeds{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    // An exact comparison is enough, as the listed speeds have exact binary values.
    if (!speeds.contains(current))
        speeds << current;
    std::sort(speeds.begin(), speeds.end());
    return speeds;
}

QString localSpeedText(double speed)
{
    QString value = QString::number(speed, 'g', QLocale::FloatingPointShortest);
    // A whole speed such as 2 comes out as "2" and gets ".0"; a value in exponent form is left
    // alone.
    if (!value.contains(QLatin1Char('.')) && !value.contains(QLatin1Char('e')))
        value += QStringLiteral(".0");
    return value + QStringLiteral("x");
}

QString localSpeedLabel(double speed)
{
    return QStringLiteral("播放速度 ") + localSpeedText(speed);
}

void localShowSpeeds(QComboBox* list, QList<double>& shown, double speed, QString (*label)(double))
{
    const QList<double> speeds = localSpeedChoices(speed);
    // Refilled only when the choices differ, so a plain change of selection leaves the entries in
    // place. Refilling and selecting can both emit currentIndexChanged; a listener meant for the
    // user's choice alone needs activated.
    if (speeds != shown) {
        shown = speeds;
        list->clear();
        for (double s : speeds)
            list->addItem(label(s));
    }
    list->setCurrentIndex(int(shown.indexOf(speed)));
}
