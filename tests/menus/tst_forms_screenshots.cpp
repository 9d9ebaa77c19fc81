#include "admin/Configuracio.h"
#include "app/Terminal.h"
#include "data/CreaCampsiTaules.h"
#include "data/Database.h"
#include "kiosk/Menu.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Idiomes.h"
#include "menus/MenuAplicacions.h"
#include "menus/MenuDeFons.h"
#include "menus/MenuFavoritos.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Captions wider than their control: a text the layout cannot show in full. Labels, check boxes
// and buttons, group titles and the items of page trees.
QStringList clippedCaptions(const QWidget &form)
{
    QStringList clipped;
    for (const QLabel *label : form.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&form) && !label->wordWrap() && label->pixmap().isNull() && label->movie() == nullptr &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width()) {
            clipped << label->objectName() + QStringLiteral(": ") + label->text();
        }
    }
    // A button's size hint holds its text, its icon and, for a check box, the box.
    for (const QAbstractButton *button : form.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&form) && !button->text().isEmpty() && button->sizeHint().width() > button->width()) {
            clipped << button->objectName() + QStringLiteral(": ") + button->text();
        }
    }
    for (const QGroupBox *group : form.findChildren<QGroupBox *>()) {
        // The title sits inside the frame, a few pixels in from either side.
        if (group->isVisibleTo(&form) && group->fontMetrics().horizontalAdvance(group->title()) + 16 > group->width()) {
            clipped << group->objectName() + QStringLiteral(": ") + group->title();
        }
    }
    for (const QTreeWidget *tree : form.findChildren<QTreeWidget *>()) {
        if (!tree->isVisibleTo(&form)) {
            continue;
        }
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QString text = tree->topLevelItem(i)->text(0);
            if (tree->fontMetrics().horizontalAdvance(text) + 8 > tree->viewport()->width()) {
                clipped << tree->objectName() + QStringLiteral(": ") + text;
            }
        }
    }
    return clipped;
}

} // namespace

// Renders the kiosk bar and every page of the console in every language for a person to look at,
// and names any caption that its control cannot hold.
class FormsScreenshotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void barAndConsole_data();
    void barAndConsole();
    void backgroundMenu_data();
    void backgroundMenu();
    void popupMenus();
};

void FormsScreenshotsTest::barAndConsole_data()
{
    QTest::addColumn<QString>("code");
    for (const idiomes::Language &language : idiomes::languages()) {
        QTest::newRow(qPrintable(language.code.toString())) << language.code.toString();
    }
}

void FormsScreenshotsTest::barAndConsole()
{
    QFETCH(QString, code);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    const QString folderOut = qEnvironmentVariable("TAVOLIN_BUILD_DIR") + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folderOut));

    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"),
        "[settings]\r\nproteccio=1\r\nidioma=" + code.toLatin1() + "\r\n"));
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    clickModalButton(QStringLiteral("btnOk")); // no coin acceptor in this test
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);

    TfrmMenuPrincipal *bar = terminal.menuPrincipal();
    bar->resize(1024, bar->height());
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar, ProcessWaitMsecs));
    QVERIFY(bar->grab().save(folderOut + QStringLiteral("/bar_") + code + QStringLiteral(".png")));
    // Icon and text of the start button within the button.
    QVERIFY2(bar->btnInici->sizeHint().width() <= bar->btnInici->width(), qPrintable(bar->btnInici->text()));

    TfrmConfiguracio *console = terminal.configuracio();
    console->show();
    QVERIFY(QTest::qWaitForWindowExposed(console, ProcessWaitMsecs));
    QStringList clipped;
    for (int page = 0; page < TfrmConfiguracio::PageCount; ++page) {
        console->ArbreMenu->setCurrentItem(console->ArbreMenu->topLevelItem(page));
        QCoreApplication::processEvents();
        const QString name = page == 0 ? QString() : QStringLiteral("_%1").arg(page);
        QVERIFY(console->grab().save(folderOut + QStringLiteral("/console_") + code + name + QStringLiteral(".png")));
        for (const QString &caption : clippedCaptions(*console)) {
            clipped << QStringLiteral("page %1 %2").arg(page).arg(caption);
        }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    console->hide();
}

void FormsScreenshotsTest::backgroundMenu_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QSize>("screen");
    for (const idiomes::Language &language : idiomes::languages()) {
        QTest::newRow(qPrintable(language.code.toString())) << language.code.toString() << QSize(1024, 768);
    }
    QTest::newRow("esp 1920x1080") << QStringLiteral("esp") << QSize(1920, 1080);
}

