#include "menus/MenuLayout.h"

#include <algorithm>

namespace tavolin::menulayout {

PopupLayout applications(int entries)
{
    PopupLayout layout;
    int columns = 1;
    int firstColumn = 0;
    for (int i = 0; i < entries; ++i) {
        // Row of the entry counted over all columns, the fixed buttons first.
        const int slot = FixedRows + i;
        const int column = slot / RowsPerColumn;
        const int row = slot % RowsPerColumn;
        layout.buttons.append(QRect(1 + column * ColumnStep, row * RowHeight, ButtonWidth, RowHeight));
        columns = column + 1;
        if (column == 0) {
            ++firstColumn;
        }
    }
    layout.size = QSize(ButtonWidth * columns, std::min(MaxHeight, RowHeight * (FixedRows + firstColumn)));
    return layout;
}

PopupLayout favourites(int entries)
{
    PopupLayout layout;
    for (int i = 0; i < entries; ++i) {
        layout.buttons.append(QRect(0, i * RowHeight, ButtonWidth, RowHeight));
    }
    layout.size = QSize(ButtonWidth, RowHeight * std::max(0, entries));
    return layout;
}

} // namespace tavolin::menulayout

namespace tavolin::menudefons {

QList<Placement> placements()
{
    return {
        {"btnPortals", 11, 56, 170, -1},
        {"btnSports", 180, 56, 170, -1},
        {"btnDIARIOS", 349, 56, 170, -1},
        {"btnChats", 519, 56, 170, -1},
        {"btnJocs", 690, 56, 170, -1},
        {"btnSub1", 11, 100, 161, -1},
        {"btnSub2", 172, 100, 161, -1},
        {"btnSub3", 333, 100, 161, -1},
        {"btnSub4", 494, 100, 161, -1},
        {"imgEspanya", 571, 651, -1, -1},
        {"imgAlemania", 673, 640, -1, -1},
        {"imgPortugal", 776, 640, -1, -1},
        {"imgAnglaterra", 867, 640, -1, -1},
        {"imgFranca", 952, 651, -1, -1},
        {"lblLinia1", -1, 590, -1, -1},
        {"lblLinia2", -1, 610, -1, -1},
        {"lblLinia3", -1, 630, -1, -1},
        {"lblLinia4", -1, 650, -1, -1},
        {"lblLinia5", -1, 670, -1, -1},
        {"lblPreuPerHora", 13, 485, -1, -1},
        {"lblPreuPerCD", 13, 517, -1, -1},
        {"lblPreuPerImpresio", 13, 549, -1, -1},
        {"imgLogo", 13, 264, 1009, 321},
    };
}

QPoint origin(QSize screen)
{
    return QPoint(std::max(0, (screen.width() - DesignScreen.width()) / 2),
        std::max(0, (screen.height() - DesignScreen.height()) / 2));
}

QList<QRect> quickAccess(int count, int width)
{
    const int perRow = std::max(1, (width - QuickLeft - QuickSize) / QuickStep + 1);
    QList<QRect> places;
    for (int k = 0; k < count; ++k) {
        const int top = QuickTop + (k / perRow) * QuickStep;
        if (top + QuickSize > QuickBottom) {
            break;
        }
        places.append(QRect(QuickLeft + (k % perRow) * QuickStep, top, QuickSize, QuickSize));
    }
    return places;
}

} // namespace tavolin::menudefons
