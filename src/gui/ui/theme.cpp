/*
 * Holds two complete looks, classic() and light(), as AppTheme values and turns the chosen one
 * into a font, a palette and a style sheet for the application. apply() records the new theme,
 * restyle() installs it, and fill() writes colours and sizes into the sheet templates. The state
 * lives in function-local statics: the theme in force, the layout the widgets were last styled
 * for, the count of holds and whether a restyle waits. While a ThemeRestyleHold is alive, the
 * theme in force can be ahead of what the widgets show.
 */
#include "gui/ui/theme.h"
#include "gui/ui/theme_restyle_hold.h"
#include "gui/ui/icons.h"

#include "core/appearance/appearance_settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Keeps the alpha byte, which the plain QColor(QRgb) constructor drops. The literals therefore
// have to start with 0xFF to be opaque: 0xFF287757 is solid green, while 0x287757 would come out
// fully transparent.
QColor rgb(QRgb argb)
{
    return QColor::fromRgba(argb);
}

// Replaces the alpha of its own copy of the colour and does not multiply it, so a colour that is
// already translucent ends up at exactly `opacity`. The argument runs from 0 to 1: 0.2 on
// 0xFF2196F3 gives an alpha of 51, which css() writes as #332196f3.
QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// `over` laid on `base` at `amount` (0..1): hover and pressed shades of solid fills.
QColor blend(const QColor& base, const QColor& over, double amount)
{
    // Adding 0.5 before the cut to int rounds to the nearest step. Red 47 taken 8 % towards white
    // is 47 + 208 * 0.08 + 0.5 = 64.14, so 64; taken 45 % towards black it is 47 - 21.15 + 0.5 =
    // 26.35, so 26. Only the alpha of `base` survives: a translucent `over` counts as solid.
    auto mix = [amount](int a, int b) { return int(a + (b - a) * amount + 0.5); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()),
                  base.alpha());
}

// Opaque colours become #rrggbb and others #aarrggbb, the order in which Qt style sheets read
// eight digits; the web's order would put the alpha last. Qt::transparent comes out as #00000000.
QString css(const QColor& c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Fills "@token" placeholders in one pass, each with the longest name it starts with, so that
// "@primaryContainer" is not taken for "@primary" followed by text, and a filled-in value (a
// folder's name) is never read for placeholders.
QString fill(const QString& text, const std::vector<std::pair<QString, QString>>& values)
{
    // The keys are views into the names and the entries point at the values, so no string is
    // copied; both stay valid because `values` outlives this call. A name listed twice keeps its
    // last value, since insert() replaces an earlier entry.
    QHash<QStringView, const QString*> byName;
    qsizetype longest = 0;
    for (const auto& [name, value] : values) {
        byName.insert(QStringView(name), &value);
        longest = std::max(longest, name.size());
    }
    // Letters, digits and the underscore can belong to a name, so a space, quote, semicolon or
    // bracket ends the candidate. A unit written straight after a name does not end it: in
    // "@cardRadiuspx" the candidate first includes the px.
    const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype from = 0;
    // `from` is the first character not yet copied, and each round searches for the next `@` from
    // there. Both branches at the end move it past the current `@`, which is what makes the loop
    // end.
    for (qsizetype at = text.indexOf(QLatin1Char('@')); at >= 0; at = text.indexOf(QLatin1Char('@'), from)) {
        out.append(QStringView(text).sliced(from, at - from));
        qsizetype end = at + 1;
        // Takes the longest stretch that could be a name, at most `longest` characters and not
        // past the end of the text. An `@` as the last character leaves `end` at at + 1, so the
        // lookup loop does not run and the sign is kept.
        while (end < text.size() && end - at - 1 < longest && nameChar(text.at(end)))
            ++end;
        const QString* value = nullptr;
        // Shortens the candidate from the right until it is a known name. "@buttonFontPxpx" is
        // tried as buttonFontPxpx, buttonFontPxp and then buttonFontPx, which matches and leaves
        // the unit px in the text. A longer name missing from the list fails quietly the same way:
        // without an outlineVariant entry, "@outlineVariant" would become the outline colour
        // followed by the word Variant.
        for (; end > at + 1; --end) {
            value = byName.value(QStringView(text).sliced(at + 1, end - at - 1));
            if (value)
                break;
        }
        // Tests whether a name was found, not whether its value has text: a placeholder whose
        // value is empty, such as an arrow image that could not be written, is replaced by nothing
        // instead of staying in the sheet.
        if (value) {
            out.append(*value);
            from = end;
        } else {
            // An unknown name stays in the output as written: the sign is copied here, and the
            // letters after it go out with the next stretch of plain text.
            out.append(QLatin1Char('@'));
            from = at + 1;
        }
    }
    // Copies what follows the last placeholder, or the whole text when it has no `@`, since `from`
    // is then still 0.
    out.append(QStringView(text).sliced(from));
    return out;
}

// The part colours both layouts share: the classic library body keeps its own palette in either
// theme, and the dialogs, notices and the offline banner look alike.
void setSharedParts(AppTheme& t)
{
    // classic() and light() call this after their general colours and before the parts that
    // differ. It overwrites whatever it touches, so a layout's own value for one of these fields
    // must come after the call, as the selection bar's colours do in light(). The rail, the top
    // bar's surface, the account, the sign-in badge and the library's background are left to the
    // callers.
    const QColor dark = rgb(0xFF18231E), lime = rgb(0xFFDAF36F);
    t.fieldIcon = rgb(0xFF64748B);

    t.shell.monogram = lime;
    t.shell.onMonogram = dark;
    t.shell.topBarIcon = rgb(0xFF475569);
    t.shell.backIcon = rgb(0xFF1F2937);
    // Black at 12 of 255, about 5 %, darkens whatever lies below it, so the one value works on the
    // white top bar of classic() and the tinted one of light().
    t.shell.accountHover = QColor(0, 0, 0, 12);
    t.shell.onAvatar = Qt::white;
    t.shell.eyebrow = rgb(0xFF287757);
    t.shell.bannerBackground = rgb(0xFFFFF4DC);
    t.shell.bannerBorder = rgb(0xFFF1DDB0);
    t.shell.bannerText = rgb(0xFF5B4300);
    t.shell.bannerIcon = rgb(0xFF8A5A00);

    t.signIn.visualBackground = dark;
    t.signIn.visualEyebrow = lime;
    t.signIn.visualHeadline = Qt::white;
    t.signIn.visualText = rgb(0xFFAEB8B2);
    t.signIn.settingsIcon = rgb(0xFF475569);
    t.signIn.passwordIcon = rgb(0xFF64748B);
    t.signIn.errorText = rgb(0xFFB44840);
    t.signIn.errorBackground = rgb(0xFFFFEEEE);
    t.signIn.messageError = rgb(0xFFB44840);
    t.signIn.messageSuccess = rgb(0xFF287757);

    // No placeholder in the templates stands for these, so a change here does not alter the style
    // sheets; code that wants them has to read them from the theme object.
    t.online.messageCard = rgb(0xFFFFEEEE);
    t.online.errorText = rgb(0xFFB44840);
    t.online.posTag = rgb(0xFFEDF2EC);
    t.online.resolvedAvatar = rgb(0xFFEDF6F1);
    t.online.resolvedLetter = rgb(0xFF287757);
    t.online.pendingAvatar = rgb(0xFFFFF3E8);
    t.online.pendingLetter = rgb(0xFFE67E22);

    AppTheme::Library& l = t.library;
    l.barText = rgb(0xFF1E293B);
    // These colours are not derived from primary, so the accent stays blue in the cards layout as
    // well, and changing a theme's primary leaves the classic library body as it is.
    l.accent = rgb(0xFF3B82F6);
    l.accentHover = rgb(0xFF2563EB);
    l.accentTrack = rgb(0xFFDBEAFE);
    l.green = rgb(0xFF10B981);
    l.shade = Qt::black;
    l.purple = rgb(0xFF8B5CF6);
    l.amber = rgb(0xFFF59E0B);
    l.amberHover = rgb(0xFFEA980A);
    l.text = rgb(0xFF1E293B);
    l.body = rgb(0xFF475569);
    l.muted = rgb(0xFF64748B);
    l.faint = rgb(0xFF94A3B8);
    l.disabled = rgb(0xFFCBD5E1);
    l.grey = rgb(0xFF6B7280);
    l.greyText = rgb(0xFF9CA3AF);
    l.track = rgb(0xFFE5E7EB);
    l.lightTrack = rgb(0xFFF3F4F6);
    l.surface = Qt::white;
    l.border = rgb(0xFFE2E8F0);
    l.cardBorder = rgb(0xFFEEF2F7);
    l.hover = rgb(0xFFF1F5F9);
    l.fieldBackground = rgb(0xFFF8FAFC);
    l.danger = rgb(0xFFDC2626);
    l.dialogText = rgb(0xFF334155);
    // These four are the defaults of the selection bar. classic() keeps them, and light() replaces
    // them with its own after this function returns.
    l.selectionBackground = rgb(0xFFEFF6FF);
    l.selectionBorder = rgb(0xFFBFDBFE);
    l.selectionText = rgb(0xFF1E3A8A);
    l.selectionIcon = rgb(0xFF334155);
    l.reviewChipText = rgb(0xFFB45309);
    // 245, 158, 11 is the amber 0xFFF59E0B from above at two strengths: 30 of 255 is about 12 %
    // for the fill and 89 of 255 about 35 % for the edge. A new amber has to be entered in both
    // notations.
    l.reviewChipBackground = QColor(245, 158, 11, 30);
    l.reviewChipBorder = QColor(245, 158, 11, 89);

    t.dialog.background = Qt::white;
    t.dialog.title = rgb(0xFF1F2937);
    t.dialog.line = rgb(0xFF334155);
    t.dialog.icon = rgb(0xFF1F2937);
    t.dialog.textHover = QColor(0, 0, 0, 12);
    // 47, 128, 237 is 0xFF2F80ED, the classic layout's blue, at about 14 % and 22 %. It is the
    // same in both layouts, while the dialogs' filled and text buttons take palette(highlight) and
    // so follow the primary colour of the theme in force.
    t.dialog.tonal = QColor(47, 128, 237, 35);
    t.dialog.tonalHover = QColor(47, 128, 237, 56);
    t.dialog.tonalText = rgb(0xFF1F2937);
    t.noticeBackground = QColor(32, 36, 44, 235);
    t.noticeText = Qt::white;
    t.videoBackground = Qt::black;

    // The dark learning screen: its surfaces, white text faded in steps that all keep 4.5:1 on
    // them, and the toolkit palette's standard hues.
    AppTheme::Dark& d = t.dark;
    // The faded whites and tints below derive from these four and are mixed with whatever they are
    // laid on when drawn. The menu, field and track surfaces are solid greys instead and look the
    // same over anything.
    const QColor white = Qt::white, black = Qt::black, blue = rgb(0xFF2196F3), green = rgb(0xFF4CAF50);
    d.background = black;
    d.surface = rgb(0xFF121212);
    d.controlBar = rgb(0xFF1A1A1A);
    // The rail, the plain and faint icon colours, danger, amber, error and the scrim have no
    // placeholder in darkTemplate, so changing one of them does not change the dark sheet.
    d.rail = rgb(0xFF2E2E2E);
    d.menu = rgb(0xFF3A3A3A);
    d.keyboard = rgb(0xFF111111);
    d.field = rgb(0xFF2A2A2A);
    d.fieldHover = rgb(0xFF353535);
    d.fieldBorder = rgb(0xFF4A4A4A);
    d.track = rgb(0xFF333333);
    d.text = white;
    d.textSecondary = withAlpha(white, 0.78);
    d.textMuted = withAlpha(white, 0.7);
    d.textFaint = withAlpha(white, 0.6);
    d.textDisabled = withAlpha(white, 0.38);
    d.icon = white;
    // This colour and iconDisabled also go into the drop-down arrows of the dark sheet:
    // darkStyleSheet() asks glyphImage() for one picture in each.
    d.iconMuted = withAlpha(white, 0.7);
    d.iconFaint = withAlpha(white, 0.54);
    d.iconDisabled = withAlpha(white, 0.24);
    d.hover = withAlpha(white, 0.1);
    d.rowHover = rgb(0xFF222222);
    d.line = withAlpha(white, 0.12);
    d.scrollHandle = withAlpha(white, 0.42);
    d.scrollHandleHover = withAlpha(white, 0.54);
    d.grip = withAlpha(white, 0.38);
    d.accent = blue;
    d.selection = rgb(0xFF1976D2);
    d.link = rgb(0xFF90CAF9);
    d.success = green;
    d.danger = rgb(0xFFF44336);
    d.warning = rgb(0xFFFF9800);
    d.amber = rgb(0xFFFFC107);
    d.idle = rgb(0xFF9E9E9E);
    d.error = rgb(0xFFCF6679);
    // Blue at 20 % over the side panel's 0xFF121212 comes out near #152c3f: red is 0.2 * 33 + 0.8
    // * 18 = 21, green 44 and blue 63. The selected entry of the panel's lists is drawn that way,
    // so it shifts if the panel's surface changes.
    d.current = withAlpha(blue, 0.2);
    d.railSelected = withAlpha(blue, 0.22);
    d.railEdge = withAlpha(black, 0.35);
    d.translationStrip = withAlpha(green, 0.22);
    d.mask = withAlpha(black, 0.95);
    d.scrim = withAlpha(black, 0.38);
    d.timeline = withAlpha(black, 0.54);

    // The states that share a hue with the dark screen copy it from `d`, so this block has to come
    // after the dark one; read earlier, those colours would not be set yet.
    t.cue.fresh = rgb(0xFF616161);
    t.cue.wrong = d.danger;
    t.cue.due = d.warning;
    t.cue.mastered = d.success;
    t.cue.ignored = rgb(0xFFBDBDBD);

    t.practice.accent = rgb(0xFF287D56);
    t.practice.wash = rgb(0xFFE8F2EC);
    t.practice.wrong = rgb(0xFFB64B3C);
    t.practice.translation = rgb(0xFF617268);
    t.practice.rowHover = withAlpha(black, 0.04);
}

// Rules for particular parts, by object name (scoped under their page where names repeat) or by
// the hooks below. They come after the general rules: where a general rule is as specific, the
// part's rule wins.
//   QAbstractItemView property "surface" = "none": no background or frame of its own.
//   QLabel property "glyph" = "muted" / "accent" / "faint": an icon glyph of the classic library.
//   QLabel property "stat" = true: a figure of the classic library's summary.
//   QPushButton property "option" = true inside the rescan dialog, its QLabels "option" =
//     "album" / "detail".
//   QLabel property "tone" = "error" / "success": the password reset message.
//   QLabel property "layout" = "classic" / "cards" with object name "settings-style-tile".
const char* const partsTemplate = R"QSS(
/* Home shell */
QFrame#home-navigation-rail { background: @shellRailBackground; }
QScrollArea#home-rail-area { background: @shellRailBackground; border: none; }
QFrame#home-rail-divider { background: @shellRailDivider; }
QFrame#home-bottom-bar { background: @barBackground; border-top: 1px solid @divider; }
QFrame#home-top-bar { background: @shellTopBarBackground; border-bottom: 1px solid @shellTopBarBorder; }
QFrame#home-top-bar QLabel#home-title { color: @shellTitle; }
QFrame#home-top-bar QLabel#home-eyebrow { color: @shellEyebrow; }
QPushButton#open-account { border: 2px solid transparent; background: transparent; border-radius: 20px; padding: 0; }
QPushButton#open-account:hover { background: @shellAccountHover; }
QPushButton#open-account:focus { border-color: @primary; }
QPushButton#open-account QLabel#home-account-label { color: @shellAccount; }
QFrame#offline-banner { background: @shellBannerBackground; border-bottom: 1px solid @shellBannerBorder; }
QFrame#offline-banner QLabel { color: @shellBannerText; }

/* Sign-in page */
QFrame#login-visual { background: @signInVisualBackground; }
QFrame#login-visual QLabel#login-visual-eyebrow { color: @signInVisualEyebrow; }
QFrame#login-visual QLabel#login-visual-headline { color: @signInVisualHeadline; }
QFrame#login-visual QLabel#login-visual-text { color: @signInVisualText; }
QToolButton#login-password-visibility { border: 2px solid transparent; background: transparent; border-radius: 16px; padding: 4px; }
QToolButton#login-password-visibility:focus { border-color: @primary; }
QLabel#login-error { color: @signInErrorText; background: @signInErrorBackground; border-radius: 12px; padding: 12px 14px; }
QLabel#reset-message[tone="error"] { color: @signInMessageError; }
QLabel#reset-message[tone="success"] { color: @signInMessageSuccess; }
/* The reset channel: one segmented control, its selected segment filled */
QPushButton[segment="true"] {
    background: transparent; color: @onSurfaceVariant; border: 1px solid @outline; border-radius: 0; padding: 8px 16px;
    min-height: 24px; font-size: 14px; font-weight: 500;
}
QPushButton[segment="true"][position="first"] { border-top-left-radius: 20px; border-bottom-left-radius: 20px; border-right: none; }
QPushButton[segment="true"][position="last"] { border-top-right-radius: 20px; border-bottom-right-radius: 20px; }
QPushButton[segment="true"]:hover { background: @onSurfaceHover; }
QPushButton[segment="true"]:checked { background: @secondaryContainer; color: @onSecondaryContainer; font-weight: 600; }
QPushButton[segment="true"]:focus { border: 2px solid @primary; padding: 7px 15px; }
QPushButton[segment="true"][position="first"]:focus { padding-right: 14px; }
QPushButton[segment="true"]:disabled { color: @disabledText; }

/* Settings */
QLabel#settings-style-tile[layout="classic"] { background: @classicBrand; border-radius: 10px; }
QLabel#settings-style-tile[layout="cards"] { background: @cardsBrand; border-radius: 10px; }
QLabel#settings-style-mark { color: @primary; }
QFrame[settingsEntry="true"] QLabel:disabled { color: @disabledText; }

/* Dialogs and notices */
MessageDialog { background: @dialogBackground; }
MessageDialog QLabel#dialog-title { color: @dialogTitle; }
MessageDialog QLabel[role="dialog-line"] { color: @dialogLine; }
MessageDialog QPushButton[variant="text"], MessageDialog QPushButton[variant="danger-text"] {
    border: 2px solid transparent; background: transparent; color: palette(highlight); padding: 6px 12px; border-radius: 18px;
    font-weight: 600;
}
MessageDialog QPushButton[variant="text"]:hover, MessageDialog QPushButton[variant="text"]:pressed { background: @dialogTextHover; }
MessageDialog QPushButton[variant="text"]:disabled { color: palette(highlight); }
MessageDialog QPushButton[variant="text"]:focus { border-color: palette(highlight); }
MessageDialog QPushButton[variant="tonal"], MessageDialog QPushButton[variant="filled"], MessageDialog QPushButton[variant="danger"] {
    border: 2px solid transparent; padding: 6px 16px; border-radius: 18px; font-weight: 600;
}
MessageDialog QPushButton[variant="tonal"], MessageDialog QPushButton[variant="tonal"]:disabled { background: @dialogTonal; color: @dialogTonalText; }
MessageDialog QPushButton[variant="tonal"]:hover, MessageDialog QPushButton[variant="tonal"]:pressed { background: @dialogTonalHover; }
MessageDialog QPushButton[variant="filled"], MessageDialog QPushButton[variant="filled"]:hover,
MessageDialog QPushButton[variant="filled"]:pressed, MessageDialog QPushButton[variant="filled"]:focus,
MessageDialog QPushButton[variant="filled"]:disabled { background: palette(highlight); color: white; }
MessageDialog QPushButton[variant="tonal"]:focus { border-color: palette(highlight); }
MessageDialog QPushButton[variant="filled"]:focus { border-color: @primaryFocusRing; }
/* Answers that remove something */
MessageDialog QPushButton[variant="danger"], MessageDialog QPushButton[variant="danger"]:disabled { background: @error; color: @onError; }
MessageDialog QPushButton[variant="danger"]:hover, MessageDialog QPushButton[variant="danger"]:pressed { background: @errorHover; }
MessageDialog QPushButton[variant="danger"]:focus { background: @errorHover; border-color: @errorFocusRing; }
MessageDialog QPushButton[variant="danger-text"], MessageDialog QPushButton[variant="danger-text"]:disabled { color: @error; }
MessageDialog QPushButton[variant="danger-text"]:hover, MessageDialog QPushButton[variant="danger-text"]:pressed { background: @errorSoft; }
MessageDialog QPushButton[variant="danger-text"]:focus { border-color: @error; }
QLabel#notice { background: @noticeBackground; color: @noticeText; border-radius: 10px; padding: 10px 18px; font-size: 14px; }

/* Local media library: the frame */
#local-media-library-page { background: @libraryBackground; }
#library-title-bar { background: @libraryBarBackground; border: none; }
#library-title-bar QLabel#library-title { color: @libraryBarText; font-size: 20px; font-weight: 700; background: transparent; }
QLabel#library-album-chip-review {
    color: @libraryReviewChipText; background: @libraryReviewChipBackground; border: 1px solid @libraryReviewChipBorder;
    border-radius: 8px; padding: 6px 12px; font-size: 13px; font-weight: 500;
}
#library-selection-bar { background: @librarySelectionBackground; border: 1px solid @librarySelectionBorder; border-radius: 12px; }
#library-selection-count { color: @librarySelectionText; font-weight: 600; }
#library-selection-bar QPushButton { padding: 6px 14px; min-height: 0; }
#library-selection-bar QPushButton[variant="text"] { padding: 4px 12px; }

