/*
 * Drives the CD burning dialog end to end. A CdRig starts a terminal whose recorder writes an
 * image file, then opens the dialog over the customer's documents. The tests select rows in the
 * dialog's file tree, drop them onto the burn list and press the burn button. They then check the
 * written image, the time charged and the messages shown. Modal questions are answered by
 * whenBalloon timers armed before the call that raises them, because that call may not return
 * until the modal closes. Charging goes through the CdBurning callback into the menu bar's credit,
 * and each finished burn is appended to the rig's results, which waitForBurnEnd polls.
 */
#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/Platform.h"
#include "services/CdBurning.h"
#include "services/GrabaCD.h"
#include "support/Doubles.h"
#include "support/IsoImage.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Milliseconds in a minute, the unit of the remaining-time comparisons below.
constexpr qint64 Minute = 60'000;

// Runs `action` on the next balloon that shows. The burning dialog is modal itself, so a
// balloon is told from it by its text label.
void whenBalloon(std::function<void(QWidget *)> action, int timeoutMsecs = ProcessWaitMsecs)
{
    // Parented to the application rather than to a widget, so it outlives whatever dialog is open
    // when it is armed and deletes itself through deleteLater.
    auto *timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    // The test function and data tag in force when armed; a timer left over from an earlier row or
    // test stops as soon as these differ, instead of answering a balloon that belongs to another
    // test.
    const QByteArray owner = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        const QByteArray now = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
        QWidget *modal = QApplication::activeModalWidget();
        // Gives up silently on timeout, so a test that expects no balloon (as
        // doublePressBurnsAndChargesOnce does with 500 ms) just sees the action never run.
        if (now != owner || clock.elapsed() > timeoutMsecs) {
            timer->stop();
            timer->deleteLater();
        } else if (modal && modal->isVisible() && modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            // Stopped before running the action, so an action that arms another whenBalloon gets a
            // fresh timer and this one cannot fire twice on the same balloon.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// A started terminal whose CD recorder writes an image file of the test's folder, with the
// burning dialog open over the customer's documents.
struct CdRig
{
    // `price` is the "restagrabacio" setting; `target` replaces the recorder's target.
    explicit CdRig(const QByteArray &price = "5", const QString &target = {})
    {
        // Any failure leaves `ready` false, which every test checks first; the settings file is
        // written with CRLF endings and the price in minutes, so "5" charges 5 × 60,000 ms.
        if (!installDeliveredFiles(folder) ||
            !folder.write(QStringLiteral("controller/infoTavolin.ini"),
                "[settings]\r\ndura=30\r\nrestagrabacio=" + price + "\r\n")) {
            return;
        }
        // A null target keeps the image file; otherwise the text after "target=" is swapped in
        // whole, so a target may carry further lines, as the capacity row does with
        // "\ncapacity=1".
        if (!target.isNull()) {
            const QString platformFile = QStringLiteral("controller/tavolin-platform.ini");
            QString text = QString::fromUtf8(folder.read(platformFile));
            text.replace(QStringLiteral("target=stdio:") + folder.cdImage(), QStringLiteral("target=") + target);
            folder.write(platformFile, text.toUtf8());
        }
        test = std::make_unique<TestPlatform>(folder);
        terminal = std::make_unique<Terminal>(folder.controllerFolder(), *test->platform);
        // Armed before start(), because the modal it answers shows during start-up.
        clickModalButton(QStringLiteral("btnOk")); // this terminal has no coin acceptor
        if (terminal->start() != Terminal::StartOutcome::Running) {
            return;
        }
        bar = terminal->menuPrincipal();
        // With this timer stopped, the remaining time changes only through charges, which keeps
        // exact comparisons such as 30 − 5 = 25 minutes valid.
        bar->TmHora->stop();
        // The charge arrives in milliseconds and is subtracted: 2,5 minutes is 150,000 ms, taking
        // 10 minutes down to 7 minutes 30 seconds.
        burning = std::make_unique<CdBurning>(*test->platform->cdBurner, [this](qint64 msecs) {
            bar->credit().add(-msecs);
        });
        QObject::connect(burning.get(), &CdBurning::burnFinished, [this](const BurnResult &r, bool) {
            results.append(r);
        });
        ready = true;
    }
    ~CdRig()
    {
        // The dialog holds a reference to the burner, so it is destroyed first; the terminal is
        // ended last.
        dialog.reset();
        burning.reset();
        if (terminal) {
            terminal->endProgram();
        }
    }

    // Opens the dialog and waits until the working folder's list holds `rows` rows.
    bool open(int rows)
    {
        // The file list fills in after show(), so its row count is waited for instead of read at
        // once; `rows` counts only the top level of the documents folder.
        dialog = std::make_unique<TfrmGrabaCD>(*terminal, *burning);
        dialog->show();
        return waitUntil(
            [&]() {
                return dialog->fileModel()->rowCount(dialog->LlistaFitxers->rootIndex()) == rows;
            },
            ProcessWaitMsecs)
            .done;
    }

    void select(const QStringList &names)
    {
        // Clears first, so an empty list leaves nothing selected; each name is resolved to an
        // index under the documents folder and selected as a whole row.
        QTreeView *view = dialog->LlistaFitxers;
        view->clearSelection();
        for (const QString &name : names) {
            const QModelIndex index = dialog->fileModel()->index(folder.documentsFolder() + u'/' + name);
            view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Drops the selection and waits for its copies.
    bool drop()
    {
        // Passes the file tree as the drag source, which is the only source the dialog takes;
        // copying into the staging folder goes on after this call returns.
        dialog->LlistaAGrabarDragDrop(dialog->LlistaFitxers);
        return waitUntil(
            [&]() {
                return !burning->isStaging();
            },
            ProcessWaitMsecs)
            .done;
    }

    // Presses the burn button and answers the price question with `answer`; `said` gets the
    // text of the balloon that follows (a refusal, or the outcome of the burn), if one shows.
    void pressBurn(QString *said = nullptr, const QString &answer = QStringLiteral("btnYes"))
    {
        // Armed before the click, which raises the price question; after answering, a second timer
        // catches the balloon that follows, keeps its text and closes it with OK.
        whenBalloon([answer, said](QWidget *modal) {
            if (auto *b = modal->findChild<QAbstractButton *>(answer)) {
                b->click();
            }
            if (said) {
                whenBalloon([said](QWidget *next) {
                    if (auto *label = next->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                        *said = label->text();
                    }
                    if (auto *b = next->findChild<QAbstractButton *>(QStringLiteral("btnOk"))) {
                        b->click();
                    }
                });
            }
        });
        dialog->btnIniciGrabacioClick();
    }

    // Both conditions are needed: a result must have arrived and the burner must no longer report
    // burning, so the staging cleanup that follows a burn has also run.
    bool waitForBurnEnd()
    {
        return waitUntil(
            [&]() {
                return !results.isEmpty() && !burning->isBurning();
            },
            ProcessWaitMsecs)
            .done;
    }

    QString stagingFolder() const { return test->platform->config.cdBurnFolder(); }
    // SkipEmptyParts makes an empty list yield no lines rather than one empty string.
    QStringList lines() const { return dialog->LlistaAGrabar->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

    TestFolder folder;
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<Terminal> terminal;
    TfrmMenuPrincipal *bar = nullptr;
    std::unique_ptr<CdBurning> burning;
    std::unique_ptr<TfrmGrabaCD> dialog;
    QList<BurnResult> results;
    bool ready = false;
};

// The customer's documents: a folder with a nested folder, a hidden file and accented names,
// and two files beside it.
void writeDocuments(const TestFolder &folder)
{
    // The top level holds three entries (Fotos, the letter and "no grabar.txt"), hence open(3);
    // the hidden file sits inside Fotos.
    const QString documents = folder.documentsFolder();
    QVERIFY(writeRandomFile(documents + QStringLiteral("/Fotos/Año nuevo/niño.jpg"), 700000, 1));
    QVERIFY(writeRandomFile(documents + QStringLiteral("/Fotos/.oculta"), 20, 2));
    QVERIFY(writeRandomFile(documents + QStringLiteral("/Carta á María.txt"), 1500, 3));
    QVERIFY(writeRandomFile(documents + QStringLiteral("/no grabar.txt"), 100, 4));
}

} // namespace

// Each test builds its own CdRig, so no terminal, folder or burner state carries over between
// tests or data rows.
class TestGrabaCD : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points standard locations at test folders so the tests do not touch the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The selected items are listed, staged and burned; the image holds exactly them, and
    // the price is taken once, when writing begins.
    void burnsWhatWasDropped()
    {
        CdRig rig;
        QVERIFY(rig.ready);
        writeDocuments(rig.folder);
        rig.bar->setRemainingTime(30 * Minute);
        QVERIFY(rig.open(3));
        // With nothing on the burn list, both burn and clear stay disabled.
        QVERIFY(!rig.dialog->btnIniciGrabacio->isEnabled());
        QVERIFY(!rig.dialog->btnBorraFitxers->isEnabled());

        rig.select({QStringLiteral("Fotos"), QStringLiteral("Carta á María.txt")});
        QVERIFY(rig.drop());
        const QString documents = rig.folder.documentsFolder();
        QStringList lines = rig.lines();
        lines.sort();
        QCOMPARE(lines,
            (QStringList{documents + QStringLiteral("/Carta á María.txt"), documents + QStringLiteral("/Fotos")}));
        QCOMPARE(rig.dialog->PrgBarra->maximum(), 3);
        QCOMPARE(rig.dialog->PrgBarra->value(), 3);
        QVERIFY(rig.dialog->btnIniciGrabacio->isEnabled());
        QVERIFY(rig.dialog->btnBorraFitxers->isEnabled());

        rig.pressBurn();
        QVERIFY(rig.waitForBurnEnd());
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Written));
        QCOMPARE(rig.bar->remainingTime(), 25 * Minute);
        QCOMPARE(rig.dialog->lblEstat->text(), rig.dialog->message(QStringLiteral("gcd_10")));
        QCOMPARE(rig.dialog->PrgBarra->value(), 100);

        const QString out = rig.folder.filePath(QStringLiteral("extracted"));
        // The image is read with both name schemes, so accented and nested names must come out the
        // same either way.
        for (const IsoNames names : {IsoNames::RockRidge, IsoNames::Joliet}) {
            QDir(out).removeRecursively();
            const QString failure = extractImage(rig.folder.cdImage(), out, names);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            auto expected = folderTree(documents);
            // The file left unselected must be absent; keys are compared first for a readable
            // difference, then the whole trees.
            expected.remove(QStringLiteral("no grabar.txt"));
            QCOMPARE(folderTree(out).keys(), expected.keys());
            QVERIFY(folderTree(out) == expected);
        }
    }

    // A burn that does not happen costs nothing and says why; one that fails while writing
    // gives the price back and says so; a free one costs nothing.
    void chargesOnlyABurnThatHappens_data()
    {
        QTest::addColumn<QByteArray>("price");
        QTest::addColumn<qint64>("remaining");
        // A null target keeps the image file in the test's folder, and only then can imageWritten
        // be true.
        QTest::addColumn<QString>("target"); // "%1": the test's folder; null: the image file
        QTest::addColumn<qint64>("remainingAfter");
        QTest::addColumn<QStringList>("messageKeys"); // the balloon after the question
        QTest::addColumn<bool>("imageWritten");
        // The free row starts with 1000 ms; with price 0 the time stays at 1000 ms and no balloon
        // follows the question.
        QTest::newRow("free") << QByteArray("0") << 1000LL << QString() << 1000LL << QStringList{} << true;
        QTest::newRow("decimal price") << QByteArray("2,5") << 10 * Minute << QString() << 7 * Minute + 30'000
                                       << QStringList{} << true;
        QTest::newRow("time exactly the price")
            << QByteArray("5") << 5 * Minute << QString() << 5 * Minute
            << QStringList{QStringLiteral("ma_3_1"), QStringLiteral("5"), QStringLiteral("ma_3_2")} << false;
        QTest::newRow("no recorder") << QByteArray("5") << 30 * Minute << QStringLiteral("/dev/tavolin-no-such-drive")
                                     << 30 * Minute << QStringList{QStringLiteral("gcd_3"), QStringLiteral("gcd_8")}
                                     << false;
        QTest::newRow("does not fit") << QByteArray("5") << 30 * Minute << QStringLiteral("capacity") << 30 * Minute
                                      << QStringList{QStringLiteral("gcd_5"), QStringLiteral("gcd_8")} << false;
        QTest::newRow("fails while writing")
            << QByteArray("5") << 30 * Minute << QStringLiteral("stdio:%1/file/cd.iso") << 30 * Minute
            << QStringList{QStringLiteral("gcd_6"), QStringLiteral("gcd_7")} << false;
    }
    void chargesOnlyABurnThatHappens()
    {
        QFETCH(QByteArray, price);
        QFETCH(qint64, remaining);
        QFETCH(QString, target);
        QFETCH(qint64, remainingAfter);
        QFETCH(QStringList, messageKeys);
        QFETCH(bool, imageWritten);
        QTemporaryDir other;
        // An ordinary file named "file", so that a target under "<tmp>/file/" has a file as its
        // parent folder and cannot be created; this makes writing fail after the burn starts.
        QFile blocker(other.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString configured = target;
        if (target == QLatin1String("capacity")) {
            // Becomes the target line plus a "capacity=1" line in the platform file, through the
            // replacement CdRig makes.
            configured = QStringLiteral("stdio:%1/cd.iso\ncapacity=1").arg(other.path());
        } else if (!target.isNull()) {
            configured = QString(target).replace(QStringLiteral("%1"), other.path());
        }
        CdRig rig(price, configured);
        QVERIFY(rig.ready);
        QVERIFY(writeRandomFile(rig.folder.documentsFolder() + QStringLiteral("/datos.bin"), 1500000));
        rig.bar->setRemainingTime(remaining);
        QVERIFY(rig.open(1));
        rig.select({QStringLiteral("datos.bin")});
        QVERIFY(rig.drop());

        QString said;
        rig.pressBurn(&said);
        // A refused burn never starts and sends no result, so waiting for one would only time out.
        if (messageKeys.value(0) != QLatin1String("ma_3_1")) {
            QVERIFY(rig.waitForBurnEnd());
        }
        QStringList expected;
        for (const QString &key : std::as_const(messageKeys)) {
            // Message keys are translated through the dialog, and anything else, such as the price
            // "5", is kept literally; all parts are joined with single spaces.
            expected.append(key.startsWith(QLatin1String("gcd_")) || key.startsWith(QLatin1String("ma_"))
                    ? rig.dialog->message(key)
                    : key);
        }
        // The text is filled in by a timer after the balloon shows, hence a waiting comparison.
        WAIT_COMPARE(said, expected.join(u' '));
        QCOMPARE(rig.bar->remainingTime(), remainingAfter);
        QCOMPARE(QFileInfo::exists(rig.folder.cdImage()), imageWritten);
        // Whatever the outcome, the burn button is usable again afterwards.
        QVERIFY(rig.dialog->btnIniciGrabacio->isEnabled());
    }

    // A second press while the first burn runs asks nothing, burns nothing and charges nothing.
    void doublePressBurnsAndChargesOnce()
    {
        CdRig rig;
        QVERIFY(rig.ready);
        QVERIFY(writeRandomFile(rig.folder.documentsFolder() + QStringLiteral("/datos.bin"), 300000));
        rig.bar->setRemainingTime(30 * Minute);
        QVERIFY(rig.open(1));
        rig.select({QStringLiteral("datos.bin")});
        QVERIFY(rig.drop());
        rig.pressBurn();
        // By the time pressBurn returns, the question has been answered and writing is under way,
        // which the second press below needs.
        QVERIFY(rig.burning->isBurning());
        QVERIFY(!rig.dialog->btnIniciGrabacio->isEnabled());
        bool asked = false;
        // Answers No should a question appear, and gives up after 500 ms; `asked` staying false
        // shows the second press raised nothing.
        whenBalloon(
            [&asked](QWidget *modal) {
                asked = true;
                if (auto *b = modal->findChild<QAbstractButton *>(QStringLiteral("btnNo"))) {
                    b->click();
                }
            },
            500);
        rig.dialog->btnIniciGrabacioClick();
        QVERIFY(rig.waitForBurnEnd());
        QVERIFY(!asked);
        QCOMPARE(rig.results.size(), 1);
        // 30 − 5 minutes: charged once, not twice.
        QCOMPARE(rig.bar->remainingTime(), 25 * Minute);
    }

    // Closing the dialog while the burn writes: the burn goes on, the image is complete and
    // the staging folder is emptied only after it.
    void closingDuringABurn()
    {
        CdRig rig;
        QVERIFY(rig.ready);
        writeDocuments(rig.folder);
        // 20 << 20 bytes, 20 MiB, so the burn lasts long enough to close the dialog while it
        // writes.
        QVERIFY(writeRandomFile(rig.folder.documentsFolder() + QStringLiteral("/Fotos/grande.bin"), 20 << 20, 5));
        rig.bar->setRemainingTime(30 * Minute);
        QVERIFY(rig.open(3));
        rig.select({QStringLiteral("Fotos")});
        QVERIFY(rig.drop());
        bool stagedWhenClosed = false;
        // Tied to the dialog, so the handler runs once writing begins and goes with the dialog; it
        // closes the dialog and checks that the staged copy is still there.
        QObject::connect(rig.burning.get(), &CdBurning::burnStarted, rig.dialog.get(), [&]() {
            rig.dialog->btnSortirClick();
            stagedWhenClosed = QFileInfo::exists(rig.stagingFolder() + QStringLiteral("/Fotos/grande.bin"));
        });
        rig.pressBurn();
        QVERIFY(rig.waitForBurnEnd());
        QVERIFY(!rig.dialog->isVisible());
        QVERIFY(stagedWhenClosed);
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Written));
        // The staging folder is emptied only after the burn ends, even though the dialog was
        // closed long before.
        QVERIFY(folderTree(rig.stagingFolder()).isEmpty());
        QCOMPARE(rig.bar->remainingTime(), 25 * Minute);

        const QString out = rig.folder.filePath(QStringLiteral("extracted"));
        const QString failure = extractImage(rig.folder.cdImage(), out, IsoNames::RockRidge);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The image root holds only the dropped folder, hidden entries included.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Fotos")});
        QCOMPARE(folderTree(out + QStringLiteral("/Fotos")),
            folderTree(rig.folder.documentsFolder() + QStringLiteral("/Fotos")));
    }

    // A drop with nothing selected adds no line and copies nothing; the gauge still runs through.
    void dropWithNothingSelected()
    {
        CdRig rig;
        QVERIFY(rig.ready);
        writeDocuments(rig.folder);
        QVERIFY(rig.open(3));
        rig.select({});
        QVERIFY(rig.drop());
        QVERIFY(rig.lines().isEmpty());
        QVERIFY(folderTree(rig.stagingFolder()).isEmpty());
        // The gauge still reaches its maximum of 3 even though nothing was copied.
        QCOMPARE(rig.dialog->PrgBarra->value(), rig.dialog->PrgBarra->maximum());
        QCOMPARE(rig.dialog->PrgBarra->maximum(), 3);
        QVERIFY(!rig.dialog->btnIniciGrabacio->isEnabled());
        // A drag from anywhere else is not taken.
        rig.select({QStringLiteral("Fotos")});
        // A source other than the file tree is ignored.
        rig.dialog->LlistaAGrabarDragDrop(rig.dialog->btnSortir);
        QVERIFY(rig.lines().isEmpty());
    }

    void emptyingTheList()
    {
        CdRig rig;
        QVERIFY(rig.ready);
        writeDocuments(rig.folder);
        QVERIFY(rig.open(3));
        rig.select({QStringLiteral("Fotos")});
        QVERIFY(rig.drop());
        QVERIFY(!folderTree(rig.stagingFolder()).isEmpty());
        QString asked;
        // Catches the confirmation raised by the clear button, keeps its text and answers Yes.
        whenBalloon([&asked](QWidget *modal) {
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                asked = label->text();
            }
            if (auto *b = modal->findChild<QAbstractButton *>(QStringLiteral("btnYes"))) {
                b->click();
            }
        });
        rig.dialog->btnBorraFitxersClick();
        QCOMPARE(asked, rig.dialog->message(QStringLiteral("gcd_1")));
        QVERIFY(rig.lines().isEmpty());
        // Clearing empties the staging folder but keeps the folder itself.
        QVERIFY(QFileInfo(rig.stagingFolder()).isDir());
        QVERIFY(folderTree(rig.stagingFolder()).isEmpty());
        QVERIFY(!rig.dialog->btnBorraFitxers->isEnabled());
    }

    // What an earlier customer staged is gone when the dialog opens; a burn still running from
    // an earlier opening is shown, and its files stay until it ends.
    void openingAgain()
    {
        CdRig rig;
        QVERIFY(rig.ready);
        // A file left by an earlier customer must be gone once the dialog opens.
        QVERIFY(writeRandomFile(rig.stagingFolder() + QStringLiteral("/viejo.txt"), 10));
        QVERIFY(writeRandomFile(rig.folder.documentsFolder() + QStringLiteral("/datos.bin"), 300000));
        rig.bar->setRemainingTime(30 * Minute);
        QVERIFY(rig.open(1));
        QVERIFY(folderTree(rig.stagingFolder()).isEmpty());
        rig.select({QStringLiteral("datos.bin")});
        QVERIFY(rig.drop());

        bool reopened = false;
        std::unique_ptr<TfrmGrabaCD> first;
        QObject::connect(rig.burning.get(), &CdBurning::burnStarted, rig.dialog.get(), [&]() {
            rig.dialog->btnSortirClick();
            // Keeps the first dialog alive rather than destroying it inside a handler tied to it;
            // the new dialog opens while the first burn is still writing.
            first = std::move(rig.dialog);
            rig.dialog = std::make_unique<TfrmGrabaCD>(*rig.terminal, *rig.burning);
            rig.dialog->show();
            // The reopened dialog must show the burn in progress with its button disabled, while
            // the staged file stays in place.
            reopened = QFileInfo::exists(rig.stagingFolder() + QStringLiteral("/datos.bin")) &&
                rig.dialog->lblEstat->text() == rig.dialog->message(QStringLiteral("gcd_9")) &&
                !rig.dialog->btnIniciGrabacio->isEnabled();
        });
        rig.pressBurn();
        QVERIFY(rig.waitForBurnEnd());
        QVERIFY(reopened);
        // The reopened dialog, not the closed one, reports the end of the burn.
        QCOMPARE(rig.dialog->lblEstat->text(), rig.dialog->message(QStringLiteral("gcd_10")));
        QVERIFY(folderTree(rig.stagingFolder()).isEmpty());
    }
};

// Creates the application that the dialogs and timers need, then runs every private slot of
// TestGrabaCD.
QTEST_MAIN(TestGrabaCD)
#include "tst_grabacd.moc"
