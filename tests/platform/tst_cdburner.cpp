/*
 * Tests LibisoburnCdBurner, which builds an ISO image from a staging folder and writes it to a
 * target, here mostly a "stdio:" image file in a temporary folder. BurnRig records the burner's
 * signals in lists and answers readyToWrite by proceeding, cancelling or staying silent, so tests
 * can stop at each stage; burn() starts a burn and waits for finished. The tests parse progress
 * lines and volume ids, and extract the written image to compare it with the staged tree. They
 * also cover refusals before writing, failures while writing, one burn at a time, a burn queued
 * behind a target check, and destruction while waiting.
 */
#include "platform/linux/LibisoburnCdBurner.h"
#include "support/IsoImage.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// A burner over a staging folder and an image target in a temporary folder, recording what
// it reports. `answer` is how it answers readyToWrite().
struct BurnRig
{
    // Proceed and Cancel answer from inside the readyToWrite handler. None leaves the burner
    // waiting for a later proceed() or for its destruction.
    enum class Answer { Proceed, Cancel, None };

    // The default capacity, 703 << 20 bytes (703 MiB), is far above anything staged here. A null
    // target selects the image file, while an empty but non-null target is passed through as it
    // is.
    explicit BurnRig(const QString &target = {}, qint64 capacity = 703LL << 20)
    {
        QDir().mkpath(staging());
        burner = std::make_unique<LibisoburnCdBurner>(LibisoburnCdBurner::Settings{
            staging(), target.isNull() ? QStringLiteral("stdio:") + image() : target, capacity});
        // readyBytes stays -1 until readyToWrite arrives, so a test can tell whether the burner
        // ever asked.
        QObject::connect(burner.get(), &CdBurner::readyToWrite, [this](qint64 bytes) {
            readyBytes = bytes;
            if (answer == Answer::Proceed) {
                burner->proceed();
            } else if (answer == Answer::Cancel) {
                burner->cancel();
            }
        });
        QObject::connect(burner.get(), &CdBurner::progress, [this](int percent) {
            percents.append(percent);
        });
        QObject::connect(burner.get(), &CdBurner::finished, [this](const BurnResult &r) {
            results.append(r);
        });
        QObject::connect(burner.get(), &CdBurner::targetChecked, [this](const TargetReport &r) {
            reports.append(r);
        });
    }

    QString staging() const { return dir.filePath(QStringLiteral("staging")); }
    QString image() const { return dir.filePath(QStringLiteral("out/cd.iso")); }

    // Burns and waits for the end.
    BurnResult burn(const QString &volumeId = QStringLiteral("TEST"))
    {
        // Results from earlier burns are counted, so an old result does not end this wait.
        const qsizetype before = results.size();
        if (!burner->startBurn(volumeId)) {
            // A refused start and a burn that never finishes both come back as Cancelled with a
            // detail text, which a test expecting Written then shows.
            return BurnResult{BurnOutcome::Cancelled, QStringLiteral("refused"), 0};
        }
        const auto ended = waitUntil(
            [&]() {
                return results.size() > before;
            },
            ProcessWaitMsecs);
        return ended.done ? results.last() : BurnResult{BurnOutcome::Cancelled, QStringLiteral("no end"), 0};
    }

    // dir is declared before burner, so the burner is destroyed first, while its folders still
    // exist.
    QTemporaryDir dir;
    std::unique_ptr<LibisoburnCdBurner> burner;
    Answer answer = Answer::Proceed;
    qint64 readyBytes = -1;
    QList<int> percents;
    QList<BurnResult> results;
    QList<TargetReport> reports;
};