/* Local media library: the classic body */
#library-classic-body QProgressBar#library-busy { background: @libraryAccentTrack; border: none; border-radius: 2px; min-height: 4px; max-height: 4px; }
#library-classic-body QProgressBar#library-busy::chunk { background: @libraryAccent; border-radius: 2px; }
#library-classic-body QLabel#library-status {
    color: @libraryBody; font-size: 13px; background: @librarySurface; border: 1px solid @libraryBorder; border-radius: 10px;
    padding: 4px 12px;
}
#library-classic-body QLineEdit#library-search {
    background: @librarySurface; border: 1px solid @libraryBorder; border-radius: 12px; padding: 9px 10px; font-size: 14px;
}
#library-classic-body QLineEdit#library-search:focus { border: 1px solid @libraryAccent; }
#library-classic-body QPushButton#library-review-all {
    background: @libraryAmber; color: white; border: 2px solid transparent; border-radius: 12px; min-height: 44px;
    font-size: 15px; font-weight: 600; padding: 0 14px;
}
#library-classic-body QPushButton#library-review-all:focus { border-color: @libraryAmberFocusRing; }
#library-classic-body QPushButton#library-review-all:hover { background: @libraryAmberHover; }
#library-classic-body QPushButton#library-review-all:disabled { background: @libraryTrack; color: @libraryGreyText; }
#library-classic-body QLabel#library-error { color: @libraryDanger; font-size: 13px; }
#library-classic-body QLabel[glyph="muted"] { color: @libraryMuted; background: transparent; }
#library-classic-body QLabel[glyph="accent"] { color: @libraryAccent; background: transparent; }
#library-classic-body QLabel[glyph="faint"] { color: @libraryDisabled; background: transparent; }
#library-classic-body QLabel[stat="true"] { color: @libraryMuted; font-size: 12px; background: transparent; }
#library-classic-body #library-summary { background: @librarySurface; border-radius: 16px; border: 1px solid @libraryCardBorder; }
#library-classic-body QLabel#library-summary-title { color: @libraryText; font-size: 18px; font-weight: 700; }
#library-classic-body QLabel#library-summary-progress { color: @libraryBody; font-size: 13px; }
#library-classic-body QLabel#library-summary-percent { color: @libraryText; font-size: 13px; font-weight: 600; }
#library-classic-body QProgressBar#library-summary-bar { background: @libraryTrack; border: none; border-radius: 4px; min-height: 8px; max-height: 8px; }
#library-classic-body QProgressBar#library-summary-bar::chunk { background: @libraryAccent; border-radius: 4px; }
#library-filter-tabs { background: @librarySurface; border-radius: 12px; border: 1px solid @libraryCardBorder; }
#library-filter-tabs QPushButton {
    border: 2px solid transparent; border-radius: 9px; padding: 6px 0; color: @libraryBody; background: transparent; font-size: 14px;
}
#library-filter-tabs QPushButton:focus { border-color: @libraryAccent; }
#library-filter-tabs QPushButton:hover { background: @libraryHover; }
#library-filter-tabs QPushButton:checked { background: @libraryAccent; color: white; font-weight: 600; }
#library-filter-tabs QPushButton:checked:focus { border-color: @libraryAccentFocusRing; }
#library-classic-body QLabel#library-empty-text { color: @libraryMuted; font-size: 16px; }
#library-classic-body QPushButton#library-empty-import {
    background: @libraryAccent; color: white; border: 2px solid transparent; border-radius: 12px; padding: 8px 20px; font-size: 14px;
    font-weight: 600;
}
#library-classic-body QPushButton#library-empty-import:focus { border-color: @libraryAccentFocusRing; }
#library-classic-body QPushButton#library-empty-import:hover { background: @libraryAccentHover; }
#library-classic-body QPushButton#library-empty-import:disabled { background: @libraryDisabled; }
#library-classic-body QLabel#library-empty-note { color: @libraryFaint; font-size: 12px; }

