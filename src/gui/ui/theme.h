#pragma once

// The look of the application: one theme per interface layout (`classic`: blue on white,
// `cards`: green with bordered cards), each a palette, a font and one application style sheet.
// KorrinTheme::apply() puts a theme on the whole program at once; every widget is re-polished,
// so pages only need the hooks below and never hard-code colours.
//
// Style hooks for page builders (set them before the widget is first shown):
//
//   Surfaces — QFrame (or a QWidget with Qt::WA_StyledBackground) with property "surface":
//     "card"             white card, radius 20; classic: 12 px outer margin and a soft shadow
//                        line, cards: 1 px border and no margin
//     "top-bar"          the bar at the top of a page (title, actions); its QLabels take the
//                        top-bar text colour
//     "navigation-rail"  the side navigation column
//     "bottom-bar"       the bottom navigation bar of narrow windows
//     "page"             fills with the page background (for pages shown in their own window)
//     "panel"            a quiet tinted area (side panels, grouped settings), radius 16
//     "dialog"           the white body of a dialog drawn inside a page
//   Labels — QLabel with property "role":
//     "eyebrow" (small heavy primary line above a title), "headline" (page title),
//     "title" (large title), "subtitle" (medium title), "body", "secondary" (muted text),
//     "caption" (small muted text), "error", "success", "top-bar-title"
//   Buttons — QPushButton / QToolButton with property "variant":
//     "filled"    the main action (primary background, white label)
//     "tonal"     a secondary action on a tinted background
//     "outlined"  a bordered action (also the look of a QPushButton without a variant)
//     "text"      a flat action in the primary colour
//     "danger"    a filled destructive action
//     "icon"      a round icon-only QToolButton
//     "chip"      a checkable filter chip (checked = selected)
//   Navigation — checkable QToolButton (Qt::ToolButtonTextUnderIcon) with property "nav":
//     "rail" inside a "navigation-rail" surface, "bar" inside a "bottom-bar" surface;
//     checked = the current destination. Give them icons from KorrinTheme::icon() with
//     ThemeColor::navIcon / ThemeColor::navIconSelected so the icons follow the theme too.
//   Dividers — QFrame with property "divider" = "horizontal" or "vertical", or any QFrame whose
//     shape is QFrame::HLine / QFrame::VLine.
//   Text fields (QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox), lists and tables,
//     menus, dialogs, tool tips, tabs, sliders, progress bars and scroll bars are styled
//     without hooks. A QProgressBar is a thin bar without text.
//
// Widgets that paint in code read KorrinTheme::current() and repaint on QEvent::StyleChange,
// or connect to KorrinTheme::notifier()'s changed().

#include "core/appearance/local_media_layout.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

class AppearanceSettings;
class QWidget;

// Colours a widget or an icon can ask of the theme in force.
enum class ThemeColor {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    secondary,
    secondaryContainer,
    onSecondaryContainer,
    surface,
    onSurface,
    onSurfaceVariant,
    outline,
    outlineVariant,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    background,
    topBarText,
    divider,
    error,
    success,
    warning,
    navIcon,
    navIconSelected,
};

// One complete theme: colours, metrics, palette and style sheet.
struct AppTheme {
    LocalMediaLayout layout = LocalMediaLayout::classic;

    // Colour scheme.
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor surface, onSurface, onSurfaceVariant, outline, outlineVariant;
    QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh;
    QColor inverseSurface, onInverseSurface;
    QColor error, onError, errorContainer, success, warning;

    // Component colours and metrics.
    QColor background;
    QColor topBarBackground, topBarText;
    QColor cardBackground, cardBorder;
    int cardRadius = 20, cardMargin = 0;
    bool cardShadow = false;
    QColor buttonBackground, buttonText;
    int buttonRadius = 14, buttonPaddingX = 24, buttonPaddingY = 10, buttonFontPx = 14, buttonWeight = 500;
    QColor fieldFill, fieldHint, fieldBorder, fieldFocusBorder;
    int fieldRadius = 12, fieldPaddingX = 14, fieldPaddingY = 12;
    bool fieldBorderOnlyWhenEnabled = false;
    QColor railBackground, railIndicator, railLabel, railLabelSelected, railIcon, railIconSelected;
    int railLabelSelectedWeight = 600;
    QColor barBackground, barIndicator, barLabel, barLabelSelected, barIcon, barIconSelected;
    int barLabelWeight = 500;
    QColor divider;

