#include "MenusRig.h"

#include "app/Terminal.h"
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "kiosk/Menu.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Localitzacio.h"
#include "menus/MenuDeFons.h"
#include "menus/MenuLauncher.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace tavolin;
using namespace tavolin::test;

namespace {

struct LinkRow
{
    QString caption;
    QString link;
};

// The rows of a group and language as the database holds them, by button number.
QList<LinkRow> rowsOf(const QString &dataMdb, const QString &code, int group)
{
    Database db;
    if (!db.open(dataMdb)) {
        return {};
    }
    const Result<Rows> rows = db.query(
        QStringLiteral("SELECT caption, link FROM Botons WHERE idioma = ? AND grup = ? ORDER BY num"), {code, group});
    QList<LinkRow> list;
    for (const Row &row : rows.valueOr(Rows{})) {
        list.append({row.value(0).toString(), row.value(1).toString()});
    }
    return list;
}

QString captionOf(const QString &dataMdb, const QString &code, int group)
{
    Database db;
    if (!db.open(dataMdb)) {
        return {};
    }
    return db
        .queryValue(
            QStringLiteral("SELECT captionGrup FROM Botons WHERE idioma = ? AND grup = ? ORDER BY num"), {code, group})
        .valueOr(QVariant())
        .toString();
}

} // namespace

class MenudeFonsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupClicksFollowTheLanguage_data();
    void groupClicksFollowTheLanguage();
    void groupWithTwoLinks();
    void captionsGoByGroupNumber();
    void flagSwitchesEveryForm();
    void linksAndProgramsStartThroughTheShell();
    void launcherKeepsOptionsOut_data();
    void launcherKeepsOptionsOut();
    void quickAccessOncePerShowing();
    void priceLabelsAndPictures();
    void creditEnablesTheLinks();
};

void MenudeFonsTest::groupClicksFollowTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("group");
    QTest::newRow("esp, portals") << u"esp"_s << 1;
    QTest::newRow("ale, newspapers") << u"ale"_s << 3;
    QTest::newRow("ang, chats") << u"ang"_s << 4;
    QTest::newRow("fra, sport") << u"fra"_s << 2;
    QTest::newRow("por, games") << u"por"_s << 5;
}

void MenudeFonsTest::groupClicksFollowTheLanguage()
{
    QFETCH(QString, code);
    QFETCH(int, group);
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nidioma=" + code.toLatin1() + "\r\n"));
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    QVERIFY(menu->databaseOpen());
    menu->show();
    // The link buttons wait for the first group.
    for (QPushButton *button : menu->btnSub) {
        QVERIFY(!button->isVisible());
    }
    for (int g = 1; g <= 5; ++g) {
        QCOMPARE(menu->groupButtons[g - 1]->text(), captionOf(rig.dataMdb(), code, g));
    }
    menu->groupClick(group);
    const QList<LinkRow> rows = rowsOf(rig.dataMdb(), code, group);
    QCOMPARE(rows.size(), 4);
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(menu->btnSub[n - 1]->isVisible());
        QCOMPARE(menu->btnSub[n - 1]->text(), rows[n - 1].caption);
        QCOMPARE(menu->link(n), rows[n - 1].link);
    }
    QCOMPARE(menu->shownGroup(), group);
}

void MenudeFonsTest::groupWithTwoLinks()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nidioma=esp\r\n", [](Database &db) {
        // Group 2 keeps two links, and the first of them has no caption.
        QVERIFY(db.exec(QStringLiteral("DELETE FROM Botons WHERE idioma = 'esp' AND grup = 2 AND num > 2")));
        QVERIFY(
            db.exec(QStringLiteral("UPDATE Botons SET caption = NULL WHERE idioma = 'esp' AND grup = 2 AND num = 1")));
    }));
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    menu->show();
    menu->groupClick(1);
    QVERIFY(!menu->link(4).isEmpty());
    menu->groupClick(2);
    const QList<LinkRow> rows = rowsOf(rig.dataMdb(), u"esp"_s, 2);
    QCOMPARE(rows.size(), 2);
    // A row without a caption shows an empty button that forgets its link.
    QVERIFY(menu->btnSub[0]->isVisible());
    QCOMPARE(menu->btnSub[0]->text(), QString());
    QCOMPARE(menu->link(1), QString());
    QCOMPARE(menu->btnSub[1]->text(), rows[1].caption);
    QCOMPARE(menu->link(2), rows[1].link);
    // No rows: group 1's links are not kept.
    for (int n = 3; n <= 4; ++n) {
        QVERIFY(!menu->btnSub[n - 1]->isVisible());
        QCOMPARE(menu->btnSub[n - 1]->text(), QString());
        QCOMPARE(menu->link(n), QString());
    }
    rig.shell().commands.clear();
    menu->linkClick(3);
    menu->linkClick(1);
    QCOMPARE(rig.shell().commands.size(), 0);
}

