#include "menus/MenuPopup.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "kiosk/Asistent.h"
#include "menus/MenuLauncher.h"
#include "menus/MenuLayout.h"
#include "platform/Platform.h"

#include <QFontMetrics>
#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcMenuPopup, "tavolin.menus.popup")

namespace tavolin {

MenuPopup::MenuPopup(Terminal &terminal, const QString &objectName)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Tavolin"));
    setStyleSheet(QStringLiteral("QWidget#%1 { background: #eef3fa; }").arg(objectName));
}

bool MenuPopup::connectDatabase(const QString &errorKey)
{
    m_db.close();
    const ConsoleSettings *console = m_terminal.console();
    const QString folder = console ? console->databaseFolder() : m_terminal.path(QStringLiteral("BD/"));
    const Status opened = m_db.open(folder + QStringLiteral("data.mdb"));
    if (opened) {
        return true;
    }
    qCWarning(lcMenuPopup).noquote() << objectName() << "has no database:" << opened.error();
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    asistent.show(MessageKind::Error, message(errorKey));
    return false;
}

QList<MenuPopup::Entry> MenuPopup::readEntries(const QString &sql, const QString &textColumn,
    const QString &targetColumn, const QString &folderColumn, const QString &defaultPicture)
{
    QList<Entry> entries;
    if (!m_db.isOpen()) {
        return entries;
    }
    const Result<Rows> rows = m_db.query(sql);
    if (!rows) {
        qCWarning(lcMenuPopup).noquote() << objectName() << "rows not read:" << rows.error();
        return entries;
    }
    for (const Row &row : rows.value()) {
        Entry entry;
        entry.name = row.value(textColumn).toString();
        entry.target = row.value(targetColumn).toString();
        if (!folderColumn.isEmpty()) {
            entry.folder = row.value(folderColumn).toString();
        }
        entry.picture =
            menulauncher::picturePath(m_terminal.controllerFolder(), row.value(QStringLiteral("Imatge")).toString());
        if (entry.picture.isEmpty()) {
            entry.picture = m_terminal.path(defaultPicture);
        }
        entries.append(entry);
    }
    return entries;
}

QPushButton *MenuPopup::menuButton(QWidget *parent, const QString &name, const QString &text, const QString &picture)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setDefault(false);
    QFont font(QStringLiteral("Tahoma"), 9, QFont::Bold);
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    button->setFont(font);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(menulayout::RowHeight - 4, menulayout::RowHeight - 4));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding-left: 2px; border: 1px solid #b9c9de; border-radius: 0;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e3ebf6); color: #10294d; }"
        "QPushButton:hover { background: #cfe0f7; border-color: #6f9bd4; }"
        "QPushButton:pressed { background: #b5cdee; }"));
    // A name too long for the button ends in an ellipsis; the whole name is its hint.
    const int room = menulayout::ButtonWidth - (menulayout::RowHeight - 4) - 14;
    const QString shown = QFontMetrics(font).elidedText(QLatin1Char(' ') + text, Qt::ElideRight, room);
    button->setText(shown);
    if (shown != QLatin1Char(' ') + text) {
        button->setToolTip(text);
    }
    return button;
}

void MenuPopup::makeButtons(const QList<Entry> &entries, const QList<QRect> &places)
{
    m_entries = entries;
    for (int i = 0; i < entries.size() && i < places.size(); ++i) {
        QPushButton *button = menuButton(
            this, objectName() + QStringLiteral("Entry") + QString::number(i), entries[i].name, entries[i].picture);
        button->setGeometry(places[i]);
        connect(button, &QPushButton::clicked, this, [this, i] {
            entryClicked(i);
        });
        m_buttons.append(button);
    }
}

void MenuPopup::closePopups()
{
    m_terminal.closeStartMenu();
}

} // namespace tavolin