/* Local media library: dialogs */
QLabel#text-dialog-error { color: @libraryDanger; }
#rescan-dialog QPushButton[option="true"] {
    text-align: left; border: 2px solid transparent; border-radius: 10px; padding: 0; min-height: 0; background: transparent;
}
#rescan-dialog QPushButton[option="true"]:focus { border-color: @libraryAccent; }
#rescan-dialog QPushButton[option="true"]:hover { background: @libraryHover; }
#rescan-dialog QLabel[option="album"] { color: @libraryText; font-weight: 600; }
#rescan-dialog QLabel[option="detail"] { color: @libraryMuted; font-size: 12px; }
#import-result-dialog QPlainTextEdit#import-result-messages {
    background: @libraryFieldBackground; border: 1px solid @libraryBorder; border-radius: 10px; padding: 8px; color: @libraryDialogText;
}

/* The toolkit's file dialog keeps a compact desktop look: none of the pages' roomy fields and
   buttons, and its list rows are selected whole (rounded cells would leave gaps in a row). */
QFileDialog QPushButton { padding: 5px 14px; border-radius: 8px; min-height: 0; }
QFileDialog QLineEdit, QFileDialog QComboBox { padding: 4px 8px; border-radius: 6px; }
QFileDialog QLineEdit:focus, QFileDialog QComboBox:focus { padding: 3px 7px; }
QFileDialog QComboBox, QFileDialog QComboBox:focus { padding-right: 28px; }
QFileDialog QToolButton { padding: 2px; border-radius: 6px; }
QFileDialog QListView::item, QFileDialog QTreeView::item { padding: 2px 4px; border-radius: 0; }
QFileDialog QAbstractItemView { border: 1px solid @outlineVariant; }

/* Lists drawn by their delegates over the page */
QAbstractItemView[surface="none"] { background: transparent; border: none; }
QTreeView[surface="none"]::item, QTreeView[surface="none"]::item:hover, QTreeView[surface="none"]::item:selected,
QTreeView[surface="none"]::branch { background: transparent; border: none; }
)QSS";

// The dark look (AppTheme::darkStyleSheet): the classic learning screen, its page bar, its
// dialogs and the cards layout's timing panel. Hooks: QLabel property "role" = "secondary" (quieter text),
// "faint" (quieter still), "placeholder" (an empty tab's message), "error" (a failure line),
// "legend"; the rail's entries carry "open" = true for the open tab; QFrame
// property "divider" = "dark".
const char* const darkTemplate = R"QSS(
#local-classic-view { background: @darkBackground; color: @darkText; }
#local-classic-view QLabel { color: @darkText; background: transparent; }
#local-classic-view QLabel[role="secondary"], #local-classic-view QLabel[role="legend"] { color: @darkTextMuted; }
#local-classic-view QLabel[role="faint"] { color: @darkTextFaint; }
#local-classic-view QLabel[role="placeholder"] { color: @darkIdle; }
#local-classic-view QLabel[role="error"] { color: @darkWarning; }
#local-classic-view QToolButton { background: transparent; border: none; padding: 0; }
#local-classic-view QToolButton:hover { background: @darkHover; border-radius: 4px; }
#local-classic-view QScrollArea { background: transparent; border: none; }
#local-classic-view QScrollArea > QWidget > QWidget { background: transparent; }
#local-classic-view QScrollBar::handle:vertical, #local-classic-view QScrollBar::handle:horizontal { background: @darkScrollHandle; }
#local-classic-view QScrollBar::handle:vertical:hover, #local-classic-view QScrollBar::handle:horizontal:hover { background: @darkScrollHandleHover; }
#local-classic-view QFrame[divider="dark"] { background: @darkLine; border: none; min-height: 1px; max-height: 1px; }

/* The player column: video, cue, controls, progress, input */
#local-player-column { background: @darkBackground; }
#local-player-column QLabel#local-error { padding: 2px 8px; }
#local-video-mask-panel { background: @darkMask; }
#local-video-mask-bar { background: @darkGrip; border-radius: 1px; }
#local-subtitle-band QToolButton { color: @darkText; text-decoration: underline; font-size: 18px; padding: 0 1px; }
/* Under the scroll areas' transparent content rule, which would otherwise win over it */
#local-classic-view QScrollArea > QWidget > QLabel#local-translation { background: @darkTranslationStrip; color: @darkText; padding: 2px 8px; }
#local-controls { background: @darkControlBar; }
#local-current-sentence QLabel#local-progress-percent, #local-current-sentence QLabel#local-progress-count { color: @darkTextSecondary; }
#local-player-column QPushButton {
    background: @darkField; color: @darkText; border: 1px solid @darkFieldBorder; border-radius: 8px; padding: 4px 12px; min-height: 0;
}
#local-player-column QPushButton:hover:enabled { background: @darkFieldHover; }
#local-player-column QPushButton:disabled { color: @darkTextDisabled; border-color: @darkTrack; }
#local-timeline { background: @darkTimeline; }
#local-timeline QLabel { color: @darkTextMuted; }
#local-timeline QSlider::groove:horizontal { height: 2px; background: @darkIdle; }
#local-timeline QSlider::sub-page:horizontal { background: @darkAccent; }
#local-timeline QSlider::handle:horizontal { background: @darkAccent; width: 12px; height: 12px; margin: -5px 0; border-radius: 6px; }
/* The typed word fills its band: none of the application's field padding (it would cut it) */
QLineEdit#local-word-input, QLineEdit#local-word-input:focus, QLineEdit#local-word-input:disabled {
    background: transparent; border: none; padding: 0; margin: 0; color: @darkText;
    selection-background-color: @darkSelection; selection-color: @darkText;
}
#local-soft-keyboard { background: @darkKeyboard; }
#local-soft-keyboard QToolButton { background: @darkTrack; color: @darkText; border-radius: 4px; font-size: 16px; }
#local-soft-keyboard QToolButton:hover { background: @darkFieldHover; }
#local-soft-keyboard QToolButton#local-word-submit { background: @darkSelection; }

/* Drop-downs on the dark surfaces; the repeat delay's is dense, without a frame */
#local-classic-view QComboBox, #local-cards-timing QComboBox {
    background: @darkField; color: @darkText; border: 1px solid @darkFieldBorder; border-radius: 8px; padding: 4px 28px 4px 8px; min-height: 0;
}
#local-classic-view QComboBox:disabled, #local-cards-timing QComboBox:disabled { color: @darkTextDisabled; border-color: @darkTrack; }
#local-classic-view QComboBox::drop-down, #local-cards-timing QComboBox::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; background: transparent;
}
#local-classic-view QComboBox::down-arrow, #local-cards-timing QComboBox::down-arrow { image: url("@darkArrow"); width: 16px; height: 16px; }
#local-classic-view QComboBox::down-arrow:disabled, #local-cards-timing QComboBox::down-arrow:disabled { image: url("@darkArrowDisabled"); }
#local-classic-view QComboBox QAbstractItemView, #local-cards-timing QComboBox QAbstractItemView {
    background: @darkMenu; color: @darkText; border: none; border-radius: 6px; padding: 4px; outline: 0;
    selection-background-color: @darkSelection; selection-color: @darkText;
}
#local-classic-view QComboBox QAbstractItemView::item, #local-cards-timing QComboBox QAbstractItemView::item {
    color: @darkText; background: transparent; padding: 4px 8px; border-radius: 4px;
}
#local-classic-view QComboBox QAbstractItemView::item:hover, #local-cards-timing QComboBox QAbstractItemView::item:hover { background: @darkHover; }
#local-classic-view QComboBox QAbstractItemView::item:selected, #local-cards-timing QComboBox QAbstractItemView::item:selected {
    background: @darkSelection; color: @darkText;
}
/* These lists open as menus, as wide as their entries; such a list draws its entries as the
   drop-down's items */
#local-classic-view QComboBox, #local-cards-timing QComboBox { combobox-popup: 1; }
#local-classic-view QComboBox::item, #local-cards-timing QComboBox::item { color: @darkText; background: transparent; }
#local-classic-view QComboBox::item:selected, #local-cards-timing QComboBox::item:selected { color: @darkText; background: @darkSelection; }
#local-classic-view QComboBox#local-repeat-delay {
    background: transparent; border: none; border-radius: 4px; color: @darkText; font-size: 12px; padding: 0 14px 0 2px;
}
#local-classic-view QComboBox#local-repeat-delay:hover { background: @darkHover; }
#local-classic-view QComboBox#local-repeat-delay:disabled { color: @darkTextDisabled; }
#local-classic-view QComboBox#local-repeat-delay::drop-down { width: 12px; }
#local-classic-view QComboBox#local-repeat-delay::down-arrow { width: 12px; height: 12px; }

/* The rail and the side panel */
#local-sidebar-rail QToolButton { background: transparent; border: none; border-bottom: 1px solid @darkRailEdge; border-radius: 0; }
#local-sidebar-rail QToolButton[open="true"] { background: @darkRailSelected; }
#local-sidebar-rail QToolButton#local-sidebar-switch { border: none; }
#local-sidebar { background: @darkSurface; }
#local-sidebar QLabel#local-dictionary-phonetic, #local-sidebar QLabel#local-dictionary-example-translation { color: @darkTextFaint; }
#local-sidebar QLabel#local-dictionary-example { color: @darkTextSecondary; }
#local-sidebar QLineEdit {
    background: @darkField; color: @darkText; border: 1px solid @darkFieldBorder; border-radius: 8px; padding: 6px 8px;
    selection-background-color: @darkSelection; selection-color: @darkText;
}
#local-sidebar QLineEdit:focus { border: 1px solid @darkAccent; padding: 6px 8px; }
#local-sidebar QPushButton {
    background: @darkField; color: @darkText; border: 1px solid @darkFieldBorder; border-radius: 8px; padding: 6px 12px; min-height: 0;
}
#local-sidebar QPushButton:disabled { color: @darkTextDisabled; border-color: @darkTrack; }
#local-sidebar QPushButton:hover:enabled { background: @darkFieldHover; }
#local-sidebar QListWidget { background: transparent; color: @darkText; border: none; }
#local-sidebar QListWidget::item { color: @darkText; background: transparent; padding: 6px 4px; border: none; border-bottom: 1px solid @darkField; border-radius: 0; }
#local-sidebar QListWidget::item:hover { background: @darkRowHover; }
#local-sidebar QListWidget::item:selected { background: @darkCurrent; color: @darkText; }
#local-sidebar QProgressBar { background: @darkTrack; border: none; border-radius: 3px; min-height: 6px; max-height: 6px; }
#local-sidebar QProgressBar::chunk { background: @darkSuccess; border-radius: 3px; }

/* The learning page's bar over the dark screen */
PageTopBar[look="dark"], PageTopBar[look="dark"] QFrame { background: @darkBackground; border: none; }
PageTopBar[look="dark"] QLabel { color: @darkText; background: transparent; }
PageTopBar[look="dark"] QToolButton { background: transparent; border: none; padding: 2px; }
PageTopBar[look="dark"] QToolButton:hover { background: @darkHover; border-radius: 4px; }
PageTopBar[look="dark"] QToolButton::menu-indicator { image: none; }

/* The learning screen's dialogs over the dark screen (MessageDialog property "look" = "dark") */
MessageDialog[look="dark"] { background: @darkSurface; }
MessageDialog[look="dark"] QLabel { color: @darkText; background: transparent; }
MessageDialog[look="dark"] QLabel[role="dialog-line"] { color: @darkTextSecondary; }
MessageDialog[look="dark"] QPushButton[variant="text"] { color: @darkLink; }
MessageDialog[look="dark"] QPushButton[variant="text"]:hover, MessageDialog[look="dark"] QPushButton[variant="text"]:pressed { background: @darkHover; }
MessageDialog[look="dark"] QPushButton[variant="tonal"] { background: @darkField; color: @darkText; border: 1px solid @darkFieldBorder; }
MessageDialog[look="dark"] QPushButton[variant="tonal"]:hover, MessageDialog[look="dark"] QPushButton[variant="tonal"]:pressed { background: @darkFieldHover; }
MessageDialog[look="dark"] QPlainTextEdit {
    background: @darkField; color: @darkText; border: 1px solid @darkFieldBorder; border-radius: 8px;
    selection-background-color: @darkSelection; selection-color: @darkText;
}
MessageDialog[look="dark"] QProgressBar { background: @darkTrack; border: none; }

