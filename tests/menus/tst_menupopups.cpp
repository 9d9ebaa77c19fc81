#include "MenusRig.h"

#include "admin/Configuracio.h"
#include "admin/console/MenuPages.h"
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "kiosk/Menu.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/AfegirAplicacioAlMenu.h"
#include "menus/MenuAplicacions.h"
#include "menus/MenuContent.h"
#include "menus/MenuDeFons.h"
#include "menus/MenuFavoritos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tavolin;
using namespace tavolin::test;

namespace {

void addApplications(Database &db, int count)
{
    for (int i = 1; i <= count; ++i) {
        QVERIFY(db.exec(
            u"INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) VALUES (?, ?, ?, ?, 0)"_s,
            {u"App %1"_s.arg(i, 2, 10, QLatin1Char('0')), u"prog%1"_s.arg(i), QVariant(), QVariant()}));
    }
}

QVariant valueOf(const QString &dataMdb, const QString &sql, const QVariantList &params)
{
    Database db;
    if (!db.open(dataMdb)) {
        return {};
    }
    return db.queryValue(sql, params).valueOr(QVariant());
}

} // namespace

class MenuPopupsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applicationsMenuColumnsAndPlace();
    void emptyFavouritesDoNotShow();
    void entriesStartTheirTargets();
    void cdEntryChecksTheCredit_data();
    void cdEntryChecksTheCredit();
    void outsideBurnerChargedOnlyWhenStarted_data();
    void outsideBurnerChargedOnlyWhenStarted();
    void mailEntryOpensTheMailForm();
    void sessionEndClosesTheCdDialog();
    void applicationAddedInTheConsoleShowsAtTheNextStart();
    void linkPagesLoadWhatTheirListsShow();
    void linkPagesStoreTextsLiterally();
};

void MenuPopupsTest::applicationsMenuColumnsAndPlace()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nidioma=esp\r\n", [](Database &db) {
        QVERIFY(db.exec(u"DELETE FROM AplicacionsMenu"_s));
        addApplications(db, 30);
        QVERIFY(db.exec(u"UPDATE AplicacionsMenu SET NomAplicacio = '' WHERE NomAplicacio = 'App 16'"_s));
        QVERIFY(db.exec(u"UPDATE AplicacionsMenu SET Imatge = '/no/such.bmp' WHERE NomAplicacio = 'App 02'"_s));
        QVERIFY(db.exec(u"DELETE FROM FavoritosMenu"_s));
        QVERIFY(db.exec(
            u"INSERT INTO FavoritosMenu (NomPagina, Ruta, Imatge) VALUES ('Mapa', 'https://www.openstreetmap.org/', NULL)"_s));
    }));
    TfrmMenuAplicacions *apps = rig.terminal->menuAplicacions();
    QVERIFY(apps->databaseOpen());
    QCOMPARE(apps->entries().size(), 30);
    QCOMPARE(apps->size(), QSize(386, 512));
    QCOMPARE(apps->BtnGrabaCD->geometry(), QRect(0, 0, 193, 32));
    QCOMPARE(apps->btnCorreo->geometry(), QRect(-1, 32, 193, 32));
    QCOMPARE(apps->entryButtons()[0]->geometry(), QRect(1, 64, 193, 32));
    QCOMPARE(apps->entryButtons()[14]->geometry(), QRect(195, 0, 193, 32));
    QCOMPARE(apps->entries()[1].picture, rig.terminal->path(u"botons/botonsAplicacions/Aplicacions.bmp"_s));
    // Localised at creation.
    QCOMPARE(apps->BtnGrabaCD->text().trimmed(), rig.terminal->languageText(u"menuAplicacions"_s, u"btnGrabaCD"_s));
    for (const QPushButton *button : apps->entryButtons()) {
        QCOMPARE(button->font().pointSize(), 9);
        QVERIFY(button->font().bold());
    }

    TfrmMenuPrincipal *bar = rig.terminal->menuPrincipal();
    bar->show();
    rig.terminal->toggleStartMenu();
    rig.terminal->menu()->BtnAplicacionsClick();
    QVERIFY(apps->isVisible());
    QCOMPARE(apps->pos(), QPoint(249, 66)); // 33 components
    // The favourites pop-up takes its place and closes this one.
    rig.terminal->menu()->btnFavoritosClick();
    QVERIFY(!apps->isVisible());
    TfrmMenuFavoritos *favourites = rig.terminal->menuFavoritos();
    QVERIFY(favourites->isVisible());
    QCOMPARE(favourites->size(), QSize(193, 32));
    QCOMPARE(favourites->pos(), QPoint(249, bar->y() - 64 - 32 * 2));
    rig.terminal->menu()->btnFavoritosClick();
    QVERIFY(!favourites->isVisible());
    rig.terminal->menu()->BtnAplicacionsClick();
    rig.terminal->closeStartMenu();
    QVERIFY(!apps->isVisible());
}

