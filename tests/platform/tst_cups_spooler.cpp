// The CUPS spooler seam against a private cupsd: job events from the subscription, held jobs
// reported with their pages counted, commands on one job, a server restart; and the page
// counts of documents.

#include "platform/DocumentPages.h"
#include "platform/linux/CupsPrintSpooler.h"
#include "support/CupsServer.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Collects what the spooler reports.
struct Reports
{
    explicit Reports(PrintSpooler &spooler)
    {
        // Each report is appended in the order it arrives, and find relies on that order to return
        // the latest report of a job.
        QObject::connect(&spooler, &PrintSpooler::jobReported, &spooler, [this](const TPBJobInformation &job) {
            jobs.append(job);
        });
        // Only the job id is kept from a finished command, along with its error text; the tests
        // expect that text to be empty when the command succeeded.
        QObject::connect(&spooler, &PrintSpooler::commandFinished, &spooler,
            [this](PrintCommand command, const TPBJobInformation &job, const QString &error) {
                commands.append({command, job.jobId, error});
            });
    }

    // The last report of a job with this status, if any.
    const TPBJobInformation *find(int jobId, TPBJobStatus status) const
    {
        // Walks backwards so that a job reported several times gives its latest report with that
        // status. The pointer points into jobs, so it is only valid until the next report is
        // appended and the list may reallocate.
        for (qsizetype i = jobs.size() - 1; i >= 0; --i) {
            if (jobs.at(i).jobId == jobId && jobs.at(i).status == status) {
                return &jobs.at(i);
            }
        }
        return nullptr;
    }
    // Counts every report of the job with that status. For jsNew, a count above 1 would mean a
    // later poll reported the same held job again.
    int count(int jobId, TPBJobStatus status) const
    {
        return int(std::count_if(jobs.begin(), jobs.end(), [&](const TPBJobInformation &job) {
            return job.jobId == jobId && job.status == status;
        }));
    }
    // A held job is one reported as jsNew with held set; a jsNew report without held gives null.
    const TPBJobInformation *held(int jobId) const
    {
        const TPBJobInformation *job = find(jobId, jsNew);
        return job && job->held ? job : nullptr;
    }

    // One finished command: which command it was, the job id it acted on, and the error text,
    // which is empty on success.
    struct Command
    {
        PrintCommand command;
        int jobId;
        QString error;
    };
    QList<TPBJobInformation> jobs;
    QList<Command> commands;
};

// A 100 ms poll and a 200 ms retry keep every wait in these tests short. The server address points
// the spooler at this test's cupsd.
CupsPrintSpooler::Options optionsFor(const CupsServer &server)
{
    CupsPrintSpooler::Options options;
    options.server = server.server();
    options.pollMsecs = 100;
    options.retryMsecs = 200;
    return options;
}

} // namespace

class CupsSpoolerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentPages_data();
    void documentPages();

    void init();
    void cleanup();
    void heldJobIsReportedWithItsPages();
    void jobsHeldBeforeTheStartAreReported();
    void documentStillArrivingIsNotPricedYet();
    void releaseAndCancelActOnOneJob();
    void commandsCheckTheJobIsStillTheSame();
    void queueWithoutHoldIsNamedInTheLog();
    void subscriptionIsRenewedAndCancelledAtTheEnd();
    void eventsResumeAfterTheServerRestarts_data();
    void eventsResumeAfterTheServerRestarts();

private:
    // Made in init and reset in cleanup for every server test; it stays null for the documentPages
    // tests.
    std::unique_ptr<CupsServer> m_cups;
};

