/*
 * Paints the media and album cards of the list views and tells which part of a card a point falls
 * on. Each kind of card has a geometry struct that derives its areas from the row rectangle, and
 * painting and hit testing both go by these areas, so that a control reacts where it is drawn. The
 * delegates read a row's figures from its model, copy the card's background from a pixmap cache
 * and draw the content over it. Sizing and painting must agree on width, font and cue state, or
 * the content no longer fits its row.
 */
#include "gui/local_media/library_classic_delegates.h"

#include "core/local_media/local_media_importer.h"
#include "gui/ui/icons.h"
#include "gui/local_media/library_models.h"
#include "gui/ui/theme.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

namespace {

constexpr int kMarginX = 16;   // between the list's edge and the card
constexpr int kMarginY = 6;
constexpr int kPad = 16;       // inside the card

// The rows paint in the classic library's colours of the theme in force.
const AppTheme::Library& colors()
{
    // Looked up at each call and not stored, so a change of theme shows at the next paint.
    return KorrinTheme::current().library;
}

// Replaces the alpha of the copy passed in; it does not multiply with an alpha the colour already
// has.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QFont sized(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f(base);
    // The fixed areas of the cards are in pixels, so the text is sized in pixels too, which
    // overrides the size of the base font and leaves its family.
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

void drawGlyph(QPainter* p, const QRect& rect, const QString& name, const QColor& color, int px)
{
    // The icon's name is itself the text drawn, in the font that icons::font() gives. The painter
    // keeps this font and pen afterwards, so callers set their own again before they draw text.
    p->setFont(icons::font(px));
    p->setPen(color);
    p->drawText(rect, Qt::AlignCenter, name);
}

// The ring of the card that has the keyboard focus.
void drawFocus(QPainter* p, const QRect& card, const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    p->setPen(QPen(withAlpha(colors().accent, 0.55), 2));
    // Without this the ring would be filled with whatever brush was last in use and cover the
    // card. The radius is the card's 16 plus the 2 px the ring stands outside it.
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(card).adjusted(-2, -2, 2, 2), 18, 18);
}