/* The cards layout's timing panel */
QFrame#local-cards-timing { background: @darkControlBar; border: none; border-radius: 12px; }
QFrame#local-cards-timing QLabel { color: @darkText; background: transparent; }
QFrame#local-cards-timing QLabel[role="secondary"] { color: @darkTextMuted; }
QFrame#local-cards-timing QPushButton { color: @darkLink; background: transparent; border: none; }
QFrame#local-cards-timing QToolButton { background: transparent; border: none; }
QFrame#local-cards-timing QToolButton:hover { background: @darkHover; border-radius: 16px; }
)QSS";

// The rules for plain widgets, filled from the general roles of the theme. A number is written
// with its unit directly behind the placeholder, which works because fill() drops trailing letters
// until a name matches. A new placeholder needs an entry in the second list of styleSheet();
// entries made for partsTemplate are not seen here. Selectors on properties such as variant or
// surface are matched when a widget is polished, so a property changed later takes a fresh polish
// to show.
const char* const styleTemplate = R"QSS(
QDialog, QMessageBox { background: @surface; }
QToolTip { background: @inverseSurface; color: @onInverseSurface; border: none; padding: 5px 9px; border-radius: 6px; }

/* Surfaces */
QWidget[surface="page"] { background: @background; }
QWidget[surface="card"] { background: @cardBackground; border: @cardBorder; border-radius: @cardRadiuspx; margin: @cardMarginpx; }
QWidget[surface="panel"] { background: @surfaceContainerLow; border: none; border-radius: 16px; }
QWidget[surface="dialog"] { background: @surface; border: 1px solid @outlineVariant; border-radius: 24px; }
QWidget[surface="top-bar"] { background: @topBarBackground; border: none; }
QWidget[surface="top-bar"] QLabel { color: @topBarText; }
QWidget[surface="navigation-rail"] { background: @railBackground; border: none; border-right: 1px solid @divider; }
QWidget[surface="bottom-bar"] { background: @barBackground; border: none; border-top: 1px solid @barEdge; }

/* Text */
QLabel { color: @onSurface; }
QLabel[role="eyebrow"] { color: @primary; font-size: 10px; font-weight: 800; }
QLabel[role="headline"] { color: @onSurface; font-size: 28px; font-weight: 800; }
QLabel[role="title"] { color: @onSurface; font-size: 22px; font-weight: 400; }
QLabel[role="subtitle"] { color: @onSurface; font-size: 16px; font-weight: 600; }
QLabel[role="body"] { color: @onSurface; font-size: 14px; }
QLabel[role="secondary"] { color: @onSurfaceVariant; }
QLabel[role="caption"] { color: @onSurfaceVariant; font-size: 12px; }
QLabel[role="error"], QLabel[role="field-error"] { color: @error; }
QLabel[role="success"] { color: @success; }
QLabel[role="top-bar-title"] { color: @topBarText; font-size: 20px; font-weight: 700; }
QLabel[role="icon"] { color: @primary; }
QLabel[role="badge"] { background: @secondaryContainer; color: @onSecondaryContainer; border-radius: 10px; padding: 2px 10px; font-size: 12px; font-weight: 600; }

/* Buttons. Keyboard focus shows as a ring in the button's own shape: buttons without an outline
   carry a transparent 2 px border (taken from their padding) that takes the ring's colour. */
QPushButton, QToolButton[variant="outlined"] {
    background: transparent; color: @primary; border: 1px solid @outline; border-radius: @buttonRadiuspx;
    padding: @buttonPaddingYpx @buttonPaddingXpx; font-size: 14px; font-weight: 500; min-height: 18px;
}
QPushButton:hover, QToolButton[variant="outlined"]:hover { background: @primaryHover; }
QPushButton:pressed, QToolButton[variant="outlined"]:pressed { background: @primaryPressed; }
QPushButton:disabled, QToolButton[variant="outlined"]:disabled { color: @disabledText; border-color: @disabledFill; }
QPushButton:focus, QToolButton[variant="outlined"]:focus { border-color: @primary; }

QPushButton[variant="filled"], QToolButton[variant="filled"] {
    background: @buttonBackground; color: @buttonText; border: 2px solid transparent; border-radius: @buttonRadiuspx;
    padding: @buttonRingPaddingYpx @buttonRingPaddingXpx; font-size: @buttonFontPxpx; font-weight: @buttonWeight;
}
QPushButton[variant="filled"]:hover, QToolButton[variant="filled"]:hover { background: @buttonHover; }
QPushButton[variant="filled"]:pressed, QToolButton[variant="filled"]:pressed { background: @buttonPressed; }
QPushButton[variant="filled"]:focus, QToolButton[variant="filled"]:focus { background: @buttonHover; border-color: @buttonFocusRing; }
QPushButton[variant="filled"]:disabled, QToolButton[variant="filled"]:disabled { background: @disabledFill; color: @disabledText; }

QPushButton[variant="danger"], QToolButton[variant="danger"] {
    background: @error; color: @onError; border: 2px solid transparent; border-radius: @buttonRadiuspx;
    padding: @buttonRingPaddingYpx @buttonRingPaddingXpx; font-size: @buttonFontPxpx; font-weight: @buttonWeight;
}
QPushButton[variant="danger"]:hover, QToolButton[variant="danger"]:hover { background: @errorHover; }
QPushButton[variant="danger"]:focus, QToolButton[variant="danger"]:focus { border-color: @errorFocusRing; }
QPushButton[variant="danger"]:disabled, QToolButton[variant="danger"]:disabled { background: @disabledFill; color: @disabledText; }

QPushButton[variant="tonal"], QToolButton[variant="tonal"] {
    background: @secondaryContainer; color: @onSecondaryContainer; border: 2px solid transparent; border-radius: @buttonRadiuspx;
    padding: 8px 18px; font-size: 14px; font-weight: 500;
}
QPushButton[variant="tonal"]:hover, QToolButton[variant="tonal"]:hover { background: @tonalHover; }
QPushButton[variant="tonal"]:pressed, QToolButton[variant="tonal"]:pressed { background: @tonalPressed; }
QPushButton[variant="tonal"]:focus, QToolButton[variant="tonal"]:focus { border-color: @primary; }
QPushButton[variant="tonal"]:disabled, QToolButton[variant="tonal"]:disabled { background: @disabledFill; color: @disabledText; }

QPushButton[variant="text"], QToolButton[variant="text"] {
    background: transparent; color: @primary; border: 2px solid transparent; border-radius: @buttonRadiuspx;
    padding: 8px 10px; font-size: 14px; font-weight: 500;
}
QPushButton[variant="text"]:hover, QToolButton[variant="text"]:hover { background: @primaryHover; }
QPushButton[variant="text"]:pressed, QToolButton[variant="text"]:pressed { background: @primaryPressed; }
QPushButton[variant="text"]:focus, QToolButton[variant="text"]:focus { border-color: @primary; }
QPushButton[variant="text"]:disabled, QToolButton[variant="text"]:disabled { color: @disabledText; }

QToolButton { background: transparent; border: 2px solid transparent; border-radius: 10px; padding: 4px; color: @onSurfaceVariant; }
QToolButton:hover { background: @onSurfaceHover; }
QToolButton:pressed { background: @onSurfacePressed; }
QToolButton:focus { border-color: @primary; }
QToolButton[variant="icon"] { border-radius: 20px; padding: 6px; }
QToolButton[variant="icon"]:checked { background: @secondaryContainer; color: @onSecondaryContainer; }
QToolButton::menu-indicator { image: none; width: 0px; }

QPushButton[variant="chip"], QToolButton[variant="chip"] {
    background: transparent; color: @onSurfaceVariant; border: 1px solid @outlineVariant; border-radius: 8px;
    padding: 6px 12px; font-size: 13px; font-weight: 500;
}
QPushButton[variant="chip"]:hover, QToolButton[variant="chip"]:hover { background: @onSurfaceHover; }
QPushButton[variant="chip"]:checked, QToolButton[variant="chip"]:checked {
    background: @secondaryContainer; color: @onSecondaryContainer; border-color: @secondaryContainer;
}
QPushButton[variant="chip"]:focus, QToolButton[variant="chip"]:focus { border-color: @primary; }
QPushButton[variant="chip"]:disabled, QToolButton[variant="chip"]:disabled { color: @disabledText; border-color: @disabledFill; }
/* The chosen one of a set (the active review plan) cannot be pressed but reads as chosen, not greyed. */
QPushButton[variant="chip"][active="true"], QPushButton[variant="chip"][active="true"]:disabled {
    background: @secondaryContainer; color: @onSecondaryContainer; border-color: @secondaryContainer; font-weight: 600;
}

/* Navigation */
QToolButton[nav="rail"] {
    background: transparent; border: 2px solid transparent; border-radius: 16px; padding: 6px 4px; margin: 2px 8px;
    color: @railLabel; font-size: 12px; font-weight: 600;
}
QToolButton[nav="rail"]:hover { background: @onSurfaceHover; }
QToolButton[nav="rail"]:checked { background: @railIndicator; color: @railLabelSelected; font-weight: @railLabelSelectedWeight; }
QToolButton[nav="bar"] {
    background: transparent; border: 2px solid transparent; border-radius: 16px; padding: 4px 8px; margin: 6px 4px;
    color: @barLabel; font-size: 12px; font-weight: @barLabelWeight;
}
QToolButton[nav="bar"]:hover { background: @onSurfaceHover; }
QToolButton[nav="bar"]:checked { background: @barIndicator; color: @barLabelSelected; }
QToolButton[nav="rail"]:focus, QToolButton[nav="bar"]:focus { border-color: @primary; }

/* Dividers */
QFrame[divider="horizontal"], QFrame[frameShape="4"] { background: @divider; border: none; min-height: 1px; max-height: 1px; }
QFrame[divider="vertical"], QFrame[frameShape="5"] { background: @divider; border: none; min-width: 1px; max-width: 1px; }

/* Text fields */
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background: @fieldFill; border: 1px solid @fieldBorder; border-radius: @fieldRadiuspx;
    padding: @fieldPaddingYpx @fieldPaddingXpx; selection-background-color: @selection; selection-color: @onSurface;
}
QTextEdit, QPlainTextEdit { padding: @fieldInnerYpx @fieldInnerXpx; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid @fieldFocusBorder; padding: @fieldFocusPaddingYpx @fieldFocusPaddingXpx;
}
QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid @fieldFocusBorder; padding: @fieldFocusInnerYpx @fieldFocusInnerXpx; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {
    border-color: @fieldDisabledBorder; color: @disabledText;
}
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"] { border: 2px solid @error; padding: @fieldFocusPaddingYpx @fieldFocusPaddingXpx; }
/* A drop-down list opens below its box: placed over the box around the chosen entry, its first
   entries hid behind a scroll arrow. */
QComboBox { combobox-popup: 0; }
QComboBox, QAbstractSpinBox { padding-right: 32px; }
QComboBox:focus, QAbstractSpinBox:focus { padding-right: 31px; }
QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: center right; width: 32px; border: none; background: transparent; }
QComboBox::down-arrow { image: url("@arrowDown"); width: 20px; height: 20px; }
QComboBox::down-arrow:disabled { image: url("@arrowDownDisabled"); }
QAbstractSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 32px; border: none; background: transparent; margin-top: 3px; }
QAbstractSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 32px; border: none; background: transparent; margin-bottom: 3px; }
QAbstractSpinBox::up-arrow { image: url("@arrowUp"); width: 20px; height: 20px; }
QAbstractSpinBox::down-arrow { image: url("@arrowDown"); width: 20px; height: 20px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { image: url("@arrowUpDisabled"); }
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: url("@arrowDownDisabled"); }
/* Lists open as lists (the menu-like popup sized its window without the list's padding and hid the
   last entry behind its scroll arrows) */
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView { background: @surface; border: 1px solid @outlineVariant; border-radius: 8px; padding: 4px; outline: 0; }

