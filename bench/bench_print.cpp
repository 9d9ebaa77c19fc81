// Print accounting: counting the pages of a held document, the time from a job's arrival on a
// private cupsd to the kiosk's report of it, and what the idle poll of the job events costs the
// worker thread.
//
// The spooler benchmarks start their own cupsd (as the tests do); BM_SpoolerIdle polls for
// TAVOLIN_BENCH_IDLE_SECONDS (default 60).
#include "platform/DocumentPages.h"
#include "platform/linux/CupsPrintSpooler.h"
#include "support/CupsServer.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace tavolin;

namespace {

// A PDF as a word processor writes one: every page with its own text stream and font.
QByteArray textPdf(int pages)
{
    QByteArray pdf = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    auto object = [&](int number, const QByteArray &body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    }
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + QByteArray::number(pages) + " >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        QByteArray text = "BT /F1 11 Tf 72 770 Td 14 TL\n";
        for (int line = 0; line < 45; ++line) {
            text += "(Page " + QByteArray::number(i + 1) + ", line " + QByteArray::number(line + 1) +
                ": the quick brown fox jumps over the lazy dog.) '\n";
        }
        text += "ET";
        object(4 + 2 * i,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
                QByteArray::number(5 + 2 * i) + " 0 R >>");
        object(5 + 2 * i, "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    const qsizetype xref = pdf.size();
    const int size = 4 + 2 * pages;
    pdf += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (qsizetype offset : std::as_const(offsets)) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
        "\n%%EOF\n";
    return pdf;
}

QString writeTemporary(QTemporaryDir &dir, const QByteArray &contents)
{
    QFile file(dir.filePath(QStringLiteral("document")));
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    return file.fileName();
}

void BM_PdfPages200(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray pdf = textPdf(200);
    const QString path = writeTemporary(dir, pdf);
    for (auto _ : state) {
        const auto pages = documentPages(path);
        if (pages != 200) {
            state.SkipWithError("wrong page count");
            break;
        }
    }
    state.counters["bytes"] = double(pdf.size());
}
BENCHMARK(BM_PdfPages200)->Unit(benchmark::kMillisecond);

void BM_PostScriptPages200(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray ps = tavolin::test::makePostScript(200, true);
    const QString path = writeTemporary(dir, ps);
    for (auto _ : state) {
        if (documentPages(path) != 200) {
            state.SkipWithError("wrong page count");
            break;
        }
    }
}
BENCHMARK(BM_PostScriptPages200)->Unit(benchmark::kMillisecond);

CupsPrintSpooler::Options optionsFor(const tavolin::test::CupsServer &cups)
{
    CupsPrintSpooler::Options options;
    options.server = cups.server();
    return options; // the delivered poll period
}

// From the moment lp has handed a job to the server to the spooler's report of it, held and
// counted, on the owner's thread. Bound: the poll period plus the requests for the job.
void BM_SpoolerArrivalToReport(benchmark::State &state)
{
    tavolin::test::CupsServer cups;
    if (!cups.start() || !cups.addQueue(QStringLiteral("Q"))) {
        state.SkipWithError("no private cupsd");
        return;
    }
    CupsPrintSpooler spooler(optionsFor(cups));
    QElapsedTimer clock;
    int reported = 0;
    int expected = 0;
    QObject::connect(&spooler, &PrintSpooler::jobReported, [&](const TPBJobInformation &job) {
        if (job.held && job.jobId == expected) {
            reported = job.jobId;
        }
    });
    spooler.start();
    const QByteArray document = textPdf(3);
    double worst = 0;
    for (auto _ : state) {
        expected = -1;
        const int id = cups.submitData(QStringLiteral("Q"), document, QStringLiteral("bench.pdf"));
        clock.start();
        expected = id;
        const auto outcome = tavolin::test::waitUntil(
            [&]() {
                return reported == id;
            },
            5000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!outcome.done) {
            state.SkipWithError("no report within 5 s");
            break;
        }
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_SpoolerArrivalToReport)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// An idle kiosk: the worker polls for events twice a second. Reported per poll and per minute
// of the worker's CPU time, and the whole process's CPU per minute while it waits.
void BM_SpoolerIdle(benchmark::State &state)
{
    tavolin::test::CupsServer cups;
    if (!cups.start() || !cups.addQueue(QStringLiteral("Q"))) {
        state.SkipWithError("no private cupsd");
        return;
    }
    const int seconds = qEnvironmentVariableIntValue("TAVOLIN_BENCH_IDLE_SECONDS") > 0
        ? qEnvironmentVariableIntValue("TAVOLIN_BENCH_IDLE_SECONDS")
        : 60;
    for (auto _ : state) {
        CupsPrintSpooler spooler(optionsFor(cups));
        spooler.start();
        // The first poll pays for the connection, the queue list and the subscription.
        (void)tavolin::test::waitUntil(
            [&]() {
                return spooler.statistics().polls > 0;
            },
            5000);
        const CupsPrintSpooler::Statistics before = spooler.statistics();
        rusage usageBefore{};
        getrusage(RUSAGE_SELF, &usageBefore);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(100);
        }
        rusage usageAfter{};
        getrusage(RUSAGE_SELF, &usageAfter);
        const CupsPrintSpooler::Statistics after = spooler.statistics();
        const double minutes = clock.elapsed() / 60000.0;
        const qint64 polls = after.polls - before.polls;
        const double pollCpuMs = (after.pollCpuNanos - before.pollCpuNanos) / 1e6;
        auto cpuMs = [](const rusage &u) {
            return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
                (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
        };
        state.counters["polls"] = double(polls);
        state.counters["cpu_us_per_poll"] = polls > 0 ? pollCpuMs * 1000 / polls : 0;
        state.counters["worker_cpu_ms_per_min"] = pollCpuMs / minutes;
        state.counters["process_cpu_ms_per_min"] = (cpuMs(usageAfter) - cpuMs(usageBefore)) / minutes;
    }
}
BENCHMARK(BM_SpoolerIdle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