// The shared card look: white, radius 16, a soft shadow 2 down.
void paintCard(QPainter* p, const QRect& card, bool hovered)
{
    p->setPen(Qt::NoPen);
    // Three faint layers, the widest first, stand in for a blur. They overlap towards the card, so
    // the shade grows from 1.8% at the outer rim to about 5% beside the edge (1 - 0.982 cubed).
    for (int i = 3; i >= 1; --i) {
        p->setBrush(withAlpha(colors().shade, 0.018));
        p->drawRoundedRect(QRectF(card).adjusted(-i, -i + 2, i, i + 2), 16 + i, 16 + i);
    }
    p->setBrush(colors().surface);
    p->setPen(hovered ? QPen(withAlpha(colors().accent, 0.35), 1) : Qt::NoPen);
    // The half-pixel inset puts the centre of the 1 px hover line in the middle of a pixel, so
    // that it stays sharp and inside the card.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// The card drawn once per size and look, then copied: four antialiased rounded rectangles
// per card were most of the time a list of cards took to paint, on every key of a search.
void drawCard(QPainter* p, const QRect& card, bool hovered)
{
    const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // The widest shadow layer reaches 3 px to the sides, 1 above and 5 below, so this leaves one
    // spare pixel all round. A larger shadow in paintCard() needs a larger area here, or it is cut
    // off.
    const QRect area = card.adjusted(-4, -2, 4, 6); // with the shadow
    // Everything paintCard() depends on must be in the key, or a stale picture is reused: size,
    // hover, pixel ratio and the three colours. The position is left out on purpose, so that cards
    // of equal size share one pixmap.
    const QString key = QStringLiteral("veldmark-library-card:%1x%2:%3:%4:%5:%6:%7")
                            .arg(card.width())
                            .arg(card.height())
                            .arg(hovered)
                            .arg(ratio)
                            .arg(colors().shade.rgba())
                            .arg(colors().surface.rgba())
                            .arg(colors().accent.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        // The pixmap is sized in device pixels and then drawn on in logical ones. A 300 x 198 card
        // has an area of 308 x 206, which at a ratio of 1.5 makes 462 x 309 pixels.
        pixmap = QPixmap((QSizeF(area.size()) * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, which would show in the corners and around the
        // shadow.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the card from its place in the list to the pixmap's own origin, so the card's
        // corner lands at (4, 2) wherever the row is.
        painter.translate(-area.topLeft());
        paintCard(&painter, card, hovered);
        // Painting has to be finished before the pixmap is shared with the cache. If the cache
        // does not take it, the local copy is still drawn below.
        painter.end();
        QPixmapCache::insert(key, pixmap);
    }
    p->drawPixmap(area.topLeft(), pixmap);
}

void drawBar(QPainter* p, const QRect& rect, double ratio, const QColor& fill, const QColor& track)
{
    p->setPen(Qt::NoPen);
    p->setBrush(track);
    const qreal r = rect.height() / 2.0;
    p->drawRoundedRect(rect, r, r);
    if (ratio > 0) {
        QRectF done(rect);
        // The filled part is never narrower than the bar is high, or its round ends would
        // collapse: 1% of a 200 x 6 bar would be 2 px and becomes 6. A ratio of 0 draws the track
        // alone, and one above 1 stops at the full width.
        done.setWidth(std::max(qreal(rect.height()), rect.width() * std::clamp(ratio, 0.0, 1.0)));
        p->setBrush(fill);
        p->drawRoundedRect(done, r, r);
    }
}

// A statistic: an icon in the colour, then "value label" in the colour at 12 px. Returns the
// width used.
int drawStat(QPainter* p, const QFont& base, QPoint at, int height, const QString& icon, const QString& label,
             int value, const QColor& color)
{
    drawGlyph(p, QRect(at.x(), at.y(), 16, height), icon, color, 15);
    const QFont f = sized(base, 12);
    p->setFont(f);
    p->setPen(color);
    const QString text = QString::number(value) + QLatin1Char(' ') + label;
    const int w = QFontMetrics(f).horizontalAdvance(text);
    p->drawText(QRect(at.x() + 19, at.y(), w + 2, height), Qt::AlignVCenter | Qt::AlignLeft, text);
    // 16 px of icon and a 3 px gap come before the text. The 2 px of slack in the text's rectangle
    // are not counted, and the space to the next statistic is the caller's to add.
    return 19 + w;
}

struct Pill {
    QString icon, label;
    int value;
    QColor color;
};

// Used for measuring as well as for painting, so both see the same pills in the same order. Zero
// counts keep their pill.
QList<Pill> pillsOf(const LocalAlbumSummary& a)
{
    return {{QStringLiteral("video_library"), QStringLiteral("媒体"), a.media, colors().accent},
            {QStringLiteral("text_fields"), QStringLiteral("句子"), a.cues, colors().green},
            {QStringLiteral("book"), QStringLiteral("单词"), a.words, colors().purple},
            {QStringLiteral("check_circle"), QStringLiteral("已学习"), a.mastered, colors().green},
            {QStringLiteral("refresh"), QStringLiteral("待复习"), a.due, colors().amber}};
}

constexpr int kPillHeight = 30;
constexpr int kPillGap = 8;

int pillWidth(const QFont& base, const Pill& pill)
{
    const QFontMetrics bold(sized(base, 13, QFont::Bold));
    const QFontMetrics plain(sized(base, 12));
    // From left to right: padding, icon, gap, number, gap, label, padding. drawPill() steps
    // through the same distances, so a change to one must be made in the other. A number 20 px
    // wide and a label of 24 give 91.
    return 10 + 16 + 5 + bold.horizontalAdvance(QString::number(pill.value)) + 4
           + plain.horizontalAdvance(pill.label) + 12;
}

// Pill rectangles from (0, 0), wrapping at `width`.
QList<QRect> layoutPills(const QFont& base, const QList<Pill>& pills, int width)
{
    QList<QRect> rects;
    int x = 0, y = 0;
    for (const Pill& pill : pills) {
        const int w = pillWidth(base, pill);
        // A pill wider than the whole line stays at x = 0 instead of leaving an empty line above
        // it. With a width of 300 and pills of 100, two fit at 0 and 108; the third would end at
        // 316 and goes to (0, 38).
        if (x > 0 && x + w > width) {
            x = 0;
            y += kPillHeight + kPillGap;
        }
        rects << QRect(x, y, w, kPillHeight);
        x += w + kPillGap;
    }
    return rects;
}

void drawPill(QPainter* p, const QFont& base, const QRect& rect, const Pill& pill)
{
    p->setPen(QPen(withAlpha(pill.color, 0.2), 1));
    p->setBrush(withAlpha(pill.color, 0.08));
    p->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), rect.height() / 2.0, rect.height() / 2.0);
    int x = rect.left() + 10;
    drawGlyph(p, QRect(x, rect.top(), 16, rect.height()), pill.icon, pill.color, 15);
    // The 16 px icon and the 5 px gap that pillWidth() counts.
    x += 21;
    const QFont bold = sized(base, 13, QFont::Bold);
    const QString value = QString::number(pill.value);
    p->setFont(bold);
    p->setPen(pill.color);
    const int vw = QFontMetrics(bold).horizontalAdvance(value);
    p->drawText(QRect(x, rect.top(), vw + 2, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, value);
    x += vw + 4;
    p->setFont(sized(base, 12));
    p->setPen(colors().grey);
    p->drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, pill.label);
}

// The badge: the upper-cased extension of the file name, or the whole name without a dot.
QString badgeOf(const QString& path)
{
    const QString name = localFileName(path);
    // Only the last dot counts: "a.tar.gz" gives "GZ", and a name that ends in a dot gives an
    // empty badge.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.mid(dot + 1)).toUpper();
}

} // namespace

