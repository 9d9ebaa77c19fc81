#include "admin/Configuracio.h"
#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Idiomes.h"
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

QTEST_MAIN(FormsScreenshotsTest)
#include "tst_forms_screenshots.moc"