// A tree with what customers keep: nested folders, a hidden file, names outside ASCII and a
// file large enough to be written in several pieces.
void stageCustomerTree(const QString &staging)
{
    const QDir root(staging);
    // Besides the files below, there is an empty file and an empty folder. The extra 17 bytes keep
    // the large file off a 2048-byte ISO sector boundary.
    QDir().mkpath(root.filePath(QStringLiteral("Fotos/Año 2026")));
    for (const auto &[name, text] :
        {std::pair{"Fotos/Año 2026/niño.txt", "ñ y á"}, std::pair{"Fotos/.oculto", "hidden"},
            std::pair{"Carta á María.txt", "Querida María"}, std::pair{"vacío.txt", ""}}) {
        QFile file(root.filePath(QString::fromUtf8(name)));
        // A failed QVERIFY here returns from this helper only; the calling test goes on but is
        // already marked as failed.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QDir().mkpath(root.filePath(QStringLiteral("Carpeta vacía")));
    QVERIFY(writeRandomFile(root.filePath(QStringLiteral("Fotos/datos.bin")), 3 * 1024 * 1024 + 17));
}

} // namespace

class TestCdBurner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWritingProgress_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("percent"); // -1: not a progress line
        // The percent is the figure after the sector count, truncated: 31.8 gives 31 and 4.4 gives
        // 4. The fifo and buf figures are ignored.
        QTest::newRow("image file") << QByteArray(
                                           "xorriso : UPDATE : Writing:       8192s   31.8%   fifo 100%  buf  50%")
                                    << 31;
        QTest::newRow("disc with speed")
            << QByteArray("xorriso : UPDATE : Writing:   15872s    4.4%   fifo 100%  buf  96%    3.0xC") << 4;
        QTest::newRow("whole") << QByteArray("xorriso : UPDATE : Writing:  25824s  100%  fifo   0%  buf  0%") << 100;
        // UPDATE lines without "Writing:" are not progress lines and give no value.
        QTest::newRow("patience") << QByteArray(
                                         "xorriso : UPDATE : Thank you for being patient. Working since 3 seconds.")
                                  << -1;
        QTest::newRow("files added") << QByteArray("xorriso : UPDATE :       5 files added in 1 seconds") << -1;
    }
    void readsWritingProgress()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, percent);
        QCOMPARE(writingPercent(line).value_or(-1), percent);
    }

    void makesIsoVolumeIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("id");
        // Letters are upper-cased and other characters become underscores, so "año nuevo" gives A,
        // _ for ñ, O, _ for the blank, then NUEVO. Ids are cut to 32 characters, and an empty text
        // gives CDROM.
        QTest::newRow("plain") << "Tavolin_20261212" << QByteArray("TAVOLIN_20261212");
        QTest::newRow("blanks and accents") << "año nuevo" << QByteArray("A_O_NUEVO");
        QTest::newRow("too long") << QString(40, QLatin1Char('x')) << QByteArray(32, 'X');
        QTest::newRow("empty") << "" << QByteArray("CDROM");
    }
    void makesIsoVolumeIds()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, id);
        QCOMPARE(isoVolumeId(text), id);
    }

    // What is staged comes back byte for byte, under its own names, through either name tree.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("joliet");
        QTest::newRow("Rock Ridge") << false;
        QTest::newRow("Joliet") << true;
    }
    void roundTrip()
    {
        QFETCH(bool, joliet);
        BurnRig rig;
        stageCustomerTree(rig.staging());
        const BurnResult result = rig.burn();
        QCOMPARE(int(result.outcome), int(BurnOutcome::Written));
        // The staged tree holds over 3 MiB, so the size offered for writing is at least that, and
        // the image written matches it exactly.
        QVERIFY(rig.readyBytes > 3 * 1024 * 1024);
        QCOMPARE(result.imageBytes, rig.readyBytes);
        QCOMPARE(QFileInfo(rig.image()).size(), result.imageBytes);
        // The image is written under a ".part" name first, so none may remain once the burn
        // succeeds.
        QVERIFY2(!QFileInfo::exists(rig.image() + QStringLiteral(".part")), "the partial file is left");
        QVERIFY(!rig.percents.isEmpty());
        QCOMPARE(rig.percents.last(), 100);

        const QString out = rig.dir.filePath(QStringLiteral("extracted"));
        const QString failure = extractImage(rig.image(), out, joliet ? IsoNames::Joliet : IsoNames::RockRidge);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto expected = folderTree(rig.staging());
        const auto actual = folderTree(out);
        // Keys are compared first for a readable failure message, then the whole map including
        // contents.
        QCOMPARE(actual.keys(), expected.keys());
        QVERIFY(actual == expected);
    }

    // Each burn writes a fresh image: a second one to the same target replaces the first.
    void secondBurnReplacesTheImage()
    {
        BurnRig rig;
        // Seeds 1 and 2 give different contents. Since only dos.bin is found afterwards, nothing
        // from the first image survives.
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/uno.bin"), 100000, 1));
        QCOMPARE(int(rig.burn(QStringLiteral("PRIMERO")).outcome), int(BurnOutcome::Written));
        QFile::remove(rig.staging() + QStringLiteral("/uno.bin"));
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/dos.bin"), 50000, 2));
        QCOMPARE(int(rig.burn(QStringLiteral("SEGUNDO")).outcome), int(BurnOutcome::Written));

        const QString out = rig.dir.filePath(QStringLiteral("extracted"));
        const QString failure = extractImage(rig.image(), out, IsoNames::RockRidge);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(folderTree(out).keys(), QStringList{QStringLiteral("dos.bin")});
    }

    // A burn that cannot begin says why and never asks to write.
    void stopsBeforeWriting_data()
    {
        QTest::addColumn<QString>("target"); // "%1" is the temporary folder
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("asked");
        // A missing device gives NoTarget. A 1 MiB capacity is smaller than the 3 MiB file staged
        // below, so it gives TooBig. Only the cancel row reaches readyToWrite.
        QTest::newRow("no such drive") << "/dev/tavolin-no-such-drive" << (703LL << 20) << int(BurnRig::Answer::Proceed)
                                       << int(BurnOutcome::NoTarget) << false;
        QTest::newRow("image larger than a disc")
            << QString() << (1LL << 20) << int(BurnRig::Answer::Proceed) << int(BurnOutcome::TooBig) << false;
        QTest::newRow("cancelled when ready")
            << QString() << (703LL << 20) << int(BurnRig::Answer::Cancel) << int(BurnOutcome::Cancelled) << true;
    }
    void stopsBeforeWriting()
    {
        QFETCH(QString, target);
        QFETCH(qint64, capacity);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(bool, asked);
        BurnRig rig(target, capacity);
        rig.answer = BurnRig::Answer(answer);
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/grande.bin"), 3 * 1024 * 1024));
        const BurnResult result = rig.burn();
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY(!result.wroteToTarget());
        QVERIFY(!result.detail.isEmpty());
        // readyBytes is non-negative exactly when readyToWrite was emitted.
        QCOMPARE(rig.readyBytes >= 0, asked);
        // Neither an image nor a .part file exists, so the target was never touched.
        QVERIFY(!QFileInfo::exists(rig.image()));
        QVERIFY(!QFileInfo::exists(rig.image() + QStringLiteral(".part")));
    }

    // With no target configured the drives are scanned; this machine is expected to have none.
    void scanFindsNoDrive()
    {
        // An empty, non-null target goes to the burner as it is, which makes it scan the drives.
        BurnRig rig(QStringLiteral(""));
        QVERIFY(rig.burner->checkTarget());
        WAIT_VERIFY(!rig.reports.isEmpty());
        // On a machine with a drive the report shows one, so the test skips instead of failing.
        if (rig.reports.first().present) {
            QSKIP("this machine has an optical drive");
        }
        QVERIFY(!rig.reports.first().detail.isEmpty());
        QCOMPARE(int(rig.burn().outcome), int(BurnOutcome::NoTarget));
    }

    void checksAnImageTarget()
    {
        // The 5 MiB capacity is reported back as the free space of a blank image target.
        BurnRig rig(QString(), 5LL << 20);
        QVERIFY(rig.burner->checkTarget());
        WAIT_VERIFY(!rig.reports.isEmpty());
        const TargetReport report = rig.reports.first();
        QVERIFY2(report.present, qPrintable(report.detail));
        QVERIFY(report.blankMedium);
        QCOMPARE(report.freeBytes, 5LL << 20);
        // The address is the .part path, yet checking it does not create the file.
        QCOMPARE(report.address, QStringLiteral("stdio:") + rig.image() + QStringLiteral(".part"));
        QVERIFY(!QFileInfo::exists(rig.image() + QStringLiteral(".part")));
        QVERIFY(!rig.burner->isBurning());
    }

    // Targets that fail only when written to: a path under a regular file (even root cannot
    // create it) and a full disk. Either fails after it was asked to write, and the recorder
    // is usable again afterwards.
    void failsWhileWriting_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("path under a file") << QStringLiteral("stdio:%1/file/cd.iso");
        QTest::newRow("full disk") << QStringLiteral("stdio:/dev/full");
    }
    void failsWhileWriting()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        // A regular file named "file" makes the path file/cd.iso impossible to create, and
        // /dev/full can be opened but fails on writing.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            BurnRig rig(QString(target).replace(QStringLiteral("%1"), dir.path()));
            QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 100000));
            const BurnResult result = rig.burn();
            // Both failures come after the burner asked to write, so wroteToTarget() is true for
            // them.
            QVERIFY(rig.readyBytes > 0);
            QCOMPARE(int(result.outcome), int(BurnOutcome::Failed));
            QVERIFY(result.wroteToTarget());
            QVERIFY(!result.detail.isEmpty());
        }
        BurnRig next;
        QVERIFY(writeRandomFile(next.staging() + QStringLiteral("/b.bin"), 100000));
        const BurnResult result = next.burn();
        QVERIFY2(result.outcome == BurnOutcome::Written, qPrintable(result.detail));
    }

    void oneBurnAtATime()
    {
        BurnRig rig;
        // With None, the first burn stays waiting at readyToWrite, so the second start and the
        // check both arrive while it is busy.
        rig.answer = BurnRig::Answer::None;
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 1000));
        QVERIFY(rig.burner->startBurn(QStringLiteral("A")));
        QVERIFY(rig.burner->isBurning());
        // While a burn is running, startBurn and checkTarget both return false.
        QVERIFY(!rig.burner->startBurn(QStringLiteral("B")));
        QVERIFY(!rig.burner->checkTarget());
        WAIT_VERIFY(rig.readyBytes > 0);
        rig.burner->proceed();
        WAIT_VERIFY(!rig.results.isEmpty());
        // Exactly one result: the refused second start produced no finished signal.
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Written));
        QVERIFY(!rig.burner->isBurning());
    }

    // A burn asked for while a look at the target runs starts once the look has ended.
    void burnWaitsForACheck()
    {
        BurnRig rig;
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 1000));
        QVERIFY(rig.burner->checkTarget());
        // startBurn is accepted while the check is still running, and the burn begins after the
        // check.
        QVERIFY(rig.burner->startBurn(QStringLiteral("A")));
        WAIT_VERIFY(!rig.results.isEmpty());
        // One report from the check, followed by the burn's own result.
        QCOMPARE(rig.reports.size(), 1);
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Written));
    }

    // Ending the program while a burn waits for its answer writes nothing and does not hang.
    void destroyedWhileWaiting()
    {
        BurnRig rig;
        rig.answer = BurnRig::Answer::None;
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 1000));
        QVERIFY(rig.burner->startBurn(QStringLiteral("A")));
        WAIT_VERIFY(rig.readyBytes > 0);
        // Destroying the burner while it waits for its answer must return; if it did not, the test
        // would hang here.
        rig.burner.reset();
        QVERIFY(!QFileInfo::exists(rig.image()));
        QVERIFY(!QFileInfo::exists(rig.image() + QStringLiteral(".part")));
    }
};

// Runs the test slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCdBurner)
#include "tst_cdburner.moc"
