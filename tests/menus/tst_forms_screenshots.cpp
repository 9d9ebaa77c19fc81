#include "admin/Configuracio.h"
#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Idiomes.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Captions wider than their control: a text the layout cannot show in full.
QStringList clippedCaptions(const QWidget &form)
{
    QStringList clipped;
    for (const QLabel *label : form.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&form) && !label->wordWrap() && label->pixmap().isNull() && label->movie() == nullptr &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width()) {
            clipped << label->objectName() + QStringLiteral(": ") + label->text();
        }
    }
    return clipped;
}

} // namespace

// Renders the kiosk bar and the console frame in every language for a person to look at, and
// names any label whose text its control cannot hold.
class FormsScreenshotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void barAndConsole_data();
    void barAndConsole();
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
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    QVERIFY(bar->grab().save(folderOut + QStringLiteral("/bar_") + code + QStringLiteral(".png")));
    // Icon and text of the start button within the button.
    QVERIFY2(bar->btnInici->sizeHint().width() <= bar->btnInici->width(), qPrintable(bar->btnInici->text()));

    TfrmConfiguracio *console = terminal.configuracio();
    console->show();
    QVERIFY(QTest::qWaitForWindowExposed(console));
    QVERIFY(console->grab().save(folderOut + QStringLiteral("/console_") + code + QStringLiteral(".png")));
    const QStringList clipped = clippedCaptions(*console);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    console->hide();
}

QTEST_MAIN(FormsScreenshotsTest)
#include "tst_forms_screenshots.moc"
