#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>

#include <array>

namespace tavolin {

class Database;

// The rows the console's menu pages edit in data.mdb: applications and favourites, named by
// their shown name (an edit or removal acts on every row of that name), and the link buttons
// of the background menu, addressed by language, group and number and only ever updated.
// Every value is a bound parameter: a text holding quotes is stored as it was typed.
namespace menucontent {

inline constexpr int GroupCount = 5;
inline constexpr int LinksPerGroup = 4;

struct Application
{
    QString name; // NomAplicacio
    QString program; // NomExe
    QString picture; // Imatge
    QString folder; // inici
    bool quickAccess = false; // accesdirecte
};

struct Favourite
{
    QString name; // NomPagina
    QString address; // Ruta
    QString picture; // Imatge
};

struct Link
{
    QString caption;
    QString address;
};

// Rows in the order the table holds them; a null column reads as the empty text.
Result<QList<Application>> applications(Database &db);
Status addApplication(Database &db, const Application &application);
Status editApplication(Database &db, const QString &name, const Application &application);
Status removeApplication(Database &db, const QString &name);

Result<QList<Favourite>> favourites(Database &db);
Status addFavourite(Database &db, const Favourite &favourite);
Status editFavourite(Database &db, const QString &name, const Favourite &favourite);
Status removeFavourite(Database &db, const QString &name);

// The five group captions of a language, by group number; a group without rows is empty.
Result<std::array<QString, GroupCount>> groupCaptions(Database &db, const QString &code);
// Writes the caption into every row of the group and language.
Status saveGroupCaption(Database &db, const QString &code, int group, const QString &caption);

// The four links of a group and language, by button number; a button without a row is empty.
Result<std::array<Link, LinksPerGroup>> links(Database &db, const QString &code, int group);
Status saveLink(Database &db, const QString &code, int group, int num, const Link &link);

// A browse field's text as the file browser may have quoted it: a leading double quote goes,
// and the last character too when it is a double quote.
QString unquoted(const QString &text);

// The group of a group-list text: 1 to 5, or 0 for any other text.
int groupOfText(const QString &text);

} // namespace menucontent

} // namespace tavolin