void CupsSpoolerTest::documentPages_data()
{
    QTest::addColumn<QByteArray>("document");
    // The test compares value_or(-1), so -1 is the row value for a document whose pages are not
    // known.
    QTest::addColumn<int>("pages"); // -1: not known

    const QByteArray pdf3 = makePdf(3);
    QTest::newRow("PDF of 1 page") << makePdf(1) << 1;
    QTest::newRow("PDF of 3 pages") << pdf3 << 3;
    QTest::newRow("PDF of 200 pages") << makePdf(200) << 200;
    // A header comes before the PDF marker, so the 3 pages must still be found after it.
    QTest::newRow("PDF after a job header") << QByteArray("\x1b%-12345X@PJL\n" + pdf3) << 3;
    // Half of a 3-page PDF: the count must be unknown rather than a partial number.
    QTest::newRow("PDF cut short") << pdf3.left(pdf3.size() / 2) << -1;
    QTest::newRow("PDF marker and nothing else") << QByteArray("%PDF-1.4\n") << -1;
    QTest::newRow("PostScript with a page count") << makePostScript(4) << 4;
    QTest::newRow("PostScript counted at the end") << makePostScript(5, true) << 5;
    // There is no page count here, so the count comes from the two page comments.
    QTest::newRow("PostScript with page comments only")
        << QByteArray("%!PS\n%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n") << 2;
    QTest::newRow("PostScript that says nothing") << QByteArray("%!PS\n/x 1 def\nshowpage\n") << -1;
    QTest::newRow("plain text") << QByteArray("hello\nworld\n") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void CupsSpoolerTest::documentPages()
{
    QFETCH(QByteArray, document);
    QFETCH(int, pages);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();
    // An empty optional becomes -1, matching the data column.
    QCOMPARE(tavolin::documentPages(file.fileName()).value_or(-1), pages);
}

void CupsSpoolerTest::init()
{
    // The document page tests need no server, so m_cups stays null and cleanup skips its check.
    if (QByteArray(QTest::currentTestFunction()).startsWith("documentPages")) {
        return;
    }
    m_cups = std::make_unique<CupsServer>();
    QVERIFY2(m_cups->start(), qPrintable(m_cups->error()));
    // With two queues, printerIndex can be checked: Q1 is reported as 0 and Q2 as 1.
    QVERIFY(m_cups->addQueue(QStringLiteral("Q1")));
    QVERIFY(m_cups->addQueue(QStringLiteral("Q2")));
}

void CupsSpoolerTest::cleanup()
{
    if (m_cups) {
        // Fails any server test if the server saw a command acting on a whole queue, and lists
        // those commands; the spooler may only act on single jobs.
        const QStringList queueWide = m_cups->queueWideCommands();
        QVERIFY2(queueWide.isEmpty(), qPrintable(queueWide.join(QLatin1Char('\n'))));
    }
    m_cups.reset();
}

void CupsSpoolerTest::heldJobIsReportedWithItsPages()
{
    CupsPrintSpooler spooler(optionsFor(*m_cups));
    Reports reports(spooler);
    spooler.start();

    // The options "-n" "2" ask for two copies, which is checked below as job.copies.
    const int pdf = m_cups->submitData(
        QStringLiteral("Q2"), makePdf(3), QStringLiteral("three.pdf"), {QStringLiteral("-n"), QStringLiteral("2")});
    const int ps = m_cups->submitData(QStringLiteral("Q1"), makePostScript(4), QStringLiteral("four.ps"));
    // Plain text cannot be counted, so the client states 7 pages. The report carries statedPages
    // 7, documentPages {-1} and totalPages 0.
    const int text = m_cups->submitStatingPages(QStringLiteral("Q1"), "plain text\n", QStringLiteral("notes.txt"), 7);
    QVERIFY(pdf > 0 && ps > 0 && text > 0);
    WAIT_VERIFY(reports.held(pdf) && reports.held(ps) && reports.held(text));

    const TPBJobInformation &job = *reports.held(pdf);
    QCOMPARE(job.printerName, QStringLiteral("Q2"));
    QCOMPARE(job.printerIndex, 1);
    QVERIFY(job.portName.startsWith(QLatin1String("testbe:")));
    QCOMPARE(job.document, QStringLiteral("three.pdf"));
    QVERIFY(!job.userName.isEmpty());
    QVERIFY(job.uuid.startsWith(QLatin1String("urn:uuid:")));
    QCOMPARE(job.documentPages, QList<int>{3});
    // totalPages is 3 even though copies is 2: the total counts document pages, not copies.
    QCOMPARE(job.totalPages, 3);
    QCOMPARE(job.copies, 2);
    QCOMPARE(reports.held(ps)->totalPages, 4);
    QCOMPARE(reports.held(ps)->printerIndex, 0);
    QCOMPARE(reports.held(text)->documentPages, QList<int>{-1});
    QCOMPARE(reports.held(text)->totalPages, 0);
    QCOMPARE(reports.held(text)->statedPages, 7);

    // Held jobs wait; nothing was printed, and polling again reports nothing new.
    QTest::qWait(400);
    QCOMPARE(reports.count(pdf, jsNew), 1);
    QVERIFY(m_cups->outputs(QStringLiteral("Q2")).isEmpty());
    QCOMPARE(m_cups->jobState(QStringLiteral("Q2"), pdf), QStringLiteral("held"));
}

void CupsSpoolerTest::jobsHeldBeforeTheStartAreReported()
{
    // This job is submitted before the spooler starts, so no event of its subscription can
    // announce it. It has to be found among the jobs already there.
    const int early = m_cups->submitData(QStringLiteral("Q1"), makePdf(2), QStringLiteral("early.pdf"));
    QVERIFY(early > 0);
    CupsPrintSpooler spooler(optionsFor(*m_cups));
    Reports reports(spooler);
    spooler.start();
    WAIT_VERIFY(reports.held(early));
    QCOMPARE(reports.held(early)->totalPages, 2);
}

void CupsSpoolerTest::documentStillArrivingIsNotPricedYet()
{
    CupsPrintSpooler spooler(optionsFor(*m_cups));
    Reports reports(spooler);
    spooler.start();
    // Both are shared with the client thread: id becomes positive once the server has given the
    // job an id, and done is set once the submission returns.
    std::atomic<int> id = 0;
    std::atomic<bool> done = false;
    bool accepted = false;
    std::thread client([&]() {
        // The 5-page PDF is sent over 1500 ms, so the job exists on the server while only part of
        // its document has arrived.
        accepted = m_cups->submitSlowly(QStringLiteral("Q1"), makePdf(5), 1500, id);
        done = true;
    });
    // A failing check returns early; the client ends by itself within seconds.
    const auto joinClient = qScopeGuard([&]() {
        client.join();
    });
    WAIT_VERIFY(id > 0);
    // While half the document is in, several polls pass without a price.
    const qint64 polls = spooler.statistics().polls;
    // Waits for more than three further polls, or for the upload to end if that comes first.
    WAIT_VERIFY(spooler.statistics().polls > polls + 3 || done);
    // A held report only counts as early while the upload is still running; after done, a held
    // report is expected.
    const bool reportedEarly = !done && reports.held(id);
    WAIT_VERIFY(done);
    QVERIFY(accepted);
    QVERIFY(!reportedEarly);
    WAIT_VERIFY(reports.held(id));
    QCOMPARE(reports.held(id)->totalPages, 5);
}

void CupsSpoolerTest::releaseAndCancelActOnOneJob()
{
    CupsPrintSpooler spooler(optionsFor(*m_cups));
    Reports reports(spooler);
    spooler.start();
    const QByteArray document = makePdf(1);
    const int first = m_cups->submitData(QStringLiteral("Q1"), document, QStringLiteral("a.pdf"));
    const int second = m_cups->submitData(QStringLiteral("Q1"), document, QStringLiteral("b.pdf"));
    const int third = m_cups->submitData(QStringLiteral("Q1"), document, QStringLiteral("c.pdf"));
    WAIT_VERIFY(reports.held(first) && reports.held(second) && reports.held(third));

    // Release goes to the first job and Cancel to the second. The third gets no command and must
    // stay held, which shows each command touches one job only.
    spooler.send(PrintCommand::Release, *reports.held(first));
    spooler.send(PrintCommand::Cancel, *reports.held(second));
    WAIT_VERIFY(reports.find(first, jsCompleted) && reports.find(second, jsAborted));
    // Exactly one commandFinished is expected per command sent.
    QCOMPARE(reports.commands.size(), 2);
    for (const auto &command : std::as_const(reports.commands)) {
        QVERIFY2(command.error.isEmpty(), qPrintable(command.error));
    }
    // The released job printed its document unchanged, and it is the only output on Q1.
    QCOMPARE(m_cups->output(QStringLiteral("Q1"), first), document);
    QCOMPARE(m_cups->outputs(QStringLiteral("Q1")), QStringList{QStringLiteral("job-%1").arg(first)});
    QCOMPARE(m_cups->jobState(QStringLiteral("Q1"), second), QStringLiteral("canceled"));
    QCOMPARE(m_cups->jobState(QStringLiteral("Q1"), third), QStringLiteral("held"));
}

void CupsSpoolerTest::commandsCheckTheJobIsStillTheSame()
{
    CupsPrintSpooler spooler(optionsFor(*m_cups));
    Reports reports(spooler);
    spooler.start();
    const int id = m_cups->submitData(QStringLiteral("Q1"), makePdf(1), QStringLiteral("a.pdf"));
    WAIT_VERIFY(reports.held(id));

    // The same id for another job, as after a server crash that reused it.
    TPBJobInformation other = *reports.held(id);
    // Same id, but a uuid other than the one the server gave this job. The spooler must refuse the
    // release with "the job is gone" and leave the real job held.
    other.uuid = QStringLiteral("urn:uuid:00000000-0000-0000-0000-000000000000");
    spooler.send(PrintCommand::Release, other);
    WAIT_VERIFY(!reports.commands.isEmpty());
    QCOMPARE(reports.commands.constFirst().error, QStringLiteral("the job is gone"));
    QCOMPARE(m_cups->jobState(QStringLiteral("Q1"), id), QStringLiteral("held"));
}

void CupsSpoolerTest::queueWithoutHoldIsNamedInTheLog()
{
    QVERIFY(m_cups->addQueue(QStringLiteral("Open"), false));
    // The warning must name the queue and the lpadmin command that makes it hold new jobs. QTest
    // fails the test if the expected message is never logged.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("queue Open does not hold new jobs.*lpadmin -p Open -o "
                                          "job-hold-until-default=indefinite")));
    CupsPrintSpooler spooler(optionsFor(*m_cups));
    Reports reports(spooler);
    spooler.start();
    // The queue list is read before the first poll; a job on another queue shows it has been.
    const int id = m_cups->submitData(QStringLiteral("Q1"), makePdf(1), QStringLiteral("a.pdf"));
    WAIT_VERIFY(reports.held(id));
}