// ---- media card ----------------------------------------------------------------------------

LocalMediaCardGeometry LocalMediaCardGeometry::of(const QRect& row, bool selecting, bool hasCues)
{
    // Rectangles that do not apply, the checkbox outside selection and the progress areas without
    // cues, stay null. The areas hang from the row's top and sides, never from its bottom, so
    // height() has to match the sum of the steps below.
    LocalMediaCardGeometry g;
    g.card = row.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    const QRect inner = g.card.adjusted(kPad, kPad, -kPad, -kPad);
    const int top = inner.top();
    int x = inner.left();
    if (selecting) {
        g.checkbox = QRect(x, top + 16, 24, 24);
        x += 36;
    }
    g.tile = QRect(x, top + 6, 44, 44);
    x += 56;
    // QRect::right() is the last pixel inside, so a 32 px button that ends there starts at right()
    // - 31.
    g.menu = QRect(inner.right() - 31, top + 12, 32, 32);
    g.play = QRect(g.menu.left() - 8 - 40, top + 8, 40, 40);
    // The title takes what is left between tile and play button. In a row 600 px wide starting at
    // 0, the tile is at 32, the title at 88 and play at 488, which leaves 388 px, or 352 with the
    // checkbox.
    g.title = QRect(x, top, g.play.left() - 12 - x, 40);
    g.badge = QRect(x, top + 42, g.title.width(), 20);
    int y = top + 62 + 12;
    g.stats = QRect(inner.left(), y, inner.width(), 20);
    y += 20 + 12;
    if (hasCues) {
        g.progressLabel = QRect(inner.left(), y, inner.width(), 18);
        g.progressBar = QRect(inner.left(), y + 24, inner.width(), 6);
        y += 30 + 12;
    }
    g.position = QRect(inner.left(), y, inner.width(), 18);
    return g;
}

int LocalMediaCardGeometry::height(bool hasCues)
{
    // The same vertical steps as in of(), summed by hand: 168 px without cues and 210 with them.
    // Change both together, or cards overlap or leave gaps.
    return 2 * kMarginY + 2 * kPad + 62 + 12 + 20 + 12 + (hasCues ? 30 + 12 : 0) + 18;
}

LocalCardPart LocalMediaCardGeometry::partAt(const QPoint& pos, bool selecting) const
{
    if (!card.contains(pos))
        return LocalCardPart::none;
    // The target is 6 px larger on each side than the 24 px box. The tile starts 12 px after the
    // box, so the two do not meet.
    if (selecting && checkbox.adjusted(-6, -6, 6, 6).contains(pos))
        return LocalCardPart::checkbox;
    // Play is reported even in selection mode, where it is painted grey; what such a click does is
    // for the caller to decide.
    if (play.contains(pos))
        return LocalCardPart::play;
    if (menu.contains(pos))
        return LocalCardPart::menu;
    return LocalCardPart::card;
}

QSize LocalMediaCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const LocalLibraryMediaModel*>(index.model());
    // The same test as in paint(), so height and drawing agree. When an item gets its first cue or
    // loses its last, its height changes by 42 px and the view has to lay out again.
    const bool hasCues = model && model->figures(index.row()).cueCount > 0;
    return QSize(option.rect.width(), LocalMediaCardGeometry::height(hasCues));
}

void LocalMediaCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const LocalLibraryMediaModel*>(index.model());
    // Without the expected model or its state there is nothing to draw from, so the row stays
    // blank.
    if (!model || !model->state())
        return;
    const auto& state = *model->state();
    const LocalMediaItem& item = model->item(index.row());
    const LocalLibraryItemFigures& figures = model->figures(index.row());
    const bool hasCues = figures.cueCount > 0;
    const auto g = LocalMediaCardGeometry::of(option.rect, state.selecting, hasCues);
    const QFont base = option.font;
    const QColor accent = item.video() ? colors().accent : colors().green;
    const bool selected = state.selected.contains(item.id());

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The hover look is withheld while busy, as the controls are greyed then.
    drawCard(p, g.card, !state.busy && (option.state & QStyle::State_MouseOver));
    drawFocus(p, g.card, option);
    if (selected) {
        p->setPen(QPen(colors().accent, 2));
        p->setBrush(Qt::NoBrush);
        // Inset by 1 px, so the 2 px line runs along the inside of the card's edge, with the
        // radius reduced to match.
        p->drawRoundedRect(QRectF(g.card).adjusted(1, 1, -1, -1), 15, 15);
    }

    if (state.selecting) {
        // One colour serves for outline and fill. Busy comes first, so even a ticked box fades
        // then.
        QColor box = state.busy ? withAlpha(colors().muted, 0.4) : (selected ? colors().accent : colors().muted);
        p->setPen(QPen(box, 2));
        p->setBrush(selected ? box : colors().surface);
        p->drawRoundedRect(QRectF(g.checkbox).adjusted(2, 2, -2, -2), 4, 4);
        if (selected)
            drawGlyph(p, g.checkbox, QStringLiteral("check"), colors().surface, 18);
    }

    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(accent, 0.10));
    p->drawRoundedRect(g.tile, 12, 12);
    drawGlyph(p, g.tile, item.video() ? QStringLiteral("video_file") : QStringLiteral("audio_file"), accent, 24);

    // Title, at most two lines, elided.
    {
        const QFont f = sized(base, 15, QFont::DemiBold);
        const QFontMetrics fm(f);
        p->setFont(f);
        p->setPen(colors().text);
        QString first = item.title();
        QString second;
        if (fm.horizontalAdvance(first) > g.title.width()) {
            // Break where the first line is full, then elide the rest.
            int cut = 1;
            // Finds the longest prefix that fits, breaking between characters and not at words.
            // With characters of 10 px and 200 px of width the cut is 20. Starting at 1 keeps at
            // least one character on the first line however narrow the card is.
            while (cut < first.size() && fm.horizontalAdvance(first.left(cut + 1)) <= g.title.width())
                ++cut;
            second = fm.elidedText(first.mid(cut), Qt::ElideRight, g.title.width());
            first = first.left(cut);
        }
        const int lh = fm.height();
        // A single line is moved down by half its height, to sit in the middle of the space two
        // lines would take.
        const QRect lines(g.title.left(), g.title.top() + (second.isEmpty() ? lh / 2 : 0), g.title.width(), lh);
        p->drawText(lines, Qt::AlignLeft | Qt::AlignVCenter, first);
        if (!second.isEmpty())
            p->drawText(lines.translated(0, lh), Qt::AlignLeft | Qt::AlignVCenter, second);
    }
    // Badge and cue count.
    {
        const QFont f = sized(base, 11, QFont::DemiBold);
        const QString badge = badgeOf(item.path());
        // 12 px of padding are added but only 8 are taken off for eliding, so a badge is shortened
        // only when the row's width has capped it.
        const int bw = QFontMetrics(f).horizontalAdvance(badge) + 12;
        const QRect badgeRect(g.badge.left(), g.badge.top() + 1, std::min(bw, g.badge.width()), 18);
        p->setPen(Qt::NoPen);
        p->setBrush(colors().hover);
        p->drawRoundedRect(badgeRect, 5, 5);
        p->setFont(f);
        p->setPen(colors().muted);
        p->drawText(badgeRect, Qt::AlignCenter, QFontMetrics(f).elidedText(badge, Qt::ElideRight, badgeRect.width() - 8));
        p->setFont(sized(base, 12));
        p->setPen(colors().grey);
        const QString cues = hasCues ? QString::number(figures.cueCount) + QStringLiteral(" 句字幕")
                                     : QStringLiteral("未添加字幕");
        // Starts 8 px after the badge, since right() is still inside it.
        p->drawText(QRect(badgeRect.right() + 9, g.badge.top(), g.badge.right() - badgeRect.right() - 9, 20),
                    Qt::AlignLeft | Qt::AlignVCenter, cues);
    }

    // Play: a white arrow on a blue square; greyed while busy or selecting.
    const bool playEnabled = !state.busy && !state.selecting;
    p->setPen(Qt::NoPen);
    p->setBrush(playEnabled ? colors().accent : colors().disabled);
    p->drawRoundedRect(g.play, 10, 10);
    drawGlyph(p, g.play, QStringLiteral("play_arrow"), colors().surface, 26);
    drawGlyph(p, g.menu, QStringLiteral("more_vert"), state.busy ? withAlpha(colors().muted, 0.4) : colors().muted, 22);

    // Statistics.
    {
        int x = g.stats.left();
        const QPoint at(0, g.stats.top());
        // Each statistic starts where the last one ended, plus 18 px, so its position depends on
        // the digits before it.
        x += drawStat(p, base, QPoint(x, at.y()), 20, QStringLiteral("text_fields"), QStringLiteral("句子"),
                      figures.cueCount, colors().accent) + 18;
        x += drawStat(p, base, QPoint(x, at.y()), 20, QStringLiteral("abc"), QStringLiteral("单词"),
                      figures.wordCount, colors().purple) + 18;
        x += drawStat(p, base, QPoint(x, at.y()), 20, QStringLiteral("check_circle"), QStringLiteral("已完成"),
                      figures.masteredCount, colors().green) + 18;
        // The review count is worked out at each paint from the model's nowMs(), so it can change
        // without any change to the item.
        drawStat(p, base, QPoint(x, at.y()), 20, QStringLiteral("replay"), QStringLiteral("复习"),
                 figures.reviewCount(model->nowMs()), colors().amber);
    }

    if (hasCues) {
        p->setFont(sized(base, 12));
        p->setPen(colors().muted);
        p->drawText(g.progressLabel, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("学习进度"));
        // The function takes a list of figures; here it is the one item.
        const double progress = localLibraryProgress({&figures});
        p->setFont(sized(base, 12, QFont::DemiBold));
        p->setPen(colors().green);
        p->drawText(g.progressLabel, Qt::AlignRight | Qt::AlignVCenter, localLibraryPercent(progress));
        drawBar(p, g.progressBar, progress, colors().green, colors().track);
    }

    p->setFont(sized(base, 12));
    p->setPen(colors().faint);
    p->drawText(g.position, Qt::AlignLeft | Qt::AlignVCenter, localLibraryLastPosition(item.positionMs()));
    p->restore();
}