/* Lists and tables */
QAbstractItemView { background: @surface; border: none; outline: 0; selection-background-color: @selection; selection-color: @onSurface; alternate-background-color: @surfaceContainerLow; }
QListView::item, QTreeView::item { padding: 8px 10px; border-radius: 8px; color: @onSurface; }
QListView::item:hover, QTreeView::item:hover { background: @onSurfaceHover; }
QListView::item:selected, QTreeView::item:selected { background: @selection; color: @onSurface; }
QTableView { gridline-color: @divider; }
QTableView::item { padding: 6px 8px; }
QTableView::item:selected { background: @selection; color: @onSurface; }
QHeaderView { background: transparent; border: none; }
QHeaderView::section { background: @surfaceContainerLow; color: @onSurfaceVariant; border: none; border-bottom: 1px solid @divider; padding: 8px 10px; font-weight: 600; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }

/* Scroll bars */
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 3px; min-height: 36px; margin: 0 1px; }
QScrollBar::handle:horizontal { background: @scrollHandle; border-radius: 3px; min-width: 36px; margin: 1px 0; }
QScrollBar::handle:hover { background: @scrollHandleHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

/* Progress and sliders */
QProgressBar { background: @track; border: none; border-radius: 3px; min-height: 6px; max-height: 6px; color: transparent; text-align: center; }
QProgressBar::chunk { background: @primary; border-radius: 3px; }
QSlider::groove:horizontal { height: 4px; background: @track; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @primary; border-radius: 2px; }
QSlider::handle:horizontal { background: @primary; width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; }
QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled { background: @disabledText; }
QSlider::groove:vertical { width: 4px; background: @track; border-radius: 2px; }
QSlider::add-page:vertical { background: @primary; border-radius: 2px; }
QSlider::handle:vertical { background: @primary; width: 16px; height: 16px; margin: 0 -6px; border-radius: 8px; }

/* Tabs */
QTabWidget::pane { border: none; }
QTabBar::tab { background: transparent; color: @onSurfaceVariant; padding: 9px 14px; border: none; border-bottom: 2px solid transparent; font-weight: 500; }
QTabBar::tab:hover { color: @onSurface; }
QTabBar::tab:selected { color: @primary; border-bottom: 2px solid @primary; font-weight: 600; }

/* Menus */
QMenu { background: @surface; border: 1px solid @outlineVariant; padding: 6px; }
QMenu::item { padding: 8px 28px 8px 14px; border-radius: 8px; color: @onSurface; background: transparent; }
QMenu::item:selected { background: @selection; }
QMenu::item:disabled { color: @disabledText; }
QMenu::separator { height: 1px; background: @divider; margin: 6px 8px; }
QMenu::icon { padding-left: 8px; }

/* Check boxes and radio buttons keep the native indicators */
QCheckBox, QRadioButton { color: @onSurface; spacing: 8px; }
QCheckBox:disabled, QRadioButton:disabled { color: @disabledText; }
QGroupBox { border: 1px solid @outlineVariant; border-radius: 12px; margin-top: 18px; padding: 12px; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0 4px; color: @onSurfaceVariant; }
)QSS";

// The order is the order of preference: Qt goes through the families until one is installed, and
// these three are found on macOS, Windows and Linux in turn. The list is built once and handed out
// by reference.
const QStringList& chineseFonts()
{
    static const QStringList fonts{QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei"),
                                   QStringLiteral("Noto Sans CJK SC")};
    return fonts;
}

// Style sheets take images only from files: the arrows of combo and spin boxes are drawn from
// the icon font once per colour. They are kept in the program's cache folder, so later starts
// find them drawn (drawing and writing them cost every start several milliseconds before the first
// frame); each is written whole or not at all. Without a cache folder, a private folder that lives
// as long as the program holds them.
QString glyphFolder()
{
    // The folder is settled on the first call and kept, and so is a failure: an empty result means
    // that glyphImage() gives no picture for the rest of the run.
    static const QString folder = [] {
        // The sheet names the files in quotes: a folder whose name could end the quote is not used.
        const auto quotable = [](const QString& path) {
            // An empty path is turned down too: writableLocation() returns one when there is no
            // such place, and QDir would take it for the current directory. Only the parent has to
            // be checked, as the name added to it below holds neither a quote nor a backslash.
            return !path.isEmpty() && !path.contains(QLatin1Char('"')) && !path.contains(QLatin1Char('\\'));
        };
        // The name changes whenever the drawing does.
        const QString name = QStringLiteral("theme-arrows-1");
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // mkpath() also succeeds when the folder is already there, the usual case after the first
        // start. If it cannot be created, for example on a read-only disk, the code goes on to the
        // temporary folder.
        if (quotable(cache) && QDir(cache).mkpath(name))
            return QDir(cache).filePath(name);
        // Static, because QTemporaryDir deletes its folder when it is destroyed: an ordinary local
        // would take the folder away as the lambda returned. Standing behind the return above, it
        // is created only when the cache folder cannot be used. The six X are replaced by random
        // characters.
        static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("veldmark-theme-XXXXXX")));
        return dir.isValid() && quotable(dir.path()) ? dir.path() : QString();
    }();
    return folder;
}

// Returns the path of a picture of the glyph in that colour and draws it only when no file of that
// name exists. An empty string means failure, and the sheet then gets an empty url().
QString glyphImage(const QString& glyph, const QColor& color)
{
    const QString folder = glyphFolder();
    if (folder.isEmpty())
        return {};
    // The colour is part of the file name together with its alpha: expand_more in 0xFF475569
    // becomes expand_more-ff475569.png, where mid(1) has dropped the #. The enabled and the
    // disabled arrow thus get a file each, and the other theme's arrows can lie beside them.
    const QString path = QDir(folder).filePath(glyph + QLatin1Char('-') + color.name(QColor::HexArgb).mid(1) + QStringLiteral(".png"));
    // A file that is there is used without being opened. Its name fixes the glyph and the colour
    // but not the size, so after a change to the drawing below the old pictures stay in use unless
    // the folder gets a new name.
    if (!QFile::exists(path)) {
        // 40 px is twice the 20 px at which the main sheet shows the arrows; the dark drop-downs
        // scale the same picture to 16 and 12 px.
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size holds undefined pixels, and the glyph covers only part of it.
        // Without the fill the rest could be noise.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icons::icon(glyph, color, 40).paint(&painter, image.rect());
        // Painting has to be finished before save() reads the pixels; left alone, the painter
        // would stay active until the end of the block, past the save.
        painter.end();
        // The format named: from the suffix alone the writer loads every image plugin to ask it.
        QSaveFile file(path);
        // The three steps run in order and stop at the first failure. QSaveFile writes to a
        // temporary file and only commit() gives it the final name, so after a failed open or save
        // nothing appears under `path` and the next call tries again.
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return {};
    }
    return path;
}

// The one theme in force. It starts as classic() so that current() has colours to give before the
// first apply(); applied() tells that default from a classic theme that was really applied.
// apply() assigns into this object, so its address stays the same for the whole run.
AppTheme& currentTheme()
{
    static AppTheme theme = KorrinTheme::classic();
    return theme;
}

// Turns true in the first apply() that finds a QApplication and is not reset. It makes that first
// call run even for the classic layout, which currentTheme() already holds.
bool& applied()
{
    static bool value = false;
    return value;
}

// The holds alive, the layout whose look the widgets carry (none before the first apply), and
// whether a change of theme waits for the holds to go.
int& restyleHolds()
{
    // A count and not a flag, since holds may overlap: with two alive, the first to go leaves 1
    // and the restyle still waits for the second. Each ThemeRestyleHold adds one and takes it off
    // once, in release() or in its destructor.
    static int count = 0;
    return count;
}

// Can differ from currentTheme().layout: apply() changes the theme at once, and this follows only
// when restyle() runs. Being empty at the start, it equals no layout, so the first restyle() is
// not skipped.
std::optional<LocalMediaLayout>& styledLayout()
{
    static std::optional<LocalMediaLayout> layout;
    return layout;
}

// Set by apply() when holds keep it from restyling, and cleared by restyle(). The end of the last
// hold checks it, so a hold during which the theme did not change costs no restyle.
bool& restyleWaits()
{
    static bool waits = false;
    return waits;
}

// Brings the widgets to the theme in force by way of the application's font, palette and style
// sheet, and then tells the listeners. apply() calls it directly; the end of the last hold calls
// it when a change was waiting.
void restyle()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const AppTheme& theme = currentTheme();
    // Cleared before the early return, so that a request which turns out to need no work is
    // settled as well and no later hold picks it up again.
    restyleWaits() = false;
    // Compares with the look the widgets have, not with the last request. With classic shown, if
    // cards and then classic again are applied during a hold, the two agree when the hold ends and
    // nothing is rebuilt. The layout stands for the whole theme here: a change of colours under
    // the same layout would not be noticed.
    if (!app || styledLayout() == theme.layout)
        return;
    // Recorded before anything is installed. Should a handler called from below enter restyle()
    // again for the same layout, it returns at the check above instead of styling a second time.
    styledLayout() = theme.layout;
    // Font and palette go first and the sheet last, because the sheet leans on both: rules with
    // palette(highlight) take their colour from the palette, and a size or family that a rule
    // leaves out comes from the font.
    QApplication::setFont(theme.font());
    QApplication::setPalette(theme.palette());
    app->setStyleSheet(theme.styleSheet());
    // Sent last, so a listener that measures or repaints in response already finds the new font,
    // palette and sheet in place.
    Q_EMIT KorrinTheme::notifier()->changed();
}

// Covers each shown window with a picture of its old look that fades out over 200 ms.
void fadeFromCurrentLook()
{
    // Has to run while the old theme is still in force, not just before the restyle: icons look up
    // their colours in currentTheme() as they are drawn, so after the change the pictures would
    // mix new icons with the old sheet.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A hidden, minimised or empty window has nothing on screen to fade from.
        if (!window->isVisible() || window->isMinimized() || window->size().isEmpty())
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        // A child of the window, so it is destroyed with it if the window goes away during the
        // fade. A child added to a window that is already shown stays hidden until show(), which
        // keeps the cover out of the picture grabbed below.
        auto* cover = new QLabel(window);
        cover->setObjectName(QStringLiteral("theme-transition"));
        // Clicks reach the controls beneath, so the window can be used during the fade.
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover->setPixmap(window->grab());
        cover->setGeometry(window->rect());
        auto* opacity = new QGraphicsOpacityEffect(cover);
        // A child widget has no opacity of its own, as windowOpacity works for top-level windows
        // only; the effect supplies a property that can be animated. The label takes ownership of
        // it.
        cover->setGraphicsEffect(opacity);
        cover->show();
        // The cover is not in the window's layout: its place comes from the geometry set above,
        // and raise() puts it on top of its siblings.
        cover->raise();
        auto* fade = new QPropertyAnimation(opacity, "opacity", cover);
        fade->setDuration(200);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        // Deleting the cover also deletes the effect and the animation, which belong to it. It is
        // deferred because the signal comes from the animation itself, which is still running its
        // own code at that moment.
        QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
        fade->start();
    }
}

} // namespace

// Gives other code the same notation as the sheets here, so a rule built elsewhere from a theme
// colour keeps its alpha.
QString cssColor(const QColor& color)
{
    return css(color);
}

// Maps a role to a field of this theme, so an icon can store the role and ask for the colour when
// it is drawn. There is no default case, which lets the compiler warn about a role added to the
// enum without an entry here.
QColor AppTheme::color(ThemeColor role) const
{
    switch (role) {
    case ThemeColor::primary: return primary;
    case ThemeColor::onPrimary: return onPrimary;
    case ThemeColor::primaryContainer: return primaryContainer;
    case ThemeColor::onPrimaryContainer: return onPrimaryContainer;
    case ThemeColor::secondary: return secondary;
    case ThemeColor::secondaryContainer: return secondaryContainer;
    case ThemeColor::onSecondaryContainer: return onSecondaryContainer;
    case ThemeColor::surface: return surface;
    case ThemeColor::onSurface: return onSurface;
    case ThemeColor::onSurfaceVariant: return onSurfaceVariant;
    case ThemeColor::outline: return outline;
    case ThemeColor::outlineVariant: return outlineVariant;
    case ThemeColor::surfaceContainerLow: return surfaceContainerLow;
    case ThemeColor::surfaceContainer: return surfaceContainer;
    case ThemeColor::surfaceContainerHigh: return surfaceContainerHigh;
    case ThemeColor::background: return background;
    case ThemeColor::topBarText: return topBarText;
    case ThemeColor::divider: return divider;
    case ThemeColor::error: return error;
    case ThemeColor::success: return success;
    case ThemeColor::warning: return warning;
    // The two nav roles read the general rail fields, not those of `shell`. In classic() both are
    // the same, but light() gives the home shell a dark rail with its own icon colours, which
    // these roles do not return.
    case ThemeColor::navIcon: return railIcon;
    case ThemeColor::navIconSelected: return railIconSelected;
    }
    return onSurface;
}