void CupsSpoolerTest::subscriptionIsRenewedAndCancelledAtTheEnd()
{
    CupsPrintSpooler::Options options = optionsFor(*m_cups);
    // A 2-second lease means renewals are due about every second.
    options.leaseSeconds = 2;
    CupsPrintSpooler spooler(options);
    spooler.start();
    // Renewed at half the lease, so the subscription never lapses while the kiosk runs.
    WAIT_VERIFY(m_cups->requests(QStringLiteral("Renew-Subscription")) >= 2);
    // Renewing keeps the one subscription; no new one is created.
    QCOMPARE(spooler.statistics().subscriptions, 1);
    QCOMPARE(m_cups->requests(QStringLiteral("Cancel-Subscription")), 0);
    // No cancel is sent while the spooler runs; stopping sends exactly one.
    spooler.stop();
    WAIT_COMPARE(m_cups->requests(QStringLiteral("Cancel-Subscription")), 1);
}

void CupsSpoolerTest::eventsResumeAfterTheServerRestarts_data()
{
    // With true, the restarted server forgets its subscriptions and the spooler must create a new
    // one; with false, the old one is still there.
    QTest::addColumn<bool>("loseSubscriptions");
    QTest::newRow("subscription kept") << false;
    QTest::newRow("subscription lost") << true;
}

