#include "data/CreaCampsiTaules.h"

#include <QDir>
#include <QList>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <array>

Q_LOGGING_CATEGORY(lcUpgrade, "tavolin.upgrade")

namespace tavolin {

namespace {

struct Statement
{
    QString sql;
    QVariantList params;
};

// The refusals by which a block learns that its work is already done.
bool isAlreadyThere(const Database &db)
{
    const int code = db.lastErrorCode();
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        return true;
    }
    const QString &error = db.lastError();
    return (code & 0xff) == SQLITE_ERROR &&
        (error.contains(QLatin1String("already exists")) || error.startsWith(QLatin1String("duplicate column")));
}

// Runs the statements of one block in one transaction. The first failure ends the block and
// undoes what it had done; it is swallowed, only logged.
bool runBlock(Database &db, const QString &name, const QList<Statement> &statements)
{
    Transaction transaction(db);
    if (!transaction.isActive()) {
        qCWarning(lcUpgrade).noquote() << name << "skipped, no transaction:" << transaction.error();
        return false;
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!db.exec(statements.at(i).sql, statements.at(i).params)) {
            if (i == 0 && isAlreadyThere(db)) {
                qCDebug(lcUpgrade).noquote() << name << "already done:" << db.lastError();
            } else {
                qCWarning(lcUpgrade).noquote()
                    << name << "failed at statement" << i + 1 << "and was undone:" << db.lastError();
            }
            return false;
        }
    }
    const Status committed = transaction.commit();
    if (!committed) {
        qCWarning(lcUpgrade).noquote() << name << "could not be committed:" << committed.error();
        return false;
    }
    qCInfo(lcUpgrade).noquote() << name << "applied";
    return true;
}

constexpr int LanguageCount = 5;
constexpr int GroupCount = 5;
constexpr int ButtonsPerGroup = 4;

// Order in which Botons rows are written, within each group.
constexpr std::array<const char *, LanguageCount> InsertOrder = {"esp", "ale", "ang", "fra", "por"};

struct Button
{
    const char *caption; // UTF-8
    const char *link;
};