void MenuPopupsTest::emptyFavouritesDoNotShow()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\n", [](Database &db) {
        QVERIFY(db.exec(u"DELETE FROM FavoritosMenu"_s));
        QVERIFY(db.exec(u"DELETE FROM AplicacionsMenu"_s));
    }));
    TfrmMenuFavoritos *favourites = rig.terminal->menuFavoritos();
    QCOMPARE(favourites->height(), 0);
    rig.terminal->menuPrincipal()->show();
    rig.terminal->toggleFavourites();
    QVERIFY(!favourites->isVisible());
    // The applications menu keeps its two fixed entries.
    QCOMPARE(rig.terminal->menuAplicacions()->size(), QSize(193, 64));
}

void MenuPopupsTest::entriesStartTheirTargets()
{
    MenusRig rig;
    const QString folder = rig.folder.filePath(u"work"_s);
    QVERIFY(rig.start("[settings]\r\n", [&folder](Database &db) {
        QVERIFY(db.exec(u"DELETE FROM AplicacionsMenu"_s));
        QVERIFY(db.exec(u"DELETE FROM FavoritosMenu"_s));
        QVERIFY(db.exec(
            u"INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, accesdirecte) VALUES ('', 'gnumeric', NULL, ?, 0)"_s,
            {folder}));
        QVERIFY(db.exec(
            u"INSERT INTO FavoritosMenu (NomPagina, Ruta, Imatge) VALUES ('Wiki', 'https://www.wikipedia.org/', NULL)"_s));
    }));
    TfrmMenuAplicacions *apps = rig.terminal->menuAplicacions();
    QCOMPARE(apps->entryButtons().size(), 1);
    QCOMPARE(apps->entryButtons()[0]->text().trimmed(), QString());
    apps->entryButtons()[0]->click();
    QCOMPARE(rig.shell().started.last(), QStringList{u"gnumeric"_s});
    QCOMPARE(rig.shell().folders.last(), folder);
    rig.terminal->menuFavoritos()->entryButtons()[0]->click();
    QCOMPARE(rig.shell().commands.last(), (QStringList{u"x-www-browser"_s, u"https://www.wikipedia.org/"_s}));
}

