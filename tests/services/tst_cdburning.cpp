/*
 * Checks that the CD burning service charges its price only once writing has begun, gives it back
 * when writing then fails, runs one burn at a time, stops when the session ends, and defers
 * emptying its staging folder until the burn reading it is done. Each test builds a BurningRig: a
 * libisoburn recorder aimed at an image file in a temporary folder, wrapped by CdBurning, with
 * every charge and every burnFinished result recorded in lists. A test stages files, calls
 * startBurn, waits for a result and compares the outcome, the charges and the refund flag.
 * Failures during writing come from a target path that lies beneath a plain file.
 */
#include "platform/linux/LibisoburnCdBurner.h"
#include "services/CdBurning.h"
#include "support/IsoImage.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <numeric>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Five minutes in milliseconds (300000), the unit the charge callback receives; a refund shows up
// as the same amount negated.
constexpr qint64 Price = 5 * 60'000;

// Burns of a real recorder writing an image file, with the charges they make recorded.
struct BurningRig
{
    // A null target selects "stdio:" plus cd.iso inside the temporary folder; the third setting is
    // 703 shifted left by 20, that is 703 MiB.
    explicit BurningRig(const QString &target = {})
    {
        // The staging folder is created before the burner is given its path and before tests write
        // into it.
        QDir().mkpath(staging());
        burner = std::make_unique<LibisoburnCdBurner>(LibisoburnCdBurner::Settings{
            staging(), target.isNull() ? QStringLiteral("stdio:") + image() : target, 703LL << 20});
        // Each call appends one entry, so a charge followed by its refund is two entries, for
        // example {300000, -300000}, never a single netted value.
        burning = std::make_unique<CdBurning>(*burner, [this](qint64 msecs) {
            charges.append(msecs);
        });
        // Results and refund flags are appended together, so index i of each list belongs to the
        // same finished burn.
        QObject::connect(burning.get(), &CdBurning::burnFinished, [this](const BurnResult &r, bool refunded) {
            results.append(r);
            refunds.append(refunded);
        });
    }
    // CdBurning holds a reference to the burner, so it is destroyed first; both go before the
    // temporary folder they use.
    ~BurningRig()
    {
        burning.reset();
        burner.reset();
    }

    QString staging() const { return dir.filePath(QStringLiteral("staging")); }
    QString image() const { return dir.filePath(QStringLiteral("cd.iso")); }
    // Net amount charged across all entries; a charge and its refund sum to zero.
    qint64 charged() const { return std::accumulate(charges.cbegin(), charges.cend(), qint64(0)); }
    // True once at least count burns have finished; false if ProcessWaitMsecs elapse first.
    bool waitForEnd(qsizetype count = 1)
    {
        return waitUntil(
            [&]() {
                return results.size() >= count;
            },
            ProcessWaitMsecs)
            .done;
    }

    QTemporaryDir dir;
    std::unique_ptr<LibisoburnCdBurner> burner;
    std::unique_ptr<CdBurning> burning;
    QList<qint64> charges;
    QList<BurnResult> results;
    QList<bool> refunds;
};

// Creates a plain file called "file" and returns a target at file/cd.iso, which cannot be created
// because "file" is not a folder. Returns an empty string if the blocking file cannot be opened.
QString pathUnderAFile(const QTemporaryDir &dir)
{
    QFile blocker(dir.filePath(QStringLiteral("file")));
    if (!blocker.open(QIODevice::WriteOnly)) {
        return {};
    }
    return QStringLiteral("stdio:") + dir.filePath(QStringLiteral("file/cd.iso"));
}

} // namespace