// ---- album card ----------------------------------------------------------------------------

LocalAlbumCardGeometry LocalAlbumCardGeometry::of(const QRect& row, int pillsHeight)
{
    LocalAlbumCardGeometry g;
    g.card = row.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    const QRect inner = g.card.adjusted(18, 18, -18, -18);
    g.tile = QRect(inner.left(), inner.top(), 40, 40);
    g.menu = QRect(inner.right() - 31, inner.top() + 4, 32, 32);
    g.name = QRect(g.tile.right() + 13, inner.top(), g.menu.left() - 8 - g.tile.right() - 13, 40);
    // The pills' height is passed in because it depends on fonts and numbers; everything below
    // them moves down with it.
    g.pills = QRect(inner.left(), inner.top() + 40 + 14, inner.width(), pillsHeight);
    const int y = g.pills.bottom() + 1 + 16;
    g.enter = QRect(inner.right() - 83, y, 84, 34);
    g.percent = QRect(g.enter.left() - 12 - 56, y, 56, 34);
    // The bar fills the space left of the percentage and is centred on the 34 px button: 14 above,
    // 6 of bar, 14 below. In a row 600 px wide it is 370 px long.
    g.progressBar = QRect(inner.left(), y + 14, g.percent.left() - 10 - inner.left(), 6);
    return g;
}