void CupsSpoolerTest::eventsResumeAfterTheServerRestarts()
{
    QFETCH(bool, loseSubscriptions);
    CupsPrintSpooler spooler(optionsFor(*m_cups));
    Reports reports(spooler);
    spooler.start();
    const int before = m_cups->submitData(QStringLiteral("Q1"), makePdf(1), QStringLiteral("before.pdf"));
    WAIT_VERIFY(reports.held(before));
    // Lets polling get under way before the restart.
    WAIT_VERIFY(spooler.statistics().polls > 2);

    QVERIFY2(m_cups->restart(loseSubscriptions), qPrintable(m_cups->error()));
    const int after = m_cups->submitData(QStringLiteral("Q1"), makePdf(4), QStringLiteral("after.pdf"));
    QVERIFY(after > 0);
    WAIT_VERIFY(reports.held(after));
    QCOMPARE(reports.held(after)->totalPages, 4);
    if (loseSubscriptions) {
        // A lost subscription must be replaced, so at least a second one is counted.
        WAIT_VERIFY(spooler.statistics().subscriptions >= 2);
    }
    // A release sent after the restart must still reach the server and print the job.
    spooler.send(PrintCommand::Release, *reports.held(after));
    WAIT_VERIFY(!m_cups->output(QStringLiteral("Q1"), after).isEmpty());
}

QTEST_GUILESS_MAIN(CupsSpoolerTest)
#include "tst_cups_spooler.moc"