// Default link buttons: [group - 1][language in InsertOrder][num - 1].
// Each link is the home page of the site the caption names, in that language's edition where
// the site has one.
constexpr Button DefaultButtons[GroupCount][LanguageCount][ButtonsPerGroup] = {
    // 1: web portals
    {
        {{"Google", "https://www.google.es/"}, {"Yahoo", "https://es.yahoo.com/"},
            {"Altavista", "https://www.altavista.com/"}, {"Terra", "https://www.terra.es/"}},
        {{"Google", "https://www.google.de/"}, {"Yahoo", "https://de.yahoo.com/"},
            {"Altavista", "https://www.altavista.com/"}, {"Terra", "https://www.terra.com/"}},
        {{"Google", "https://www.google.co.uk/"}, {"Yahoo", "https://uk.yahoo.com/"},
            {"Altavista", "https://www.altavista.com/"}, {"Terra", "https://www.terra.com/"}},
        {{"Google", "https://www.google.fr/"}, {"Yahoo", "https://fr.yahoo.com/"},
            {"Altavista", "https://www.altavista.com/"}, {"Terra", "https://www.terra.com/"}},
        {{"Google", "https://www.google.pt/"}, {"Yahoo", "https://br.yahoo.com/"},
            {"Altavista", "https://www.altavista.com/"}, {"Terra", "https://www.terra.com.br/"}},
    },
    // 2: sport and magazines
    {
        {{"Sport", "https://www.sport.es/"}, {"Marca", "https://www.marca.com/"},
            {"Mundo Deportivo", "https://www.mundodeportivo.com/"}, {"As", "https://as.com/"}},
        {{"SportZeitung", "https://www.sportzeitung.at/"}, {"Stern", "https://www.stern.de/"},
            {"Die Welt", "https://www.welt.de/"}, {"Süddeutsche Zeitung", "https://www.sueddeutsche.de/"}},
        {{"The Independent", "https://www.independent.co.uk/"}, {"The Daily telegraph", "https://www.telegraph.co.uk/"},
            {"Sunday People", "https://www.people.co.uk/"}, {"The Sunday Times", "https://www.thesundaytimes.co.uk/"}},
        {{"L'equipe", "https://www.lequipe.fr/"}, {"Paris Match", "https://www.parismatch.com/"},
            {"AutoPlus", "https://www.autoplus.fr/"}, {"Les Echos", "https://www.lesechos.fr/"}},
        {{"A bola", "https://www.abola.pt/"}, {"Record", "https://www.record.pt/"},
            {"AutoMotor", "https://www.automotor.pt/"}, {"Rotas & Destinos", "https://www.rotasedestinos.pt/"}},
    },
    // 3: newspapers
    {
        {{"El Mundo", "https://www.elmundo.es/"}, {"El Periodico", "https://www.elperiodico.com/"},
            {"La Vanguardia", "https://www.lavanguardia.com/"}, {"ABC", "https://www.abc.es/"}},
        {{"Die Zeit", "https://www.zeit.de/"}, {"Frankfurter Allgemeine", "https://www.faz.net/"},
            {"Der Spiegel", "https://www.spiegel.de/"}, {"Bild", "https://www.bild.de/"}},
        {{"The Times", "https://www.thetimes.co.uk/"}, {"The Guardian", "https://www.theguardian.com/uk"},
            {"The Sun", "https://www.thesun.co.uk/"}, {"The Daily Mirror", "https://www.mirror.co.uk/"}},
        {{"Le Monde", "https://www.lemonde.fr/"}, {"Liberation", "https://www.liberation.fr/"},
            {"Le Mauricien", "https://www.lemauricien.com/"}, {"Politis", "https://www.politis.fr/"}},
        {{"Diario de Notícias", "https://www.dn.pt/"}, {"Correio da Manhá", "https://www.cmjornal.pt/"},
            {"Expresso", "https://expresso.pt/"}, {"Público", "https://www.publico.pt/"}},
    },
    // 4: chats, the same in every language
    {
        {{"Chat Terra", "https://chat.terra.es/"}, {"Chat Yahoo", "https://chat.yahoo.com/"},
            {"iRC-Hispano", "https://www.irc-hispano.org/"}, {"Chats Ya", "https://www.chatsya.com/"}},
        {{"Chat Terra", "https://chat.terra.es/"}, {"Chat Yahoo", "https://chat.yahoo.com/"},
            {"iRC-Hispano", "https://www.irc-hispano.org/"}, {"Chats Ya", "https://www.chatsya.com/"}},
        {{"Chat Terra", "https://chat.terra.es/"}, {"Chat Yahoo", "https://chat.yahoo.com/"},
            {"iRC-Hispano", "https://www.irc-hispano.org/"}, {"Chats Ya", "https://www.chatsya.com/"}},
        {{"Chat Terra", "https://chat.terra.es/"}, {"Chat Yahoo", "https://chat.yahoo.com/"},
            {"iRC-Hispano", "https://www.irc-hispano.org/"}, {"Chats Ya", "https://www.chatsya.com/"}},
        {{"Chat Terra", "https://chat.terra.es/"}, {"Chat Yahoo", "https://chat.yahoo.com/"},
            {"iRC-Hispano", "https://www.irc-hispano.org/"}, {"Chats Ya", "https://www.chatsya.com/"}},
    },
    // 5: games, the same in every language
    {
        {{"JocJuegos", "https://www.jocjuegos.com/"}, {"Minijuegos.com", "https://www.minijuegos.com/"},
            {"Cyber Juegos", "https://www.cyberjuegos.com/"}, {"Juegos 10", "https://www.juegos10.com/"}},
        {{"JocJuegos", "https://www.jocjuegos.com/"}, {"Minijuegos.com", "https://www.minijuegos.com/"},
            {"Cyber Juegos", "https://www.cyberjuegos.com/"}, {"Juegos 10", "https://www.juegos10.com/"}},
        {{"JocJuegos", "https://www.jocjuegos.com/"}, {"Minijuegos.com", "https://www.minijuegos.com/"},
            {"Cyber Juegos", "https://www.cyberjuegos.com/"}, {"Juegos 10", "https://www.juegos10.com/"}},
        {{"JocJuegos", "https://www.jocjuegos.com/"}, {"Minijuegos.com", "https://www.minijuegos.com/"},
            {"Cyber Juegos", "https://www.cyberjuegos.com/"}, {"Juegos 10", "https://www.juegos10.com/"}},
        {{"JocJuegos", "https://www.jocjuegos.com/"}, {"Minijuegos.com", "https://www.minijuegos.com/"},
            {"Cyber Juegos", "https://www.cyberjuegos.com/"}, {"Juegos 10", "https://www.juegos10.com/"}},
    },
};