void MenudeFonsTest::captionsGoByGroupNumber()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nidioma=esp\r\n", [](Database &db) {
        QVERIFY(db.exec(
            QStringLiteral("UPDATE Botons SET captionGrup = 'Zzz' WHERE idioma = 'esp' AND grup = 2 AND num = 4")));
        QVERIFY(db.exec(QStringLiteral("DELETE FROM Botons WHERE idioma = 'esp' AND grup = 4")));
    }));
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    menu->show();
    QCOMPARE(menu->groupButtons[1]->text(), captionOf(rig.dataMdb(), u"esp"_s, 2));
    QVERIFY(menu->groupButtons[1]->text() != u"Zzz"_s);
    QCOMPARE(menu->groupButtons[2]->text(), captionOf(rig.dataMdb(), u"esp"_s, 3));
    QCOMPARE(menu->groupButtons[4]->text(), captionOf(rig.dataMdb(), u"esp"_s, 5));
    // A group with no rows in this language does not show.
    QVERIFY(menu->groupButtons[3]->isHidden());
}

void MenudeFonsTest::flagSwitchesEveryForm()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nidioma=esp\r\n"));
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    menu->show();
    menu->groupClick(3);
    const QString spanishLine = menu->lblLinia[0]->text();

    QTest::mouseClick(menu->flags[1], Qt::LeftButton); // imgAlemania
    QCOMPARE(rig.terminal->settings().readString(keys::settings, keys::idioma), u"ale"_s);
    QCOMPARE(rig.terminal->idiomaActual(), u"ale"_s);
    const LanguageTexts german = LanguageTexts::forLanguage(rig.terminal->controllerFolder(), u"ale"_s);
    QCOMPARE(rig.terminal->menuPrincipal()->btnInici->text(), german.text(u"menuprincipal"_s, u"btnInici"_s));
    QCOMPARE(menu->lblLinia[0]->text(), german.text(u"fons"_s, u"lblLinia1"_s));
    QVERIFY(menu->lblLinia[0]->text() != spanishLine);
    QVERIFY(menu->lblPreuPerHora->text().startsWith(german.text(u"preuperhora"_s, u"lblPreuPerHora"_s)));
    QCOMPARE(menu->groupButtons[0]->text(), captionOf(rig.dataMdb(), u"ale"_s, 1));
    // Group 1's links show, whichever group was open.
    QCOMPARE(menu->shownGroup(), 1);
    QCOMPARE(menu->btnSub[0]->text(), rowsOf(rig.dataMdb(), u"ale"_s, 1).value(0).caption);
    // The other forms take the language at their next showing.
    rig.terminal->toggleStartMenu();
    QCOMPARE(rig.terminal->menu()->btnTancaSesio->text(), german.text(u"menu"_s, u"btnTancaSesio"_s));
    rig.terminal->toggleStartMenu();
}

void MenudeFonsTest::linksAndProgramsStartThroughTheShell()
{
    MenusRig rig;
    const QString tools = rig.folder.filePath(u"tools"_s);
    QVERIFY(QDir().mkpath(tools));
    QVERIFY(rig.start("[settings]\r\nidioma=esp\r\n", [&tools](Database &db) {
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) "
                                   "VALUES ('Notas', 'editor --new-window', '', ?, 1)"),
                {tools}));
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) "
                                   "VALUES ('Calc', 'calculator', NULL, NULL, 1)")));
    }));
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    menu->show();
    menu->groupClick(1);
    rig.shell().commands.clear();
    rig.shell().folders.clear();
    menu->linkClick(2);
    QCOMPARE(rig.shell().commands.size(), 1);
    QCOMPARE(rig.shell().commands.first().last(), menu->link(2));
    QCOMPARE(rig.shell().commands.first().first(), u"x-www-browser"_s);

    QCOMPARE(menu->quickAccess().size(), 2);
    menu->quickAccessClick(0);
    QCOMPARE(rig.shell().started.last(), (QStringList{u"editor"_s, u"--new-window"_s}));
    QCOMPARE(rig.shell().folders.last(), tools);
    // No start folder: the customer's documents.
    menu->quickAccessClick(1);
    QCOMPARE(rig.shell().started.last(), QStringList{u"calculator"_s});
    QCOMPARE(rig.shell().folders.last(), rig.folder.documentsFolder());
}

void MenudeFonsTest::launcherKeepsOptionsOut_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("started"); // program and arguments, or the command run
    QTest::addColumn<bool>("command");

    QTest::newRow("name with arguments") << u"soffice --writer"_s << QStringList{u"soffice"_s, u"--writer"_s} << false;
    QTest::newRow("quoted path with a blank")
        << u"\"/opt/my app/run\" -x"_s << QStringList{u"/opt/my app/run"_s, u"-x"_s} << false;
    QTest::newRow("an option is refused") << u"--help"_s << QStringList{} << false;
    QTest::newRow("blank") << u"   "_s << QStringList{} << false;
    QTest::newRow("a folder opens in the file manager")
        << u"FOLDER"_s << QStringList{u"xdg-open"_s, u"FOLDER"_s} << true;
    QTest::newRow("a document opens in the editor")
        << u"DOCUMENT"_s << QStringList{u"xdg-open"_s, u"DOCUMENT"_s} << true;
}