QFont AppTheme::font() const
{
    QFont f;
    f.setFamilies(KorrinTheme::fontFamilies());
    // A pixel size and not a point size: the sheet gives its font sizes and paddings in pixels
    // too, so text and boxes keep their proportions whatever the screen's point resolution is.
    f.setPixelSize(14);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Serves what the style sheet does not settle: controls that Fusion draws, painting code that asks
// a widget for its palette, and the sheet's own palette(highlight) references.
QPalette AppTheme::palette() const
{
    QPalette p;
    // The same 38 % of the text colour that styleSheet() uses for @disabledText, so disabled text
    // matches whether a rule or the palette colours it.
    const QColor disabledText = withAlpha(onSurface, 0.38);
    // Active and Inactive get the same colours, so a window keeps its selection colour when it
    // loses the focus. The disabled group differs only in its three text roles and its highlight,
    // but every role is still set for it, because the groups of a palette are stored separately.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, background);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : onSurface);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, surfaceContainerLow);
        p.setColor(group, QPalette::Text, disabled ? disabledText : onSurface);
        // None of the templates has a rule for placeholder text in fields, so the hint in an empty
        // field takes its colour from here.
        p.setColor(group, QPalette::PlaceholderText, fieldHint);
        p.setColor(group, QPalette::Button, surface);
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : onSurface);
        p.setColor(group, QPalette::BrightText, onPrimary);
        // Message dialogs read this role through palette(highlight) for their text and filled
        // buttons, so they take the theme's primary without a placeholder.
        p.setColor(group, QPalette::Highlight, disabled ? outlineVariant : primary);
        p.setColor(group, QPalette::HighlightedText, onPrimary);
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::LinkVisited, primary);
        p.setColor(group, QPalette::ToolTipBase, inverseSurface);
        p.setColor(group, QPalette::ToolTipText, onInverseSurface);
        p.setColor(group, QPalette::Light, surface);
        p.setColor(group, QPalette::Midlight, surfaceContainerLow);
        p.setColor(group, QPalette::Mid, outlineVariant);
        p.setColor(group, QPalette::Dark, outline);
        p.setColor(group, QPalette::Shadow, withAlpha(Qt::black, 0.2));
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        // The role exists from Qt 6.6 on; without the version check this line would not compile
        // against an older Qt.
        p.setColor(group, QPalette::Accent, primary);
#endif
    }
    return p;
}

// The sheet of the dark screens, separate from styleSheet(): restyle() does not install it. Both
// layouts get the same dark colours from setSharedParts(), so the text is the same whichever of
// them is in force.
QString AppTheme::darkStyleSheet() const
{
    const Dark& d = dark;
    // Names that begin alike need no particular order here: fill() tries the longest first, so
    // @darkTextMuted is not read as @darkText. The two arrow entries turn a colour into a file,
    // drawn the first time it is needed, whose path goes between the quotes of url().
    return fill(QString::fromUtf8(darkTemplate),
                {
                    {QStringLiteral("darkBackground"), css(d.background)},
                    {QStringLiteral("darkSurface"), css(d.surface)},
                    {QStringLiteral("darkControlBar"), css(d.controlBar)},
                    {QStringLiteral("darkMenu"), css(d.menu)},
                    {QStringLiteral("darkKeyboard"), css(d.keyboard)},
                    {QStringLiteral("darkField"), css(d.field)},
                    {QStringLiteral("darkFieldHover"), css(d.fieldHover)},
                    {QStringLiteral("darkFieldBorder"), css(d.fieldBorder)},
                    {QStringLiteral("darkTrack"), css(d.track)},
                    {QStringLiteral("darkText"), css(d.text)},
                    {QStringLiteral("darkTextSecondary"), css(d.textSecondary)},
                    {QStringLiteral("darkTextMuted"), css(d.textMuted)},
                    {QStringLiteral("darkTextFaint"), css(d.textFaint)},
                    {QStringLiteral("darkTextDisabled"), css(d.textDisabled)},
                    {QStringLiteral("darkHover"), css(d.hover)},
                    {QStringLiteral("darkRowHover"), css(d.rowHover)},
                    {QStringLiteral("darkLine"), css(d.line)},
                    {QStringLiteral("darkScrollHandle"), css(d.scrollHandle)},
                    {QStringLiteral("darkScrollHandleHover"), css(d.scrollHandleHover)},
                    {QStringLiteral("darkGrip"), css(d.grip)},
                    {QStringLiteral("darkAccent"), css(d.accent)},
                    {QStringLiteral("darkSelection"), css(d.selection)},
                    {QStringLiteral("darkLink"), css(d.link)},
                    {QStringLiteral("darkSuccess"), css(d.success)},
                    {QStringLiteral("darkWarning"), css(d.warning)},
                    {QStringLiteral("darkIdle"), css(d.idle)},
                    {QStringLiteral("darkCurrent"), css(d.current)},
                    {QStringLiteral("darkRailSelected"), css(d.railSelected)},
                    {QStringLiteral("darkRailEdge"), css(d.railEdge)},
                    {QStringLiteral("darkTranslationStrip"), css(d.translationStrip)},
                    {QStringLiteral("darkMask"), css(d.mask)},
                    {QStringLiteral("darkTimeline"), css(d.timeline)},
                    {QStringLiteral("darkArrow"), glyphImage(QStringLiteral("expand_more"), d.iconMuted)},
                    {QStringLiteral("darkArrowDisabled"), glyphImage(QStringLiteral("expand_more"), d.iconDisabled)},
                });
}