// The background menu as a customer walks up to it: credit, group 1 open, the delivered pictures
// and a few quick-access applications.
void FormsScreenshotsTest::backgroundMenu()
{
    QFETCH(QString, code);
    QFETCH(QSize, screen);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    const QString folderOut = qEnvironmentVariable("TAVOLIN_BUILD_DIR") + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folderOut));

    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"),
        "[settings]\r\nidioma=" + code.toLatin1() + "\r\ndura=30\r\nrestagrabacio=10\r\nrestaimpresio=1\r\n"));
    {
        Database db;
        QVERIFY(db.open(folder.controllerFolder() + QStringLiteral("/BD/data.mdb")));
        CreaCampsiTaules(db);
        QVERIFY(db.exec(QStringLiteral("UPDATE AplicacionsMenu SET accesdirecte = 1")));
    }
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    clickModalButton(QStringLiteral("btnOk")); // no coin acceptor in this test
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);

    TfrmMenudeFons *menu = terminal.menudeFons();
    menu->setGeometry(QRect(QPoint(0, 0), screen));
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu, ProcessWaitMsecs));
    terminal.controlaMenus(true);
    menu->groupClick(1);
    QCoreApplication::processEvents();
    const QString size =
        screen == QSize(1024, 768) ? QString() : QStringLiteral("_%1x%2").arg(screen.width()).arg(screen.height());
    QVERIFY(menu->grab().save(folderOut + QStringLiteral("/background_") + code + size + QStringLiteral(".png")));
    QStringList clipped = clippedCaptions(*menu);
    for (int g = 1; g <= 5; ++g) {
        menu->groupClick(g);
        for (const QString &caption : clippedCaptions(*menu)) {
            clipped << QStringLiteral("group %1 %2").arg(g).arg(caption);
        }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    // Nothing of the arrangement leaves the screen.
    for (const QWidget *control : menu->findChildren<QWidget *>()) {
        if (control->isVisibleTo(menu) && control != menu->imgFons) {
            QVERIFY2(QRect(QPoint(0, 0), screen).contains(control->geometry()), qPrintable(control->objectName()));
        }
    }
    menu->hide();
}

// The applications menu with 30 entries (two columns) and the delivered favourites.
void FormsScreenshotsTest::popupMenus()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    const QString folderOut = qEnvironmentVariable("TAVOLIN_BUILD_DIR") + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folderOut));
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\nidioma=esp\r\n"));
    {
        Database db;
        QVERIFY(db.open(folder.controllerFolder() + QStringLiteral("/BD/data.mdb")));
        const char *names[] = {"Calculadora", "Reproductor de música", "Visor de imágenes", "Editor de fotos",
            "Terminal de juegos", "Mapas", "Diccionario", "Lector de PDF", "Videollamada", "Correo web", "Escáner",
            "Grabadora de sonido", "Notas", "Reloj mundial", "Calendario", "Presentaciones", "Dibujo", "Fórmulas",
            "Base de datos", "Ajedrez", "Solitario", "Sudoku", "Mahjong", "Buscaminas", "Traductor",
            "Teclado en pantalla"};
        for (const char *name : names) {
            QVERIFY(db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe) VALUES (?, 'true')"),
                {QString::fromUtf8(name)}));
        }
    }
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    clickModalButton(QStringLiteral("btnOk"));
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
    TfrmMenuAplicacions *apps = terminal.menuAplicacions();
    QCOMPARE(apps->entries().size(), 30);
    TfrmMenuPrincipal *bar = terminal.menuPrincipal();
    bar->show();
    terminal.toggleStartMenu();
    terminal.menu()->BtnAplicacionsClick();
    QVERIFY(QTest::qWaitForWindowExposed(apps, ProcessWaitMsecs));
    QVERIFY(apps->grab().save(folderOut + QStringLiteral("/applications_menu.png")));
    QStringList clipped = clippedCaptions(*apps);
    terminal.menu()->btnFavoritosClick();
    TfrmMenuFavoritos *favourites = terminal.menuFavoritos();
    QVERIFY(QTest::qWaitForWindowExposed(favourites, ProcessWaitMsecs));
    QVERIFY(favourites->grab().save(folderOut + QStringLiteral("/favourites_menu.png")));
    clipped += clippedCaptions(*favourites);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    terminal.closeStartMenu();
}

QTEST_MAIN(FormsScreenshotsTest)
#include "tst_forms_screenshots.moc"