    // Colours of particular parts of the program, named after them. The application style sheet
    // styles those parts (by object name, or the hooks named with them) in these colours; code
    // that paints such a part asks for them here.
    QColor brand;       // the layout's own colour: its tile in the settings, the startup mark
    QColor onBrand;
    QColor fieldIcon;   // leading icons of form fields
    struct Shell {
        QColor railBackground, railIndicator, railIcon, railIconSelected, railLabel, railLabelSelected;
        QColor railDivider, railSettingsIcon, monogram, onMonogram;
        QColor topBarBackground, topBarBorder, title, eyebrow, topBarIcon, backIcon, account, accountHover;
        QColor avatar, onAvatar;
        QColor bannerBackground, bannerBorder, bannerText, bannerIcon;
    } shell;
    struct SignIn {
        QColor visualBackground, visualEyebrow, visualHeadline, visualText;
        QColor badge, onBadge, settingsIcon, passwordIcon;
        QColor errorText, errorBackground, messageError, messageSuccess;
    } signIn;
    // The library page's frame, and the classic layout's body, rows and dialogs.
    struct Library {
        QColor background, barBackground, barText;
        QColor accent, accentHover, accentTrack, green, purple, amber, amberHover, shade;
        QColor text, body, muted, faint, disabled, grey, greyText, track, lightTrack;
        QColor surface, border, cardBorder, hover, fieldBackground, danger, dialogText;
        QColor selectionBackground, selectionBorder, selectionText, selectionIcon;
        QColor reviewChipText, reviewChipBackground, reviewChipBorder;
    } library;
    struct Dialog {
        QColor background, title, line, icon, textHover, tonal, tonalHover, tonalText;
    } dialog;
    QColor noticeBackground, noticeText;
    QColor videoBackground;   // around a picture and in place of one
    // The learning screen's classic layout is dark in either theme, and so is the timing panel
    // inside the cards layout: these roles, with darkStyleSheet(), are that look.
    struct Dark {
        QColor background;          // the screen, its bar, the player column
        QColor surface;             // the side panel
        QColor controlBar, rail, menu, keyboard;
        QColor field, fieldHover, fieldBorder, track;   // fields, buttons, keys; bars' tracks
        QColor text;                // white, and white faded for quieter text
        QColor textSecondary, textMuted, textFaint, textDisabled;
        QColor icon, iconMuted, iconFaint, iconDisabled;
        QColor hover, rowHover, line, scrollHandle, scrollHandleHover, grip;
        QColor accent;              // blue: what is on or chosen, the current cue
        QColor selection;           // a deeper blue behind text: the chosen entry, the submit key
        QColor link;                // text buttons
        QColor success, danger, warning, amber, idle;   // green, red, orange, amber, grey
        QColor error;
        QColor current;             // the current cue's fill in the list
        QColor railSelected, railEdge;
        QColor translationStrip;    // the faint green behind the cue's translation
        QColor mask, scrim, timeline;
    } dark;
    // The colour of a cue's state, the same in both layouts: never practised, wrong, mastered
    // and due, mastered, ignored.
    struct CueStates {
        QColor fresh, wrong, due, mastered, ignored;
    } cue;
    // The cards layout's learning page: its green, a light green wash, the wrong answer's
    // red-brown and the translation's grey-green.
    struct Practice {
        QColor accent, wash, wrong, translation, rowHover;
    } practice;
    // The online pages' own tints, the same in both layouts.
    struct Online {
        QColor messageCard;                   // the overview's failure card
        QColor errorText;                     // the dictionary's failure line
        QColor posTag;                        // a definition's part of speech
        QColor resolvedAvatar, resolvedLetter; // a word matched in the dictionary
        QColor pendingAvatar, pendingLetter;   // a word not yet matched
    } online;

    QColor color(ThemeColor role) const;
    QFont font() const;          // the application font with the Chinese fallback list
    QPalette palette() const;
    QString styleSheet() const;
    // The style sheet of the dark look, for the widget that holds it: the classic learning
    // screen ("local-classic-view"), a page bar or a dialog with the property "look" = "dark", and
    // the cards layout's timing panel ("local-cards-timing"). It is set on that widget, not on the
    // application, so its rules win over the application's general ones.
    QString darkStyleSheet() const;
};


// A colour as a style sheet writes it ("#rrggbb", or "#aarrggbb" with alpha).
QString cssColor(const QColor& color);

// Change notifier for code that draws with theme colours itself.
class ThemeNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

class KorrinTheme {
public:
    KorrinTheme() = delete;

    static AppTheme classic();
    static AppTheme light();
    static AppTheme forLayout(LocalMediaLayout layout);

    // Font families, in fallback order, for every text of the program.
    static QStringList fontFamilies();

    enum class Transition { none, fade };
    // Themes the whole program with the theme of `layout` (palette, font, style sheet); does
    // nothing when that theme is already in force. Widgets carry the new look at once; with
    // `fade`, shown windows also cross-fade from their old look over 200 ms.
    static void apply(LocalMediaLayout layout, Transition transition = Transition::none);
    // Applies the layout of `settings` now and, with a fade, whenever it changes.
    static void follow(AppearanceSettings* settings);

    // The theme last applied (the classic one before any).
    static const AppTheme& current();
    static ThemeNotifier* notifier();

    // An icon drawn from the icon font by its ligature name ("home", "inbox", "settings"),
    // painted at any size in the current theme's colour for `color` (`checkedColor` when the
    // button is checked); disabled icons are faded.
    static QIcon icon(const QString& name, ThemeColor color = ThemeColor::onSurfaceVariant,
                      std::optional<ThemeColor> checkedColor = std::nullopt);
    // The icon font at `pixelSize`, for labels that show one icon glyph as their text.
    static QFont iconFont(int pixelSize);
};