void MenudeFonsTest::launcherKeepsOptionsOut()
{
    QFETCH(QString, program);
    QFETCH(QStringList, started);
    QFETCH(bool, command);
    TestFolder folder;
    TestPlatform test(folder);
    const QString document = folder.documentsFolder() + u"/letter.txt"_s;
    QVERIFY(folder.write(u"home/documents/letter.txt"_s, "hello"));
    const auto resolve = [&](QString text) {
        return text.replace(u"FOLDER"_s, folder.documentsFolder()).replace(u"DOCUMENT"_s, document);
    };
    program = resolve(program);
    for (QString &word : started) {
        word = resolve(word);
    }
    menulauncher::startProgram(*test.platform, program, {}, folder.path());
    const QList<QStringList> &record = command ? test.shell->commands : test.shell->started;
    QCOMPARE(record.value(0), started);
    const qsizetype runs = started.isEmpty() ? 0 : 1;
    QCOMPARE(test.shell->started.size() + test.shell->commands.size(), runs);

    // An address that would read as an option never reaches the browser.
    QVERIFY(!menulauncher::openPage(*test.platform, u"-remote-debugging-port=9222"_s));
    QVERIFY(!menulauncher::openPage(*test.platform, u"  "_s));
    QVERIFY(menulauncher::openPage(*test.platform, u" https://example.org/ "_s));
    QCOMPARE(test.shell->started.size() + test.shell->commands.size(), runs + 1);
    QCOMPARE(test.shell->commands.last(), (QStringList{u"x-www-browser"_s, u"https://example.org/"_s}));
}

void MenudeFonsTest::quickAccessOncePerShowing()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nidioma=esp\r\n", [](Database &db) {
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) "
                                   "VALUES ('A', 'a', '/no/such/picture.bmp', NULL, 1)")));
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) "
                                   "VALUES ('B', 'b', '   ', NULL, 0)")));
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) "
                                   "VALUES ('C', 'c', 'botons/botonsFavoritos/Favoritos.bmp', NULL, 1)")));
    }));
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    menu->show();
    menu->hide();
    menu->show();
    QCOMPARE(menu->quickAccess().size(), 2);
    QCOMPARE(menu->quickAccessButtons().size(), 2);
    QCOMPARE(menu->findChildren<QToolButton *>(QRegularExpression(u"^quickAccess"_s)).size(), 2);
    // A missing picture gets the default one; a relative one is found beside the program.
    QCOMPARE(menu->quickAccess()[0].picture, rig.terminal->path(u"botons/botonsAplicacions/Aplicacions32.bmp"_s));
    QCOMPARE(menu->quickAccess()[1].picture, rig.terminal->path(u"botons/botonsFavoritos/Favoritos.bmp"_s));
    QCOMPARE(menu->quickAccessButtons()[1]->geometry().topLeft() - menu->quickAccessButtons()[0]->geometry().topLeft(),
        QPoint(55, 0));
}

void MenudeFonsTest::priceLabelsAndPictures()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nidioma=esp\r\ndura=30\r\nrestagrabacio=10\r\nmostraLblImp=0\r\nFitLogo=\r\n"
                      "FitFondo=/no/such/background.bmp\r\n"));
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    menu->show();
    QVERIFY(menu->lblPreuPerImpresio->isHidden());
    QVERIFY(!menu->lblPreuPerCD->isHidden());
    // The minutes per unit as the console's field shows them.
    QVERIFY2(menu->lblPreuPerHora->text().startsWith(u"Precio por hora = 2,00 € / 1 € = 30"_s),
        qPrintable(menu->lblPreuPerHora->text()));
    QVERIFY(menu->lblPreuPerCD->text().contains(u"10 Min."_s));
    // An empty logo setting shows no logo; a missing background falls back to the delivered one.
    QVERIFY(menu->imgLogo->pixmap().isNull());
    QVERIFY(!menu->imgFons->pixmap().isNull());
    // The console's picture fields reach the form.
    menu->setLogo(rig.terminal->path(u"botons/botonsFavoritos/Favoritos.bmp"_s));
    QVERIFY(!menu->imgLogo->pixmap().isNull());
}

void MenudeFonsTest::creditEnablesTheLinks()
{
    MenusRig rig;
    QVERIFY(rig.start());
    TfrmMenudeFons *menu = rig.terminal->menudeFons();
    menu->show();
    rig.terminal->controlaMenus(false);
    QVERIFY(!menu->groupButtons[0]->isEnabled());
    QVERIFY(!menu->btnSub[0]->isEnabled());
    QVERIFY(menu->flags[0]->isEnabled());
    rig.terminal->controlaMenus(true);
    QVERIFY(menu->groupButtons[4]->isEnabled());
    QVERIFY(menu->btnSub[3]->isEnabled());
}

QTEST_MAIN(MenudeFonsTest)
#include "tst_menudefons.moc"
