#pragma once

#include "data/Database.h"
#include "menus/Localitzacio.h"

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace tavolin {

class Terminal;

// What the two pop-ups beside the start menu share: a frameless window that opens beside the
// start menu, its own connection to data.mdb, and one 193-by-32 picture button per row,
// made once at creation. Rows added later in the console show from the next start.
class MenuPopup : public QWidget
{
    Q_OBJECT
public:
    // One row of the menu table and what its button shows.
    struct Entry
    {
        QString name;
        QString target; // program (applications) or address (favourites)
        QString folder; // working folder (applications)
        QString picture; // the picture file shown
    };

    MenuPopup(Terminal &terminal, const QString &objectName);

    const QList<Entry> &entries() const { return m_entries; }
    const QList<QPushButton *> &entryButtons() const { return m_buttons; }
    // What the start menu counts to place the pop-up.
    virtual int componentCount() const = 0;
    bool databaseOpen() const { return m_db.isOpen(); }
    QString message(const QString &key) const { return m_messages.value(key); }

protected:
    // Opens data.mdb in the folder the console's database path field shows; `errorKey` is
    // shown when it fails. Returns whether it opened.
    bool connectDatabase(const QString &errorKey);
    // Reads the rows of `sql`: text, target and folder columns, the picture column, the
    // default picture (under the controller folder) for rows without their own.
    QList<Entry> readEntries(const QString &sql, const QString &textColumn, const QString &targetColumn,
        const QString &folderColumn, const QString &defaultPicture);
    // Makes the buttons of `entries` at `places`; a click runs entryClicked(index).
    void makeButtons(const QList<Entry> &entries, const QList<QRect> &places);
    virtual void entryClicked(int index) = 0;
    // A button of the menu's kind: Tahoma 9 point bold (or its stand-in), picture at the left.
    static QPushButton *menuButton(QWidget *parent, const QString &name, const QString &text, const QString &picture);

    void closePopups();

    Terminal &m_terminal;
    Database m_db;
    LocalisedTexts m_messages;

private:
    QList<Entry> m_entries;
    QList<QPushButton *> m_buttons;
};

} // namespace tavolin
