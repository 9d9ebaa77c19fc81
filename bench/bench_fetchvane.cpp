// The updater on loopback against pyftpdlib: a whole run with equal versions (process start to
// exit), a 20 MB release file through the engine beside the curl command line fetching the same
// file, and the verification of a signed 20 MB release.
//
// The engine writes a temporary file beside the target, fsyncs it, renames it over the target and
// fsyncs the folder. curl is measured writing a file in the same folder's file system, alone and
// followed by those same durable steps, and to /dev/null (the network alone). curl's figures
// include its process start and its login; the engine's session is already logged in. Compare
// with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include "platform/Crypto.h"
#include "platform/linux/CurlFtpEngine.h"
#include "updater/Release.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tavolin;

namespace {

constexpr qint64 ReleaseBytes = 20 << 20;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A server whose "updates" folder holds a signed 20 MB release of version 10, and a controller
// folder whose updater has version 10 installed.
struct Fixture
{
    Fixture()
    {
        const QDir root(dir.path());
        QByteArray big(ReleaseBytes, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i) {
            big[i] = char((i * 7919) >> 3);
        }
        writeFile(root.filePath("release/data.bin"), big);
        writeFile(root.filePath("release/setup"), "#!/bin/sh\n");
        root.mkpath("controller/ftp"); // the key pair is written there
        ready = crypto::makeEd25519KeyPair(root.filePath("release.pem"), root.filePath("controller/ftp/release.pub")) &&
            release::signFolder(root.filePath("release"), "10", root.filePath("release.pem"));
        QDir(root.filePath("server")).mkpath("updates");
        for (const QString &name : QDir(root.filePath("release")).entryList(QDir::Files)) {
            QFile::copy(root.filePath("release/" + name), root.filePath("server/updates/" + name));
        }
        writeFile(root.filePath("server/updates/ver.ini"), "[settings]\r\nverftp=10\r\n");

        server.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TAVOLIN_SOURCE_DIR "/tests/support/ftp_server.py"), QStringLiteral("--root"),
                root.filePath("server")});
        server.waitForStarted();
        while (!server.canReadLine() && server.waitForReadyRead(10000)) { }
        port = server.readLine().trimmed().mid(5).toInt();

        QFile::copy(QStringLiteral(TAVOLIN_BUILD_DIR "/updater/fetchvane"), root.filePath("controller/ftp/fetchvane"));
        writeFile(root.filePath("controller/ftp/configftp.ini"),
            QStringLiteral("[settings]\r\nservidor=127.0.0.1:%1\r\nusuari=rw\r\ncontrasenya=rw-secret\r\n"
                           "direcotrilectura=/updates\r\nfitxerVer=ver.ini\r\nfitxerApp=*\r\nverpc=10\r\n")
                .arg(port)
                .toUtf8());
        writeFile(root.filePath("controller/tavolin-platform.ini"), "[commands]\nreboot=true\n");
    }
    ~Fixture()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }

    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    bool ready = false; // the release is signed
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_EqualVersionsRun(benchmark::State &state)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = fixture().path("controller/ftp/fetchvane");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess updater;
        updater.setProcessEnvironment(environment);
        updater.start(program, QStringList());
        if (!updater.waitForFinished(30000) || updater.exitCode() != 0) {
            state.SkipWithError("the updater failed");
            break;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

void BM_EngineRelease20MB(benchmark::State &state)
{
    QTemporaryDir local;
    CurlFtpEngine engine(CurlFtpSettings{});
    auto session = engine.connect({QStringLiteral("127.0.0.1:%1").arg(fixture().port), "rw", "rw-secret"});
    if (!session || !session.value()->setServerDir("/updates") || !session.value()->setLocalDir(local.path())) {
        state.SkipWithError("no FTP server");
        return;
    }
    for (auto _ : state) {
        const FtpStatus got = session.value()->getFile("data.bin");
        if (!got) {
            state.SkipWithError(qPrintable(got.error().text));
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * ReleaseBytes);
}

bool fsyncPath(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Where the curl command line writes the file, and what follows.
enum class CurlSink {
    DevNull, // -o /dev/null: the network alone
    File, // -o FILE
    DurableFile, // -o FILE.part, fsync, rename over FILE, fsync of the folder: the engine's steps
};

void curlRelease20MB(benchmark::State &state, CurlSink sink)
{
    QTemporaryDir local;
    const QString url = QStringLiteral("ftp://rw:rw-secret@127.0.0.1:%1/updates/data.bin").arg(fixture().port);
    const QString target = QDir(local.path()).filePath(QStringLiteral("data.bin"));
    const QString output = sink == CurlSink::DevNull ? QStringLiteral("/dev/null")
        : sink == CurlSink::File                     ? target
                                                     : target + QStringLiteral(".part");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), output, url});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        if (sink == CurlSink::DurableFile &&
            (!fsyncPath(QFile::encodeName(output), O_RDONLY) ||
                ::rename(QFile::encodeName(output).constData(), QFile::encodeName(target).constData()) != 0 ||
                !fsyncPath(QFile::encodeName(local.path()), O_RDONLY | O_DIRECTORY))) {
            state.SkipWithError("the file could not be made durable");
            break;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * ReleaseBytes);
}

void BM_CurlToDevNullRelease20MB(benchmark::State &state)
{
    curlRelease20MB(state, CurlSink::DevNull);
}

void BM_CurlToFileRelease20MB(benchmark::State &state)
{
    curlRelease20MB(state, CurlSink::File);
}

void BM_CurlToFileFsyncRelease20MB(benchmark::State &state)
{
    curlRelease20MB(state, CurlSink::DurableFile);
}

void BM_VerifyRelease20MB(benchmark::State &state)
{
    const QString folder = fixture().path("release");
    const QString key = fixture().path("controller/ftp/release.pub");
    for (auto _ : state) {
        if (!release::verifyFolder(folder, "10", key)) {
            state.SkipWithError("the release does not verify");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_EqualVersionsRun)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRelease20MB)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToFileRelease20MB)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToFileFsyncRelease20MB)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToDevNullRelease20MB)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyRelease20MB)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