// Fills the two templates separately and joins them. Each has its own list, so a name used in
// both, such as @primary or @error, is entered twice, and the two entries have to change together.
QString AppTheme::styleSheet() const
{
    // 12 % of the text colour fills disabled buttons and, in light(), outlines disabled fields.
    // The text on them is the same colour at 38 %, so it still stands out from the fill.
    const QColor disabledFill = withAlpha(onSurface, 0.12);
    // The text goes in behind "border: " in the card rule and may therefore carry a second
    // declaration. In classic() the rule gets a 1 px border followed by a border-bottom of 2 px,
    // and the template's own semicolon closes the last one. The bottom edge has to come second, or
    // the border shorthand would reset it.
    const QString cardBorderCss = cardShadow
        // A hairline that darkens at the bottom edge stands in for the classic card's shadow.
        ? QStringLiteral("1px solid %1; border-bottom: 2px solid %2").arg(css(cardBorder), css(withAlpha(Qt::black, 0.12)))
        : QStringLiteral("1px solid %1").arg(css(cardBorder));
    // Writes the bare number. The template adds px for lengths, and the font weights go through
    // the same helper with no unit at all.
    const auto px = [](int v) { return QString::number(v); };
    const AppTheme::Shell& sh = shell;
    const AppTheme::Library& l = library;
    // Besides the colours of the theme in force, this list asks classic() and light() for their
    // brand colours, because the rules for the settings tiles name both layouts, each in its own
    // colour, whichever is chosen. The focus rings have no field in AppTheme: they are mixed here
    // from the fill, 45 % towards black.
    const QString parts = fill(QString::fromUtf8(partsTemplate),
                {
                    {QStringLiteral("primary"), css(primary)},
                    {QStringLiteral("primaryFocusRing"), css(blend(primary, Qt::black, 0.45))},
                    {QStringLiteral("onSurfaceVariant"), css(onSurfaceVariant)},
                    {QStringLiteral("onSurfaceHover"), css(withAlpha(onSurface, 0.06))},
                    {QStringLiteral("outlineVariant"), css(outlineVariant)},
                    {QStringLiteral("outline"), css(outline)},
                    {QStringLiteral("secondaryContainer"), css(secondaryContainer)},
                    {QStringLiteral("onSecondaryContainer"), css(onSecondaryContainer)},
                    {QStringLiteral("disabledText"), css(withAlpha(onSurface, 0.38))},
                    {QStringLiteral("error"), css(error)},
                    {QStringLiteral("onError"), css(onError)},
                    {QStringLiteral("errorHover"), css(blend(error, onError, 0.08))},
                    {QStringLiteral("errorSoft"), css(withAlpha(error, 0.08))},
                    {QStringLiteral("errorFocusRing"), css(blend(error, Qt::black, 0.45))},
                    {QStringLiteral("barBackground"), css(barBackground)},
                    {QStringLiteral("divider"), css(divider)},
                    {QStringLiteral("classicBrand"), css(KorrinTheme::classic().brand)},
                    {QStringLiteral("cardsBrand"), css(KorrinTheme::light().brand)},
                    {QStringLiteral("shellRailBackground"), css(sh.railBackground)},
                    {QStringLiteral("shellRailDivider"), css(sh.railDivider)},
                    {QStringLiteral("shellTopBarBackground"), css(sh.topBarBackground)},
                    {QStringLiteral("shellTopBarBorder"), css(sh.topBarBorder)},
                    {QStringLiteral("shellTitle"), css(sh.title)},
                    {QStringLiteral("shellEyebrow"), css(sh.eyebrow)},
                    {QStringLiteral("shellAccountHover"), css(sh.accountHover)},
                    {QStringLiteral("shellAccount"), css(sh.account)},
                    {QStringLiteral("shellBannerBackground"), css(sh.bannerBackground)},
                    {QStringLiteral("shellBannerBorder"), css(sh.bannerBorder)},
                    {QStringLiteral("shellBannerText"), css(sh.bannerText)},
                    {QStringLiteral("signInVisualBackground"), css(signIn.visualBackground)},
                    {QStringLiteral("signInVisualEyebrow"), css(signIn.visualEyebrow)},
                    {QStringLiteral("signInVisualHeadline"), css(signIn.visualHeadline)},
                    {QStringLiteral("signInVisualText"), css(signIn.visualText)},
                    {QStringLiteral("signInErrorText"), css(signIn.errorText)},
                    {QStringLiteral("signInErrorBackground"), css(signIn.errorBackground)},
                    {QStringLiteral("signInMessageError"), css(signIn.messageError)},
                    {QStringLiteral("signInMessageSuccess"), css(signIn.messageSuccess)},
                    {QStringLiteral("dialogBackground"), css(dialog.background)},
                    {QStringLiteral("dialogTitle"), css(dialog.title)},
                    {QStringLiteral("dialogLine"), css(dialog.line)},
                    {QStringLiteral("dialogTextHover"), css(dialog.textHover)},
                    {QStringLiteral("dialogTonalHover"), css(dialog.tonalHover)},
                    {QStringLiteral("dialogTonalText"), css(dialog.tonalText)},
                    {QStringLiteral("dialogTonal"), css(dialog.tonal)},
                    {QStringLiteral("noticeBackground"), css(noticeBackground)},
                    {QStringLiteral("noticeText"), css(noticeText)},
                    {QStringLiteral("libraryBackground"), css(l.background)},
                    {QStringLiteral("libraryBarBackground"), css(l.barBackground)},
                    {QStringLiteral("libraryBarText"), css(l.barText)},
                    {QStringLiteral("libraryReviewChipText"), css(l.reviewChipText)},
                    {QStringLiteral("libraryReviewChipBackground"), css(l.reviewChipBackground)},
                    {QStringLiteral("libraryReviewChipBorder"), css(l.reviewChipBorder)},
                    {QStringLiteral("librarySelectionBackground"), css(l.selectionBackground)},
                    {QStringLiteral("librarySelectionBorder"), css(l.selectionBorder)},
                    {QStringLiteral("librarySelectionText"), css(l.selectionText)},
                    {QStringLiteral("libraryAccentTrack"), css(l.accentTrack)},
                    {QStringLiteral("libraryAccentHover"), css(l.accentHover)},
                    {QStringLiteral("libraryAccent"), css(l.accent)},
                    {QStringLiteral("libraryAccentFocusRing"), css(blend(l.accent, Qt::black, 0.45))},
                    {QStringLiteral("libraryAmberFocusRing"), css(blend(l.amber, Qt::black, 0.45))},
                    {QStringLiteral("libraryBody"), css(l.body)},
                    {QStringLiteral("librarySurface"), css(l.surface)},
                    {QStringLiteral("libraryBorder"), css(l.border)},
                    {QStringLiteral("libraryAmberHover"), css(l.amberHover)},
                    {QStringLiteral("libraryAmber"), css(l.amber)},
                    {QStringLiteral("libraryTrack"), css(l.track)},
                    {QStringLiteral("libraryGreyText"), css(l.greyText)},
                    {QStringLiteral("libraryDanger"), css(l.danger)},
                    {QStringLiteral("libraryMuted"), css(l.muted)},
                    {QStringLiteral("libraryDisabled"), css(l.disabled)},
                    {QStringLiteral("libraryCardBorder"), css(l.cardBorder)},
                    {QStringLiteral("libraryText"), css(l.text)},
                    {QStringLiteral("libraryHover"), css(l.hover)},
                    {QStringLiteral("libraryFaint"), css(l.faint)},
                    {QStringLiteral("libraryFieldBackground"), css(l.fieldBackground)},
                    {QStringLiteral("libraryDialogText"), css(l.dialogText)},
                });
    // The general rules come first and `parts` after them, because on equal specificity the later
    // rule wins. Hover and pressed shades are derived here, so a theme sets only the base colour:
    // 0xFF2F80ED with white text gives #408aee for the hover at 8 % and #4c92f0 for pressed at 14
    // %. A top bar with alpha 0 is written as the word transparent.
    return fill(QString::fromUtf8(styleTemplate),
                {
                    {QStringLiteral("primary"), css(primary)},
                    {QStringLiteral("onPrimary"), css(onPrimary)},
                    {QStringLiteral("secondaryContainer"), css(secondaryContainer)},
                    {QStringLiteral("onSecondaryContainer"), css(onSecondaryContainer)},
                    {QStringLiteral("surface"), css(surface)},
                    {QStringLiteral("onSurface"), css(onSurface)},
                    {QStringLiteral("onSurfaceVariant"), css(onSurfaceVariant)},
                    {QStringLiteral("outline"), css(outline)},
                    {QStringLiteral("outlineVariant"), css(outlineVariant)},
                    {QStringLiteral("surfaceContainerLow"), css(surfaceContainerLow)},
                    {QStringLiteral("inverseSurface"), css(inverseSurface)},
                    {QStringLiteral("onInverseSurface"), css(onInverseSurface)},
                    {QStringLiteral("error"), css(error)},
                    {QStringLiteral("onError"), css(onError)},
                    {QStringLiteral("errorHover"), css(blend(error, onError, 0.08))},
                    {QStringLiteral("success"), css(success)},
                    {QStringLiteral("background"), css(background)},
                    {QStringLiteral("topBarBackground"), topBarBackground.alpha() == 0 ? QStringLiteral("transparent") : css(topBarBackground)},
                    {QStringLiteral("topBarText"), css(topBarText)},
                    {QStringLiteral("cardBackground"), css(cardBackground)},
                    {QStringLiteral("cardBorder"), cardBorderCss},
                    {QStringLiteral("cardRadius"), px(cardRadius)},
                    {QStringLiteral("cardMargin"), px(cardMargin)},
                    {QStringLiteral("buttonBackground"), css(buttonBackground)},
                    {QStringLiteral("buttonText"), css(buttonText)},
                    {QStringLiteral("buttonHover"), css(blend(buttonBackground, buttonText, 0.08))},
                    {QStringLiteral("buttonPressed"), css(blend(buttonBackground, buttonText, 0.14))},
                    {QStringLiteral("buttonRadius"), px(buttonRadius)},
                    {QStringLiteral("buttonPaddingX"), px(buttonPaddingX)},
                    // Borderless buttons keep a 2 px ring border: it comes out of their padding.
                    {QStringLiteral("buttonRingPaddingY"), px(buttonPaddingY - 2)},
                    {QStringLiteral("buttonRingPaddingX"), px(buttonPaddingX - 2)},
                    {QStringLiteral("buttonFocusRing"), css(blend(buttonBackground, Qt::black, 0.45))},
                    {QStringLiteral("errorFocusRing"), css(blend(error, Qt::black, 0.45))},
                    {QStringLiteral("buttonPaddingY"), px(buttonPaddingY)},
                    {QStringLiteral("buttonFontPx"), px(buttonFontPx)},
                    {QStringLiteral("buttonWeight"), px(buttonWeight)},
                    {QStringLiteral("tonalHover"), css(blend(secondaryContainer, onSecondaryContainer, 0.08))},
                    {QStringLiteral("tonalPressed"), css(blend(secondaryContainer, onSecondaryContainer, 0.12))},
                    {QStringLiteral("primaryHover"), css(withAlpha(primary, 0.08))},
                    {QStringLiteral("primaryPressed"), css(withAlpha(primary, 0.14))},
                    {QStringLiteral("onSurfaceHover"), css(withAlpha(onSurface, 0.06))},
                    {QStringLiteral("onSurfacePressed"), css(withAlpha(onSurface, 0.10))},
                    {QStringLiteral("disabledFill"), css(disabledFill)},
                    {QStringLiteral("disabledText"), css(withAlpha(onSurface, 0.38))},
                    {QStringLiteral("selection"), css(withAlpha(primary, 0.14))},
                    {QStringLiteral("fieldFill"), css(fieldFill)},
                    {QStringLiteral("fieldBorder"), css(fieldBorder)},
                    {QStringLiteral("fieldFocusBorder"), css(fieldFocusBorder)},
                    {QStringLiteral("fieldDisabledBorder"), fieldBorderOnlyWhenEnabled ? QStringLiteral("transparent") : css(disabledFill)},
                    {QStringLiteral("fieldRadius"), px(fieldRadius)},
                    {QStringLiteral("fieldPaddingX"), px(fieldPaddingX)},
                    {QStringLiteral("fieldPaddingY"), px(fieldPaddingY)},
                    // The focus border is one pixel wider: take it from the padding so the text stays put.
                    {QStringLiteral("fieldFocusPaddingX"), px(fieldPaddingX - 1)},
                    {QStringLiteral("fieldFocusPaddingY"), px(fieldPaddingY - 1)},
                    // Multi-line editors add the document margin (4) inside the padding.
                    {QStringLiteral("fieldInnerX"), px(fieldPaddingX - 4)},
                    {QStringLiteral("fieldInnerY"), px(fieldPaddingY - 4)},
                    {QStringLiteral("fieldFocusInnerX"), px(fieldPaddingX - 5)},
                    {QStringLiteral("fieldFocusInnerY"), px(fieldPaddingY - 5)},
                    {QStringLiteral("railBackground"), css(railBackground)},
                    {QStringLiteral("railIndicator"), css(railIndicator)},
                    {QStringLiteral("railLabelSelectedWeight"), px(railLabelSelectedWeight)},
                    {QStringLiteral("railLabelSelected"), css(railLabelSelected)},
                    {QStringLiteral("railLabel"), css(railLabel)},
                    {QStringLiteral("barBackground"), css(barBackground)},
                    {QStringLiteral("barEdge"), css(withAlpha(Qt::black, 0.08))},
                    {QStringLiteral("barIndicator"), css(barIndicator)},
                    {QStringLiteral("barLabelSelected"), css(barLabelSelected)},
                    {QStringLiteral("barLabelWeight"), px(barLabelWeight)},
                    {QStringLiteral("barLabel"), css(barLabel)},
                    {QStringLiteral("divider"), css(divider)},
                    {QStringLiteral("track"), css(withAlpha(primary, 0.16))},
                    {QStringLiteral("scrollHandle"), css(withAlpha(onSurface, 0.22))},
                    {QStringLiteral("scrollHandleHover"), css(withAlpha(onSurface, 0.38))},
                    {QStringLiteral("arrowDown"), glyphImage(QStringLiteral("expand_more"), onSurfaceVariant)},
                    {QStringLiteral("arrowUp"), glyphImage(QStringLiteral("expand_less"), onSurfaceVariant)},
                    {QStringLiteral("arrowDownDisabled"), glyphImage(QStringLiteral("expand_more"), withAlpha(onSurface, 0.38))},
                    {QStringLiteral("arrowUpDisabled"), glyphImage(QStringLiteral("expand_less"), withAlpha(onSurface, 0.38))},
                }) + parts;
}

// Builds the theme afresh on every call and returns it by value; styleSheet() calls it as well,
// for one colour. The general fields come first, because the shell's rail fields further down are
// copied from them.
AppTheme KorrinTheme::classic()
{
    AppTheme t;
    t.layout = LocalMediaLayout::classic;
    // Scheme grown from the blue seed 0xFF2F80ED, with the surfaces, text and secondary fixed.
    t.primary = rgb(0xFF1B5FBF);
    t.onPrimary = Qt::white;
    t.primaryContainer = rgb(0xFFD8E2FF);
    t.onPrimaryContainer = rgb(0xFF001A41);
    t.secondary = rgb(0xFFF2994A);
    t.onSecondary = Qt::white;
    t.secondaryContainer = rgb(0xFFDCE5F8);
    t.onSecondaryContainer = rgb(0xFF141C2B);
    t.surface = Qt::white;
    t.onSurface = rgb(0xFF1F2937);
    t.onSurfaceVariant = rgb(0xFF475569);
    t.outline = rgb(0xFF74777F);
    t.outlineVariant = rgb(0xFFC4C6D0);
    t.surfaceContainerLow = rgb(0xFFF3F5F9);
    t.surfaceContainer = rgb(0xFFEDEFF4);
    t.surfaceContainerHigh = rgb(0xFFE7E9EF);
    t.inverseSurface = rgb(0xFF1F2937);
    t.onInverseSurface = rgb(0xFFF1F5F9);
    t.error = rgb(0xFFBA1A1A);
    t.onError = Qt::white;
    t.errorContainer = rgb(0xFFFFDAD6);
    t.success = rgb(0xFF15803D);
    t.warning = rgb(0xFFB45309);

    t.background = rgb(0xFFF7FAFC);
    // Alpha 0 makes the page's background show through the bar; light() uses a solid colour
    // instead.
    t.topBarBackground = Qt::transparent;
    t.topBarText = rgb(0xFF1F2937);
    t.cardBackground = Qt::white;
    // With cardShadow set, this hairline of 6 % black runs round the card, and styleSheet()
    // replaces its bottom edge with 2 px of 12 % black.
    t.cardBorder = withAlpha(Qt::black, 0.06);
    t.cardRadius = 20;
    // The margin is part of the style rule and lies inside the widget: a card widget 300 px wide
    // shows a frame of 276 px. Layouts that place cards side by side already get 24 px between the
    // frames from it.
    t.cardMargin = 12;
    t.cardShadow = true;
    // Filled buttons use a brighter blue than primary, which colours the outlined and text
    // buttons. Their hover, pressed and focus shades are mixed from this field, not from primary.
    t.buttonBackground = rgb(0xFF2F80ED);
    t.buttonText = Qt::white;
    t.buttonRadius = 14;
    // Filled and danger buttons take a 2 px ring border out of the padding: 24 and 14 become 22
    // and 12, and with the border the text sits where it would without one. Neither padding may go
    // below 2.
    t.buttonPaddingX = 24;
    t.buttonPaddingY = 14;
    t.buttonFontPx = 16;
    t.buttonWeight = 600;
    t.fieldFill = rgb(0xFFFBFCFE);
    t.fieldHint = rgb(0xFF94A3B8);
    t.fieldBorder = rgb(0xFFE0E0E0);
    t.fieldFocusBorder = rgb(0xFF2F80ED);
    t.fieldRadius = 12;
    // From 14 and 12 the sheet derives the other paddings of fields: 13 and 11 with the 2 px focus
    // border, 10 and 8 in multi-line editors, 9 and 7 there with focus. 5 is the most that is
    // taken off, so neither value may go below it.
    t.fieldPaddingX = 14;
    t.fieldPaddingY = 12;
    // Disabled fields lose their edge: styleSheet() then writes transparent as the border colour.
    // The border keeps its width, so nothing moves when a field is disabled.
    t.fieldBorderOnlyWhenEnabled = true;
    const QColor blue = rgb(0xFF2F80ED), slate = rgb(0xFF64748B);
    t.railBackground = Qt::white;
    // Blue at 10 %, and at 12 % for the bottom bar, lets the white behind it through, so the
    // selected entry is a pale blue under its full blue label.
    t.railIndicator = withAlpha(blue, 0.10);
    t.railLabel = slate;
    t.railLabelSelected = blue;
    t.railLabelSelectedWeight = 700;
    t.railIcon = slate;
    t.railIconSelected = blue;
    t.barBackground = Qt::white;
    t.barIndicator = withAlpha(blue, 0.12);
    t.barLabel = slate;
    t.barLabelSelected = blue;
    t.barLabelWeight = 600;
    t.barIcon = slate;
    t.barIconSelected = blue;
    t.divider = rgb(0xFFEEEEEE);

    // Fills the parts that both layouts have in common. The lines after it set fields the call
    // leaves alone, such as the shell's rail, title and account and the sign-in badge; a new field
    // of that kind needs a line here and one in light().
    setSharedParts(t);
    t.brand = blue;
    t.onBrand = Qt::white;
    t.shell.railBackground = Qt::white;
    // The home shell's rail repeats the general rail colours here, so they must be set above. In
    // light() the two rails have different colours.
    t.shell.railIndicator = t.railIndicator;
    t.shell.railIcon = t.railIcon;
    t.shell.railIconSelected = t.railIconSelected;
    t.shell.railLabel = t.railLabel;
    t.shell.railLabelSelected = t.railLabelSelected;
    t.shell.railDivider = rgb(0xFFE5E7EB);
    t.shell.railSettingsIcon = blue;
    t.shell.topBarBackground = Qt::white;
    t.shell.topBarBorder = rgb(0xFFEEEEEE);
    t.shell.title = rgb(0xFF1F2937);
    t.shell.account = blue;
    t.shell.avatar = blue;
    t.signIn.badge = blue;
    t.signIn.onBadge = Qt::white;
    t.library.background = rgb(0xFFF8FAFC);
    t.library.barBackground = Qt::white;
    return t;
}

