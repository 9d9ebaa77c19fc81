/*
 * Reads and writes the menu tables of the Database handle, turning each result row into a plain
 * struct and each edit into one parameterised statement whose Status is returned unchanged. Every
 * reader follows one pattern: a failed query becomes a failure Result carrying that query's error,
 * and otherwise the rows are walked in the order the SQL sets. The two Botons readers place rows
 * into fixed arrays by their group or button number, so a missing number stays default-empty and a
 * number outside the range is dropped. Nothing is cached, so each call goes to the database.
 */
#include "menus/MenuContent.h"

#include "data/Database.h"

namespace tavolin::menucontent {

namespace {

// Every text column the readers fill goes through here, so a null column and a missing one both
// give the null QString.
QString text(const Row &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

Result<QList<Application>> applications(Database &db)
{
    const Result<Rows> rows = db.query(QStringLiteral("SELECT * FROM AplicacionsMenu ORDER BY rowid"));
    if (!rows) {
        // The query's own error is passed on, so the caller sees the database message rather than
        // a new one.
        return Result<QList<Application>>::failure(rows.error());
    }
    QList<Application> list;
    for (const Row &row : rows.value()) {
        // The quick-access flag is true only for exactly 1: a null column, 0 or any other number
        // such as 2 all read as false.
        list.append({text(row, QStringLiteral("NomAplicacio")), text(row, QStringLiteral("NomExe")),
            text(row, QStringLiteral("Imatge")), text(row, QStringLiteral("inici")),
            row.value(QStringLiteral("accesdirecte")).toInt() == 1});
    }
    return list;
}

Status addApplication(Database &db, const Application &application)
{
    // The bound values follow the column list in order, and quickAccess is stored as 1 or 0 to
    // match the reader's test for 1.
    return db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) "
                                  "VALUES (?, ?, ?, ?, ?)"),
        {application.name, application.program, application.picture, application.folder,
            application.quickAccess ? 1 : 0});
}

Status editApplication(Database &db, const QString &name, const Application &application)
{
    // The old name is bound last for the WHERE, so a rename passes the old name as `name` and the
    // new one in application.name.
    return db.exec(QStringLiteral("UPDATE AplicacionsMenu SET NomAplicacio = ?, NomExe = ?, Imatge = ?, inici = ?, "
                                  "accesdirecte = ? WHERE NomAplicacio = ?"),
        {application.name, application.program, application.picture, application.folder,
            application.quickAccess ? 1 : 0, name});
}

Status removeApplication(Database &db, const QString &name)
{
    return db.exec(QStringLiteral("DELETE FROM AplicacionsMenu WHERE NomAplicacio = ?"), {name});
}

Result<QList<Favourite>> favourites(Database &db)
{
    const Result<Rows> rows = db.query(QStringLiteral("SELECT * FROM FavoritosMenu ORDER BY rowid"));
    if (!rows) {
        return Result<QList<Favourite>>::failure(rows.error());
    }
    QList<Favourite> list;
    for (const Row &row : rows.value()) {
        list.append({text(row, QStringLiteral("NomPagina")), text(row, QStringLiteral("Ruta")),
            text(row, QStringLiteral("Imatge"))});
    }
    return list;
}

Status addFavourite(Database &db, const Favourite &favourite)
{
    return db.exec(QStringLiteral("INSERT INTO FavoritosMenu (NomPagina, Ruta, Imatge) VALUES (?, ?, ?)"),
        {favourite.name, favourite.address, favourite.picture});
}

Status editFavourite(Database &db, const QString &name, const Favourite &favourite)
{
    return db.exec(QStringLiteral("UPDATE FavoritosMenu SET NomPagina = ?, Ruta = ?, Imatge = ? WHERE NomPagina = ?"),
        {favourite.name, favourite.address, favourite.picture, name});
}

Status removeFavourite(Database &db, const QString &name)
{
    return db.exec(QStringLiteral("DELETE FROM FavoritosMenu WHERE NomPagina = ?"), {name});
}

Result<std::array<QString, GroupCount>> groupCaptions(Database &db, const QString &code)
{
    // By group number: a group holding two captions keeps its first, and no later group moves.
    const Result<Rows> rows =
        db.query(QStringLiteral("SELECT grup, captionGrup FROM Botons WHERE idioma = ? ORDER BY grup, num"), {code});
    if (!rows) {
        return Result<std::array<QString, GroupCount>>::failure(rows.error());
    }
    std::array<QString, GroupCount> captions;
    // Marks a group number already taken; with ORDER BY grup, num the kept caption is that of the
    // lowest num, so rows (2, 1, "A") and (2, 2, "B") give captions[1] = "A".
    std::array<bool, GroupCount> seen{};
    for (const Row &row : rows.value()) {
        const int group = row.value(QStringLiteral("grup")).toInt();
        // Group numbers run from 1 to GroupCount and index from 0, so a row with grup 0 or 6 is
        // skipped.
        if (group >= 1 && group <= GroupCount && !seen[group - 1]) {
            seen[group - 1] = true;
            captions[group - 1] = text(row, QStringLiteral("captionGrup"));
        }
    }
    return captions;
}

Status saveGroupCaption(Database &db, const QString &code, int group, const QString &caption)
{
    return db.exec(
        QStringLiteral("UPDATE Botons SET captionGrup = ? WHERE grup = ? AND idioma = ?"), {caption, group, code});
}

Result<std::array<Link, LinksPerGroup>> links(Database &db, const QString &code, int group)
{
    const Result<Rows> rows =
        db.query(QStringLiteral("SELECT * FROM Botons WHERE grup = ? AND idioma = ? ORDER BY num"), {group, code});
    if (!rows) {
        return Result<std::array<Link, LinksPerGroup>>::failure(rows.error());
    }
    std::array<Link, LinksPerGroup> list;
    std::array<bool, LinksPerGroup> seen{};
    for (const Row &row : rows.value()) {
        const int num = row.value(QStringLiteral("num")).toInt();
        // Of two rows with the same num, the first in query order is kept; a num outside 1 to
        // LinksPerGroup is dropped.
        if (num >= 1 && num <= LinksPerGroup && !seen[num - 1]) {
            seen[num - 1] = true;
            list[num - 1] = {text(row, QStringLiteral("caption")), text(row, QStringLiteral("link"))};
        }
    }
    return list;
}

Status saveLink(Database &db, const QString &code, int group, int num, const Link &link)
{
    // Only an existing row changes, so a button without a row keeps reading as empty in links().
    return db.exec(QStringLiteral("UPDATE Botons SET caption = ?, link = ? WHERE grup = ? AND idioma = ? AND num = ?"),
        {link.caption, link.address, group, code, num});
}

QString unquoted(const QString &text)
{
    // A text is changed only when it begins with a quote: `a"` is returned as it is.
    if (!text.startsWith(QLatin1Char('"'))) {
        return text;
    }
    QString rest = text.mid(1);
    // `"C:/x"` gives `C:/x` and `"abc` gives `abc`; a lone `"` gives the empty text.
    if (rest.endsWith(QLatin1Char('"'))) {
        rest.chop(1);
    }
    return rest;
}

int groupOfText(const QString &text)
{
    static const QStringList groups{
        QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    // indexOf gives -1 for any text not in the list, and the +1 turns that into 0; the match is
    // exact, so "2" gives 2 but " 2" or "6" gives 0.
    return int(groups.indexOf(text)) + 1;
}

} // namespace tavolin::menucontent