LocalCardPart LocalAlbumCardGeometry::partAt(const QPoint& pos) const
{
    if (!card.contains(pos))
        return LocalCardPart::none;
    // Menu and button come before the card because they lie inside it; tested later, they would
    // never be found.
    if (menu.contains(pos))
        return LocalCardPart::menu;
    if (enter.contains(pos))
        return LocalCardPart::enter;
    return LocalCardPart::card;
}

// The view is the delegate's parent and also its source of font and width. The QPointer turns null
// if the view is destroyed, hence the checks wherever it is used.
LocalAlbumCardDelegate::LocalAlbumCardDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}

LocalAlbumCardGeometry LocalAlbumCardDelegate::geometry(const QModelIndex& index, const QRect& row) const
{
    const auto* model = qobject_cast<const LocalLibraryAlbumModel*>(index.model());
    int pillsHeight = kPillHeight;
    if (model) {
        // Has to equal the inner width in LocalAlbumCardGeometry::of(), where 36 is twice the 18
        // px of padding. Otherwise the pills would wrap differently when painted than when
        // measured.
        const int width = row.width() - 2 * kMarginX - 36;
        const auto rects = layoutPills(m_view ? m_view->font() : QApplication::font(),
                                       pillsOf(model->album(index.row())), width);
        // The last pill is on the lowest line, so its bottom edge gives the height: 30 for one
        // line, 68 for two.
        if (!rects.isEmpty())
            pillsHeight = rects.last().bottom() + 1;
    }
    return LocalAlbumCardGeometry::of(row, pillsHeight);
}

QSize LocalAlbumCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = m_view ? m_view->viewport()->width() : option.rect.width();
    // A row of no height will do, as the button's place is counted from the top down.
    const auto g = geometry(index, QRect(0, 0, width, 0));
    // Below the button come the card's 18 px of padding and the outer margin. One line of pills
    // gives 182 px, two give 220.
    return QSize(width, g.enter.bottom() + 1 + 18 + kMarginY);
}

void LocalAlbumCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const LocalLibraryAlbumModel*>(index.model());
    if (!model || !model->state())
        return;
    const bool busy = model->state()->busy;
    const LocalAlbumSummary& album = model->album(index.row());
    const auto g = geometry(index, option.rect);
    // Must be the font geometry() measured with, or the pills outgrow the space reserved for them.
    const QFont base = m_view ? m_view->font() : option.font;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    drawCard(p, g.card, !busy && (option.state & QStyle::State_MouseOver));
    drawFocus(p, g.card, option);

    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(colors().accent, 0.10));
    p->drawRoundedRect(g.tile, 12, 12);
    drawGlyph(p, g.tile, QStringLiteral("folder"), colors().accent, 22);
    {
        const QFont f = sized(base, 17, QFont::Bold);
        p->setFont(f);
        p->setPen(colors().text);
        p->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(album.name, Qt::ElideRight, g.name.width()));
    }
    drawGlyph(p, g.menu, QStringLiteral("more_vert"), busy ? withAlpha(colors().muted, 0.4) : colors().muted, 22);

    const auto pills = pillsOf(album);
    // Lays the pills out a second time, as the geometry keeps only their total area. The
    // rectangles start at (0, 0) and match the pills one to one, so the same index serves both
    // after the shift.
    const auto rects = layoutPills(base, pills, g.pills.width());
    for (int i = 0; i < pills.size(); ++i)
        drawPill(p, base, rects[i].translated(g.pills.topLeft()), pills[i]);

    drawBar(p, g.progressBar, album.progress, colors().accent, colors().lightTrack);
    p->setFont(sized(base, 13, QFont::DemiBold));
    p->setPen(colors().text);
    p->drawText(g.percent, Qt::AlignRight | Qt::AlignVCenter, localLibraryPercent(album.progress));

    p->setPen(Qt::NoPen);
    p->setBrush(busy ? colors().disabled : colors().accent);
    p->drawRoundedRect(g.enter, 10, 10);
    p->setFont(sized(base, 13, QFont::DemiBold));
    p->setPen(colors().surface);
    // The right inset keeps the label clear of the arrow, which is drawn in its own 24 px area 8
    // px from the button's edge.
    p->drawText(g.enter.adjusted(14, 0, -30, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("进入"));
    drawGlyph(p, QRect(g.enter.right() - 31, g.enter.top(), 24, g.enter.height()), QStringLiteral("arrow_forward"),
              colors().surface, 18);
    p->restore();
}