class TestCdBurning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The price is taken once, when writing begins, whatever the outcome then; a failure while
    // writing gives it back; a burn that never writes costs nothing.
    void chargesOnlyWhatIsWritten_data()
    {
        QTest::addColumn<QString>("target"); // empty: a good image file; "under a file": fails writing
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QList<qint64>>("charges");
        QTest::addColumn<bool>("refunded");
        QTest::newRow("written") << QString() << int(BurnOutcome::Written) << QList<qint64>{Price} << false;
        // A device path that does not exist yields NoTarget with no charge at all.
        QTest::newRow("no recorder") << QStringLiteral("/dev/tavolin-no-such-drive") << int(BurnOutcome::NoTarget)
                                     << QList<qint64>{} << false;
        QTest::newRow("fails while writing")
            << QStringLiteral("under a file") << int(BurnOutcome::Failed) << QList<qint64>{Price, -Price} << true;
    }
    void chargesOnlyWhatIsWritten()
    {
        QFETCH(QString, target);
        QFETCH(int, outcome);
        QFETCH(QList<qint64>, charges);
        QFETCH(bool, refunded);
        QTemporaryDir other;
        // The "under a file" marker is swapped for a real failing path inside other, which is
        // declared first so it outlives the rig.
        BurningRig rig(target == QLatin1String("under a file") ? pathUnderAFile(other) : target);
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/foto.jpg"), 200000));
        QVERIFY(rig.burning->startBurn(Price, QStringLiteral("TEST")));
        QVERIFY(rig.waitForEnd());
        QCOMPARE(int(rig.results.first().outcome), outcome);
        QCOMPARE(rig.charges, charges);
        QCOMPARE(rig.refunds.first(), refunded);
        QVERIFY(!rig.burning->isBurning());
    }

    // With a price of zero the burn still succeeds and the callback is never called, not even with
    // 0.
    void freeBurnChargesNothing()
    {
        BurningRig rig;
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 1000));
        QVERIFY(rig.burning->startBurn(0, QStringLiteral("TEST")));
        QVERIFY(rig.waitForEnd());
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Written));
        QVERIFY(rig.charges.isEmpty());
    }

    // A second press while a burn runs starts nothing and charges nothing.
    void oneBurnAndOneChargeAtATime()
    {
        BurningRig rig;
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 1000));
        QVERIFY(rig.burning->startBurn(Price, QStringLiteral("TEST")));
        QVERIFY(!rig.burning->startBurn(Price, QStringLiteral("TEST")));
        QVERIFY(rig.waitForEnd());
        // Gives a wrongly started second burn time to report before the results are counted.
        QTest::qWait(50);
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(rig.charges, QList<qint64>{Price});
    }

    // The session ended before writing began: nothing is written and nothing charged.
    void sessionEndBeforeWritingStopsTheBurn()
    {
        BurningRig rig;
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 1000));
        QVERIFY(rig.burning->startBurn(Price, QStringLiteral("TEST")));
        // Ending the session straight after startBurn, before the event loop runs, must cancel the
        // burn before any writing or charging.
        rig.burning->sessionEnded();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Cancelled));
        QVERIFY(rig.charges.isEmpty());
        QVERIFY(!QFileInfo::exists(rig.image()));
        // The staging folder is emptied too, hidden entries included.
        QCOMPARE(QDir(rig.staging()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    }

    // The session ended while writing: the time is gone, so a failure gives nothing back.
    void sessionEndWhileWritingGivesNothingBack()
    {
        QTemporaryDir other;
        BurningRig rig(pathUnderAFile(other));
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/a.bin"), 1000));
        // Ending the session from burnStarted means the price has already been taken; the failing
        // target then fails the write, yet no refund follows.
        QObject::connect(rig.burning.get(), &CdBurning::burnStarted, rig.burning.get(), &CdBurning::sessionEnded);
        QVERIFY(rig.burning->startBurn(Price, QStringLiteral("TEST")));
        QVERIFY(rig.waitForEnd());
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Failed));
        QCOMPARE(rig.charges, QList<qint64>{Price});
        QCOMPARE(rig.refunds.first(), false);
    }

    // Emptying the staging folder waits for the burn that reads it: the image is complete and
    // the folder empty after it.
    void emptyingWaitsForTheBurn()
    {
        BurningRig rig;
        // A 5 MiB file in a folder with a non-ASCII name, later checked by extracting the image
        // with Rock Ridge names.
        QVERIFY(writeRandomFile(rig.staging() + QStringLiteral("/Año/datos.bin"), 5 * 1024 * 1024));
        const auto staged = folderTree(rig.staging());
        // Asked for while the burn reads staging, emptying may only be marked pending; the files
        // must still be there.
        QObject::connect(rig.burning.get(), &CdBurning::burnStarted, rig.burning.get(), [&]() {
            rig.burning->emptyStaging();
            QVERIFY(rig.burning->emptyingPending());
            QVERIFY(QFileInfo::exists(rig.staging() + QStringLiteral("/Año/datos.bin")));
        });
        QVERIFY(rig.burning->startBurn(Price, QStringLiteral("TEST")));
        QVERIFY(rig.waitForEnd());
        QCOMPARE(int(rig.results.first().outcome), int(BurnOutcome::Written));
        QVERIFY(!rig.burning->emptyingPending());
        QVERIFY(QFileInfo(rig.staging()).isDir());
        QVERIFY(folderTree(rig.staging()).isEmpty());
        const QString out = rig.dir.filePath(QStringLiteral("extracted"));
        // extractImage returns an empty string on success, otherwise a message that QVERIFY2
        // prints.
        const QString failure = extractImage(rig.image(), out, IsoNames::RockRidge);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(folderTree(out) == staged);
    }

    // Copies run in order on a worker, each reported; a burn waits until they are done.
    void stagesFilesAndFolders()
    {
        BurningRig rig;
        const QString source = rig.dir.filePath(QStringLiteral("documents"));
        QVERIFY(writeRandomFile(source + QStringLiteral("/Fotos/.oculta"), 10));
        QVERIFY(writeRandomFile(source + QStringLiteral("/Fotos/niño.jpg"), 300000));
        QVERIFY(writeRandomFile(source + QStringLiteral("/carta.txt"), 100));
        QList<std::pair<int, int>> progress;
        QObject::connect(rig.burning.get(), &CdBurning::stagingProgress, [&](int copied, int total) {
            progress.append({copied, total});
        });
        bool finished = false;
        QObject::connect(rig.burning.get(), &CdBurning::stagingFinished, [&](bool all) {
            finished = all;
        });
        // Two top-level items give progress (1,2) then (2,2): one step per item, not per file,
        // although Fotos holds two files.
        QVERIFY(rig.burning->stage({source + QStringLiteral("/Fotos"), source + QStringLiteral("/carta.txt")}));
        QVERIFY(rig.burning->isStaging());
        // While copies are running, both a burn and a further stage request are refused.
        QVERIFY(!rig.burning->startBurn(Price, QStringLiteral("TEST")));
        QVERIFY(!rig.burning->stage({source + QStringLiteral("/carta.txt")}));
        WAIT_VERIFY(!rig.burning->isStaging());
        QVERIFY(finished);
        QCOMPARE(progress, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
        auto expected = folderTree(source);
        // Only the relative paths are compared, not the file contents.
        QCOMPARE(folderTree(rig.staging()).keys(), expected.keys());
        QVERIFY(rig.charges.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCdBurning)
#include "tst_cdburning.moc"