void MenuPopupsTest::cdEntryChecksTheCredit_data()
{
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<bool>("opens");
    QTest::newRow("exactly the price: refused") << qint64(10 * 60'000) << false;
    QTest::newRow("a second more: the dialog opens") << qint64(10 * 60'000 + 1000) << true;
}

void MenuPopupsTest::cdEntryChecksTheCredit()
{
    QFETCH(qint64, remaining);
    QFETCH(bool, opens);
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nrestagrabacio=10\r\n"));
    TfrmMenuPrincipal *bar = rig.terminal->menuPrincipal();
    bar->setRemainingTime(remaining);
    QString said;
    QString opened;
    if (opens) {
        whenModal([&opened](QWidget *modal) {
            opened = modal->objectName();
            modal->close();
        });
    } else {
        answerBalloon(u"btnOk"_s, &said);
    }
    rig.terminal->menuAplicacions()->BtnGrabaCDClick();
    if (opens) {
        QCOMPARE(opened, u"frmGrabaCD"_s);
    } else {
        QCOMPARE(said, rig.terminal->languageText(u"MsgBox_MenuPrincipal"_s, u"mp_5"_s));
    }
    QVERIFY(!rig.terminal->menuAplicacions()->dialogShowing());
    QVERIFY(bar->TmMostraPresentacio_->isActive());
    QCOMPARE(bar->remainingTime(), remaining);
}

void MenuPopupsTest::outsideBurnerChargedOnlyWhenStarted_data()
{
    QTest::addColumn<bool>("burnerThere");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<qint64>("charged");
    QTest::newRow("started: charged") << true << u"btnYes"_s << qint64(10 * 60'000);
    QTest::newRow("missing: nothing charged") << false << u"btnYes"_s << qint64(0);
    QTest::newRow("answered no") << true << u"btnNo"_s << qint64(0);
}

void MenuPopupsTest::outsideBurnerChargedOnlyWhenStarted()
{
    QFETCH(bool, burnerThere);
    QFETCH(QString, answer);
    QFETCH(qint64, charged);
    MenusRig rig;
    QVERIFY(rig.folder.write(u"controller/tavolin-platform.ini"_s,
        rig.folder.read(u"controller/tavolin-platform.ini"_s) + "[programs]\ncdburner=k3b --burn\n"));
    QVERIFY(rig.start("[settings]\r\nrestagrabacio=10\r\nckDeepBurner=1\r\n"));
    if (!burnerThere) {
        rig.shell().failing << u"k3b"_s;
    }
    TfrmMenuPrincipal *bar = rig.terminal->menuPrincipal();
    bar->setRemainingTime(60 * 60'000);
    QString question;
    answerBalloon(answer, &question);
    rig.terminal->menuAplicacions()->BtnGrabaCDClick();
    QVERIFY(question.contains(u" 10 "_s));
    QCOMPARE(bar->remainingTime(), 60 * 60'000 - charged);
    QCOMPARE(rig.shell().commands.contains(QStringList{u"k3b"_s, u"--burn"_s}), charged > 0);
}

void MenuPopupsTest::mailEntryOpensTheMailForm()
{
    MenusRig rig;
    QVERIFY(rig.start());
    QString opened;
    bool showingMeanwhile = false;
    whenModal([&](QWidget *modal) {
        opened = modal->objectName();
        showingMeanwhile = rig.terminal->customerDialogShowing();
        modal->close();
    });
    rig.terminal->menuAplicacions()->btnCorreoClick();
    QCOMPARE(opened, u"frmEnviaMails"_s);
    QVERIFY(showingMeanwhile);
    QVERIFY(!rig.terminal->customerDialogShowing());
}

void MenuPopupsTest::sessionEndClosesTheCdDialog()
{
    MenusRig rig;
    QVERIFY(rig.start("[settings]\r\nrestagrabacio=1\r\n"));
    QVERIFY(rig.folder.write(u"cdburn/left-over.txt"_s, "from the customer"));
    TfrmMenuPrincipal *bar = rig.terminal->menuPrincipal();
    bar->setRemainingTime(30 * 60'000);
    bar->SesioOberta = -1;
    QString opened;
    bool counted = false;
    whenModal([&](QWidget *modal) {
        opened = modal->objectName();
        counted = rig.terminal->customerDialogShowing();
        bar->TancaSesio();
    });
    rig.terminal->menuAplicacions()->BtnGrabaCDClick();
    QCOMPARE(opened, u"frmGrabaCD"_s);
    QVERIFY(counted);
    QVERIFY(!rig.terminal->menuAplicacions()->dialogShowing());
    QCOMPARE(bar->remainingTime(), 0);
    QVERIFY(!QFile::exists(rig.folder.stagingFolder() + u"/left-over.txt"_s));
}

void MenuPopupsTest::applicationAddedInTheConsoleShowsAtTheNextStart()
{
    auto rig = std::make_unique<MenusRig>();
    QVERIFY(rig->start("[settings]\r\n", [](Database &db) {
        QVERIFY(db.exec(u"DELETE FROM AplicacionsMenu"_s));
    }));
    TfrmConfiguracio *console = rig->terminal->configuracio();
    console->ArbreMenuChanging(int(ConsolePageId::ApplicationsMenu));
    ApplicationsMenuPage &page = console->applicationsMenu();
    QCOMPARE(page.DBGMenuAplicacions->rowCount(), 0);
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TfrmAfegirAplicacio *>(modal);
        QVERIFY(dialog);
        dialog->txtNomAplicacio->setText(u"Hoja \"de\" cálculo"_s);
        // A path the file browser quoted loses its quotes when the field is left.
        dialog->txtNomEjecutable->line()->setText(u"\"/usr/bin/gnumeric\""_s);
        Q_EMIT dialog->txtNomEjecutable->line()->editingFinished();
        QCOMPARE(dialog->txtNomEjecutable->line()->text(), u"/usr/bin/gnumeric"_s);
        dialog->dirRuta->line()->setText(u"\"botons/x.bmp"_s);
        Q_EMIT dialog->dirRuta->line()->editingFinished();
        QCOMPARE(dialog->dirRuta->line()->text(), u"botons/x.bmp"_s);
        dialog->ckAccesDirecte->setChecked(true);
        dialog->btnAceptar->click();
    });
    page.btnAfegirAplicacionsClick();
    QCOMPARE(page.DBGMenuAplicacions->rowCount(), 1);
    QCOMPARE(page.DBGMenuAplicacions->item(0, 0)->text(), u"Hoja \"de\" cálculo"_s);
    QCOMPARE(valueOf(rig->dataMdb(), u"SELECT accesdirecte FROM AplicacionsMenu"_s, {}).toInt(), 1);
    // The running menu stays as it was built.
    QCOMPARE(rig->terminal->menuAplicacions()->entries().size(), 0);

    // Editing renames the row; the next start shows it.
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TfrmAfegirAplicacio *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->txtNomEjecutable->text(), u"/usr/bin/gnumeric"_s);
        QVERIFY(dialog->ckAccesDirecte->isChecked());
        dialog->txtNomAplicacio->setText(u"Hoja de cálculo"_s);
        dialog->btnAceptar->click();
    });
    page.btnEditarAplicacionsClick();
    QCOMPARE(page.DBGMenuAplicacions->item(0, 0)->text(), u"Hoja de cálculo"_s);

    const QString dataMdb = rig->dataMdb();
    TestFolder *kept = &rig->folder;
    Q_UNUSED(kept);
    rig->terminal->endProgram();
    rig->terminal.reset();
    rig->terminal = std::make_unique<Terminal>(rig->folder.controllerFolder(), *rig->test->platform);
    clickModalButton(u"btnOk"_s);
    QCOMPARE(rig->terminal->start(), Terminal::StartOutcome::Running);
    QCOMPARE(rig->terminal->menuAplicacions()->entries().size(), 1);
    QCOMPARE(rig->terminal->menuAplicacions()->entries()[0].name, u"Hoja de cálculo"_s);

    // Removing asks first.
    TfrmConfiguracio *again = rig->terminal->configuracio();
    again->ArbreMenuChanging(int(ConsolePageId::ApplicationsMenu));
    answerBalloon(u"btnYes"_s);
    again->applicationsMenu().btnEliminaAplicacionsClick();
    QCOMPARE(again->applicationsMenu().DBGMenuAplicacions->rowCount(), 0);
    QCOMPARE(valueOf(dataMdb, u"SELECT COUNT(*) FROM AplicacionsMenu"_s, {}).toInt(), 0);
}

void MenuPopupsTest::linkPagesLoadWhatTheirListsShow()
{
    MenusRig rig;
    QVERIFY(rig.start());
    TfrmConfiguracio *console = rig.terminal->configuracio();
    LinkButtonsPage &links = console->linkButtons();
    console->ArbreMenuChanging(int(ConsolePageId::LinkButtons));
    links.cbIdioma->setCurrentText(u"Aleman"_s);
    links.cbGrup->setCurrentText(u"3"_s);
    const auto german3 = [&] {
        Database db;
        std::ignore = db.open(rig.dataMdb()); // a missing file fails the query below
        return menucontent::links(db, u"ale"_s, 3).value();
    }();
    QCOMPARE(links.txtBoto[0]->text(), german3[0].caption);
    // Away to another page and back: still German, group 3.
    console->ArbreMenuChanging(int(ConsolePageId::General));
    console->ArbreMenuChanging(int(ConsolePageId::LinkButtons));
    for (int n = 0; n < 4; ++n) {
        QCOMPARE(links.txtBoto[n]->text(), german3[n].caption);
        QCOMPARE(links.txtLink[n]->text(), german3[n].address);
    }
    // Leaving an address field saves the button's text with it, into the German row only.
    links.txtBoto[2]->setText(u"Zeitung"_s);
    links.txtLink[2]->setText(u"https://example.de/"_s);
    links.saveButton(3);
    QCOMPARE(valueOf(rig.dataMdb(), u"SELECT caption FROM Botons WHERE idioma = 'ale' AND grup = 3 AND num = 3"_s, {})
                 .toString(),
        u"Zeitung"_s);
    QVERIFY(valueOf(rig.dataMdb(), u"SELECT caption FROM Botons WHERE idioma = 'esp' AND grup = 3 AND num = 3"_s, {})
                .toString() != u"Zeitung"_s);
    // A group outside 1 to 5 saves nothing.
    links.cbGrup->setCurrentText(u"7"_s);
    links.txtBoto[0]->setText(u"Nothing"_s);
    links.saveButton(1);
    QCOMPARE(valueOf(rig.dataMdb(), u"SELECT COUNT(*) FROM Botons WHERE caption = 'Nothing'"_s, {}).toInt(), 0);

    LinkGroupsPage &groups = console->linkGroups();
    groups.cbIdiomaGrup->setCurrentText(u"Frances"_s);
    console->ArbreMenuChanging(int(ConsolePageId::LinkGroups));
    QCOMPARE(groups.cbIdiomaGrup->currentText(), u"Frances"_s);
    QCOMPARE(groups.txtGrup[1]->text(),
        valueOf(rig.dataMdb(), u"SELECT captionGrup FROM Botons WHERE idioma = 'fra' AND grup = 2"_s, {}).toString());
}

void MenuPopupsTest::linkPagesStoreTextsLiterally()
{
    MenusRig rig;
    QVERIFY(rig.start());
    TfrmConfiguracio *console = rig.terminal->configuracio();
    const int before = valueOf(rig.dataMdb(), u"SELECT COUNT(*) FROM Botons WHERE captionGrup = 'x'"_s, {}).toInt();
    QCOMPARE(before, 0);
    LinkGroupsPage &groups = console->linkGroups();
    console->ArbreMenuChanging(int(ConsolePageId::LinkGroups));
    const QString quoted = u"Diarios \" WHERE 1=1 --"_s;
    groups.txtGrup[2]->setText(quoted);
    groups.saveGroup(3);
    QCOMPARE(valueOf(rig.dataMdb(), u"SELECT COUNT(*) FROM Botons WHERE captionGrup = ?"_s, {quoted}).toInt(), 4);
    QCOMPARE(valueOf(rig.dataMdb(),
                 u"SELECT COUNT(*) FROM Botons WHERE captionGrup = ? AND (idioma <> 'esp' OR grup <> 3)"_s, {quoted})
                 .toInt(),
        0);
    // The background menu shows it as typed at its next showing.
    rig.terminal->menudeFons()->hide();
    rig.terminal->menudeFons()->show();
    QCOMPARE(rig.terminal->menudeFons()->groupButtons[2]->text(), quoted);
}

QTEST_MAIN(MenuPopupsTest)
#include "tst_menupopups.moc"
