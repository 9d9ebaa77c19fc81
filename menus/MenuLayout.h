#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Where the customer menus put their buttons: pure rules, so they are tested without a display.
namespace tavolin::menulayout {

// The applications and favourites pop-ups: 32-pixel rows of buttons 193 pixels wide.
inline constexpr int ButtonWidth = 193;
inline constexpr int RowHeight = 32;
inline constexpr int RowsPerColumn = 16;
// The applications menu's first column starts under its two fixed buttons (CD and e-mail).
inline constexpr int FixedRows = 2;
inline constexpr int MaxHeight = RowsPerColumn * RowHeight; // 512
// Each further column starts this much to the right of the one before.
inline constexpr int ColumnStep = 194;

struct PopupLayout
{
    QList<QRect> buttons; // one per entry, in the order of the rows
    QSize size; // the form's size
};

// Columns of sixteen rows; the first holds at most 14 entries, from top 64 at left 1, the
// others start at top 0, 194 pixels further right, and each widens the form by 193. The form
// is as high as its first column, 512 at most.
PopupLayout applications(int entries);

// One column from the top at left 0; a menu with no entries is 0 high.
PopupLayout favourites(int entries);

// What the start menu counts of each pop-up to place it: the applications menu's two fixed
// buttons, its database connection and one button per entry; the favourites menu's connection
// and one button per entry.
inline constexpr int applicationsComponents(int entries)
{
    return FixedRows + 1 + entries;
}
inline constexpr int favouritesComponents(int entries)
{
    return 1 + entries;
}

} // namespace tavolin::menulayout

// The background link menu: its placement table, laid out for a screen 1024 pixels wide.
namespace tavolin::menudefons {

inline constexpr QSize DesignScreen{1024, 768};

// Left, top, width and height of a control; -1 keeps the control's own value.
struct Placement
{
    const char *control;
    int left;
    int top;
    int width;
    int height;
};

// Every fixed control of the background menu and its place on the design screen.
QList<Placement> placements();

// Where the design screen sits on a screen of `screen`: centred, never off its top-left
// corner, so a larger screen shows the same arrangement in its middle.
QPoint origin(QSize screen);

// Quick-access buttons: 32 by 32, 55 pixels apart from left 31 at top 284 on the design screen.
inline constexpr int QuickLeft = 31;
inline constexpr int QuickTop = 284;
inline constexpr int QuickStep = 55;
inline constexpr int QuickSize = 32;
// Further rows end above the price labels (top 485).
inline constexpr int QuickBottom = 485;

// Places of the first `count` quick-access buttons on the design screen, `width` pixels wide:
// as many as fit in a row, then further rows 55 pixels lower while they stay above the prices.
// Buttons that fit nowhere get no place (the list is shorter than `count`).
QList<QRect> quickAccess(int count, int width = DesignScreen.width());

} // namespace tavolin::menudefons