// The look of the cards layout. Unlike classic(), it derives many fields from roles set a few
// lines earlier, so the order of the assignments counts: with t.primary set below the buttons,
// they would copy a colour that is not there yet.
AppTheme KorrinTheme::light()
{
    AppTheme t;
    t.layout = LocalMediaLayout::cards;
    // Scheme grown from the green seed 0xFF287757, with that green as primary.
    t.primary = rgb(0xFF287757);
    t.onPrimary = Qt::white;
    t.primaryContainer = rgb(0xFFB1F0CE);
    t.onPrimaryContainer = rgb(0xFF002114);
    t.secondary = rgb(0xFF4E6356);
    t.onSecondary = Qt::white;
    t.secondaryContainer = rgb(0xFFD0E8D7);
    t.onSecondaryContainer = rgb(0xFF0B1F15);
    t.surface = Qt::white;
    t.onSurface = rgb(0xFF191C1A);
    t.onSurfaceVariant = rgb(0xFF404943);
    t.outline = rgb(0xFF707973);
    t.outlineVariant = rgb(0xFFBFC9C1);
    t.surfaceContainerLow = rgb(0xFFF1F5F0);
    t.surfaceContainer = rgb(0xFFEBEFEA);
    t.surfaceContainerHigh = rgb(0xFFE5EAE4);
    t.inverseSurface = rgb(0xFF18231E);
    t.onInverseSurface = rgb(0xFFEFF2ED);
    t.error = rgb(0xFFBA1A1A);
    t.onError = Qt::white;
    t.errorContainer = rgb(0xFFFFDAD6);
    t.success = rgb(0xFF287757);
    t.warning = rgb(0xFFA15C07);

    t.background = rgb(0xFFF5F5EF);
    t.topBarBackground = rgb(0xFFF5F5EF);
    t.topBarText = rgb(0xFF18231E);
    t.cardBackground = Qt::white;
    t.cardBorder = rgb(0xFFE2E5DF);
    t.cardRadius = 20;
    t.cardMargin = 0;
    // Without the shadow the card gets an even 1 px edge in cardBorder on all four sides.
    t.cardShadow = false;
    t.buttonBackground = t.primary;
    t.buttonText = t.onPrimary;
    t.buttonRadius = 14;
    t.buttonPaddingX = 24;
    // 10 leaves 8 once the ring border is taken off, the same 8 px that tonal and text buttons
    // have fixed in the template, so at the shared font size of 14 these variants come out equally
    // high.
    t.buttonPaddingY = 10;
    t.buttonFontPx = 14;
    t.buttonWeight = 600;
    t.fieldFill = Qt::white;
    // Placeholders in the muted outline colour, well apart from typed text.
    t.fieldHint = t.outline;
    t.fieldBorder = rgb(0xFFD8DDD7);
    t.fieldFocusBorder = t.primary;
    t.fieldRadius = 14;
    // 16 and 12 become 15 and 11 with the focus border, 12 and 8 in multi-line editors, and 11 and
    // 7 there with focus.
    t.fieldPaddingX = 16;
    t.fieldPaddingY = 12;
    t.fieldBorderOnlyWhenEnabled = false;
    // These rail fields serve widgets with the surface navigation-rail and buttons with nav set to
    // rail. The home shell's rail has its own set under `shell`, which turns dark further down.
    t.railBackground = t.surface;
    t.railIndicator = t.secondaryContainer;
    t.railLabel = t.onSurfaceVariant;
    t.railLabelSelected = t.onSurface;
    t.railLabelSelectedWeight = 600;
    t.railIcon = t.onSurfaceVariant;
    t.railIconSelected = t.onSecondaryContainer;
    // The home shell's bottom bar uses this field too, as its rule takes @barBackground; only its
    // rail and top bar have colours of their own under `shell`.
    t.barBackground = t.surfaceContainer;
    t.barIndicator = t.secondaryContainer;
    t.barLabel = t.onSurfaceVariant;
    t.barLabelSelected = t.onSurface;
    t.barLabelWeight = 500;
    t.barIcon = t.onSurfaceVariant;
    t.barIconSelected = t.onSecondaryContainer;
    t.divider = t.outlineVariant;

    // Has to stay above the lines for the library's selection bar: the call sets the blue
    // selection colours, and running it later would wipe out the ones set below.
    setSharedParts(t);
    const QColor dark = rgb(0xFF18231E), lime = rgb(0xFFDAF36F), green = rgb(0xFF287757), muted = rgb(0xFFB9C2BD);
    t.brand = green;
    t.onBrand = Qt::white;
    // The rail is dark although the rest of the theme is light, so it needs light icons and labels
    // of its own; the general onSurfaceVariant is itself dark and would hardly show on it.
    t.shell.railBackground = dark;
    t.shell.railIndicator = lime;
    t.shell.railIcon = muted;
    t.shell.railIconSelected = dark;
    t.shell.railLabel = muted;
    t.shell.railLabelSelected = Qt::white;
    t.shell.railDivider = rgb(0xFF2A3731);
    t.shell.railSettingsIcon = muted;
    // 245, 245, 239 is the page background 0xFFF5F5EF at 245 of 255, about 96 %. It is not derived
    // from t.background, so a change of that colour has to be repeated here.
    t.shell.topBarBackground = QColor(245, 245, 239, 245);
    t.shell.topBarBorder = rgb(0xFFE2E5DF);
    t.shell.title = dark;
    t.shell.account = green;
    t.shell.avatar = green;
    t.signIn.badge = dark;
    t.signIn.onBadge = lime;
    t.library.background = rgb(0xFFF5F5EF);
    t.library.barBackground = rgb(0xFFF5F5EF);
    // The selection bar in the layout's green.
    t.library.selectionBackground = blend(t.background, t.primary, 0.10);
    // blend() yields solid colours, so the bar does not depend on what lies below it. The edge is
    // the page mixed with 30 % of the green: its green channel is 245 - 126 * 0.30 + 0.5 = 207.7,
    // so 207. The text goes the other way, 35 % towards black, from #287757 to #1a4d39.
    t.library.selectionBorder = blend(t.background, t.primary, 0.30);
    t.library.selectionText = blend(t.primary, Qt::black, 0.35);
    t.library.selectionIcon = t.onSurfaceVariant;
    return t;
}

AppTheme KorrinTheme::forLayout(LocalMediaLayout layout)
{
    // Whatever is not classic gets the cards look, so a layout added later would use light() until
    // it has a branch here.
    return layout == LocalMediaLayout::classic ? classic() : light();
}

QStringList KorrinTheme::fontFamilies()
{
    return chineseFonts();
}

// Makes a layout's theme the one in force. The first call sets the base style and styles at once;
// later ones may fade and may be put off by a hold. Nothing happens when the layout is already in
// force, so callers need not check before they call.
void KorrinTheme::apply(LocalMediaLayout layout, Transition transition)
{
    // Without applied() the first call for the classic layout would stop here, because
    // currentTheme() starts out as classic, and no sheet would be set.
    if (applied() && currentTheme().layout == layout)
        return;
    // Without a QApplication there is nothing to style. The call leaves before it records
    // anything, so a later one with an application still counts as the first.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Read before applied() is set below; afterwards each call would look like a later one, and
    // the base style would not be chosen.
    const bool first = !applied();
    if (!first && transition == Transition::fade)
        fadeFromCurrentLook();
    applied() = true;
    // Takes effect at once even when the restyle has to wait. During a hold current() and icons
    // drawn anew already give the new colours, while sheet, palette and font are still the old
    // ones.
    currentTheme() = forLayout(layout);
    // Fusion draws every control from the palette, so what the style sheet leaves alone still
    // matches the theme. Chosen once: with a style sheet set, the application's style is the
    // sheet's nameless wrapper, and a new Fusion on every change restyled each widget twice.
    if (first && app->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // A hold cannot put off the first styling, so the application has its sheet from the first
    // apply() on. Later changes made while a hold is alive only leave a mark, and several of them
    // end in a single restyle for the last one.
    if (first || restyleHolds() == 0)
        restyle();
    else
        restyleWaits() = true;
}

// Holds may nest or overlap, each adding one; a change of theme applied meanwhile reaches the
// widgets when the count is back at 0.
ThemeRestyleHold::ThemeRestyleHold()
{
    ++restyleHolds();
}

// Drops the hold if release() has not done so, but leaves the restyle to a later turn of the event
// loop, unlike release(), which does it on the spot.
ThemeRestyleHold::~ThemeRestyleHold()
{
    // After release() this hold is already off the count; taking it off again would cancel out
    // another hold that is still alive.
    if (!m_held)
        return;
    // The count falls now and not in the timer, so a hold taken or released before the timer fires
    // works with the right number.
    --restyleHolds();
    // Whoever held it may be going away with many widgets: they are gone by the next turn.
    if (auto* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] {
            // Checked again when the timer fires: a new hold may have begun in the meantime, and
            // then its end does the work, or the release() of another may have restyled already,
            // and then nothing is left waiting.
            if (restyleHolds() == 0 && restyleWaits())
                restyle();
        });
}

// Ends the hold early, while the object still exists. The caller has to be ready for a full
// restyle inside this call, with the notifier's signal sent before it returns.
void ThemeRestyleHold::release()
{
    // A second call does nothing, so the count drops once for each hold.
    if (!m_held)
        return;
    m_held = false;
    // The count has to drop whether or not a change waits, so the decrement stands first in the
    // condition; behind the && it could be skipped.
    if (--restyleHolds() == 0 && restyleWaits())
        restyle();
}

void KorrinTheme::follow(AppearanceSettings* settings)
{
    // Applied before the connection is made, so the start is styled without waiting for a signal.
    apply(settings->layout());
    // `settings` is both sender and context, so the connection ends with it and the captured
    // pointer is not used afterwards. A `changed` that leaves the layout as it was costs next to
    // nothing, as apply() returns at its first check.
    QObject::connect(settings, &AppearanceSettings::changed, settings,
                     [settings] { apply(settings->layout(), Transition::fade); });
}

// Hands out the one object that apply() assigns into. A reference kept across a change reads the
// new theme, whereas a colour copied out of it stays old until it is read again.
const AppTheme& KorrinTheme::current()
{
    return currentTheme();
}

ThemeNotifier* KorrinTheme::notifier()
{
    // Created on first use and never deleted, so it does not depend on the order in which statics
    // are destroyed and can still be reached while the program shuts down.
    static ThemeNotifier* instance = new ThemeNotifier;
    return instance;
}

// The colour is looked up each time the icon is drawn, so icons follow a change of theme
// without being rebuilt.
QIcon KorrinTheme::icon(const QString& name, ThemeColor color, std::optional<ThemeColor> checkedColor)
{
    return icons::icon(name, [color, checkedColor](QIcon::State state) {
        // The second colour counts only when the icon is painted in its On state, as on a checked
        // button, and only if one was given; otherwise both states share `color`. Testing the
        // optional first keeps *checkedColor from being read when it is empty.
        return KorrinTheme::current().color(state == QIcon::On && checkedColor ? *checkedColor : color);
    });
}

QFont KorrinTheme::iconFont(int pixelSize)
{
    return icons::font(pixelSize);
}