struct GroupName
{
    int grup;
    const char *idioma;
    const char *caption; // UTF-8
};

// Group names, in the order they are written: esp, ang, fra, por, ale.
constexpr GroupName GroupNames[] = {
    {1, "esp", "Portales Web"},
    {2, "esp", "Deportes"},
    {3, "esp", "Diarios"},
    {4, "esp", "Chats"},
    {5, "esp", "Entretenimiento"},
    {1, "ang", "Web Sites"},
    {2, "ang", "Sports"},
    {3, "ang", "Newspapers"},
    {4, "ang", "Chats"},
    {5, "ang", "Entertainment"},
    {1, "fra", "Web Pages"},
    {2, "fra", "Sports"},
    {3, "fra", "Journaux"},
    {4, "fra", "Chats"},
    {5, "fra", "Divertissement"},
    {1, "por", "Web"},
    {2, "por", "Esportes"},
    {3, "por", "Jornais"},
    {4, "por", "Chats"},
    {5, "por", "Entertainment"},
    {1, "ale", "Webs"},
    {2, "ale", "Sport"},
    {3, "ale", "Zeitungen"},
    {4, "ale", "Schwätzchen"},
    {5, "ale", "Unterhaltung"},
};

QList<Statement> buttonsBlock()
{
    QList<Statement> block;
    block.append({QStringLiteral("CREATE TABLE Botons (num INTEGER, grup INTEGER, caption TEXT(50) NULL, "
                                 "link TEXT(100) NULL, idioma TEXT(10) NULL)"),
        {}});
    const QString insert =
        QStringLiteral("INSERT INTO Botons (num, grup, caption, link, idioma) VALUES (?, ?, ?, ?, ?)");
    for (int group = 0; group < GroupCount; ++group) {
        for (int language = 0; language < LanguageCount; ++language) {
            for (int num = 0; num < ButtonsPerGroup; ++num) {
                const Button &button = DefaultButtons[group][language][num];
                block.append({insert,
                    {num + 1, group + 1, QString::fromUtf8(button.caption), QString::fromUtf8(button.link),
                        QString::fromLatin1(InsertOrder[language])}});
            }
        }
    }
    return block;
}

QList<Statement> groupNamesBlock()
{
    QList<Statement> block;
    block.append({QStringLiteral("ALTER TABLE Botons ADD COLUMN captionGrup TEXT(90) NULL"), {}});
    const QString update = QStringLiteral("UPDATE Botons SET captionGrup = ? WHERE grup = ? AND idioma = ?");
    for (const GroupName &name : GroupNames) {
        block.append({update, {QString::fromUtf8(name.caption), name.grup, QString::fromLatin1(name.idioma)}});
    }
    return block;
}

} // namespace

void CreaCampsiTaules(Database &db)
{
    // Programs that the slide show and Windows' own notifier need; one copy of each.
    const QString allowProgram = QStringLiteral("INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES (?, 1)");
    for (const char *program : {"wscntfy.exe", "pptview.exe", "powerpnt.exe"}) {
        const QString name = QString::fromLatin1(program);
        runBlock(db, QStringLiteral("Allowed program ") + name, {{allowProgram, {name}}});
    }

    runBlock(db, QStringLiteral("Link buttons"), buttonsBlock());

    runBlock(db, QStringLiteral("Start folder of menu applications"),
        {{QStringLiteral("ALTER TABLE AplicacionsMenu ADD COLUMN inici TEXT(90) NULL"), {}}});

    // Entries that exist when the column arrives become menu-only entries, once.
    runBlock(db, QStringLiteral("Direct-access flag of menu applications"),
        {{QStringLiteral("ALTER TABLE AplicacionsMenu ADD COLUMN accesdirecte INTEGER"), {}},
            {QStringLiteral("UPDATE AplicacionsMenu SET accesdirecte = 0"), {}}});

    runBlock(db, QStringLiteral("Link button group names"), groupNamesBlock());
}

Result<Database> CreaCampsiTaules(const QString &folder)
{
    Database db;
    const Status opened = db.open(QDir(folder).filePath(QStringLiteral("data.mdb")));
    if (!opened) {
        qCWarning(lcUpgrade).noquote() << "Cannot upgrade:" << opened.error();
        return Result<Database>::failure(opened.error());
    }
    CreaCampsiTaules(db);
    return db;
}

} // namespace tavolin
