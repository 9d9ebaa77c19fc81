// Saved sessions in the local store. A save and a recovery as the customer waits for them, without
// the password hash and the folder copy: the durable record, the transaction with its fsyncs and the
// credit written to the settings. The copy of a working folder of 100 files (10 MB) beside
// `cp -a` of the same tree in the same run. The purge of 1000 expired sessions with their folders.
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "data/Database.h"
#include "data/Storage.h"
#include "sessions/FolderCopy.h"
#include "sessions/KioskSession.h"
#include "sessions/LocalSessionStore.h"
#include "sessions/SessionTransactions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace tavolin;

namespace {

// A stored hash: the benchmarks leave the slow hash out.
const QString StoredPassword =
    QStringLiteral("pbkdf2-sha256$200000$c2FsdHNhbHRzYWx0c2FsdA==$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g=");

// The kiosk's side as the terminal's bar keeps it: the credit written durably to the settings unless
// they hold that second already, the counters moved in one write.
class SettingsKiosk final : public KioskSession
{
public:
    explicit SettingsKiosk(const QString &path)
        : m_settings(path)
    { }
    void stopClock() override { }
    void startClock() override { }
    bool clockRunning() const override { return true; }
    qint64 remainingMsecs() const override { return m_remaining; }
    void setRemaining(qint64 msecs) override
    {
        m_remaining = msecs;
        if (m_settings.readTime(keys::settings, keys::tempsRestant, -1) != std::max<qint64>(msecs, 0) / 1000 * 1000) {
            (void)m_settings.writeTime(keys::settings, keys::tempsRestant, msecs);
        }
    }
    void addRemaining(qint64 msecs) override { setRemaining(m_remaining + msecs); }
    QString persistedRemaining() const override { return m_settings.readString(keys::settings, keys::tempsRestant); }
    void setSessionOpen(bool) override { }
    void controlaMenus() override { }
    void endSession() override { }
    void countSessions(int saved, int connections) override
    {
        if (const QList<IniFile::Change> changes = counterChanges(saved, connections); !changes.isEmpty()) {
            (void)m_settings.writeValues(changes);
        }
    }
    QList<IniFile::Change> counterChanges(int saved, int connections) const
    {
        QList<IniFile::Change> changes;
        if (saved != 0) {
            changes.append({keys::settings, keys::contasesionsobertes,
                QString::number(m_settings.readInteger(keys::settings, keys::contasesionsobertes, 0) + saved)});
        }
        if (connections != 0) {
            changes.append({keys::settings, keys::contaconexions,
                QString::number(m_settings.readInteger(keys::settings, keys::contaconexions, 0) + connections)});
        }
        return changes;
    }
    void setRemainingAndCount(qint64 msecs, int saved, int connections) override
    {
        m_remaining = msecs;
        QList<IniFile::Change> changes = counterChanges(saved, connections);
        changes.append({keys::settings, keys::tempsRestant, m_settings.regional().formatTime(msecs)});
        (void)m_settings.writeValues(changes);
    }
    QString workingFolder() const override { return {}; }

private:
    IniFile m_settings;
    qint64 m_remaining = 0;
};

struct Store
{
    QTemporaryDir dir;
    QString folder;

    Store()
    {
        folder = dir.filePath(QStringLiteral("sessions/"));
        QDir().mkpath(folder);
        QFile::copy(
            QStringLiteral(TAVOLIN_BUILD_DIR "/dist/BD/dataSesions.mdb"), folder + QStringLiteral("dataSesions.mdb"));
        QFile::setPermissions(folder + QStringLiteral("dataSesions.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    }
};

void BM_LocalSave(benchmark::State &state)
{
    Store store;
    LocalSessionStore sessions(store.folder);
    SettingsKiosk kiosk(store.dir.filePath(QStringLiteral("infoTavolin.ini")));
    PendingSessionFile pending(store.dir.filePath(QStringLiteral("pendingsession.ini")));
    int n = 0;
    for (auto _ : state) {
        // The customer's credit, which the bar wrote as it ticked.
        state.PauseTiming();
        kiosk.setRemaining(3'600'000);
        state.ResumeTiming();
        SavedSession session;
        session.user = QStringLiteral("u%1").arg(n++);
        session.password = StoredPassword;
        session.expiry = storage::neverExpires();
        PendingSession record;
        record.sessionsFolder = store.folder;
        record.stagingFolder = sessions.createStagingFolder().valueOr(QString());
        StoreOutcome outcome;
        if (sessiontransactions::saveClockTime(sessions, pending, kiosk, session, record, &outcome) !=
            sessiontransactions::SaveResult::Saved) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}
BENCHMARK(BM_LocalSave)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_LocalRecovery(benchmark::State &state)
{
    Store store;
    LocalSessionStore sessions(store.folder);
    for (int i = 0; i < 200; ++i) {
        SavedSession session;
        session.user = QStringLiteral("u%1").arg(i);
        session.password = StoredPassword;
        session.remainingMsecs = 3'600'000;
        session.expiry = storage::neverExpires();
        (void)sessions.save(session, sessions.createStagingFolder().valueOr(QString()));
    }
    SettingsKiosk kiosk(store.dir.filePath(QStringLiteral("infoTavolin.ini")));
    PendingSessionFile pending(store.dir.filePath(QStringLiteral("pendingsession.ini")));
    int n = 0;
    for (auto _ : state) {
        const Result<QList<SavedSession>> found = sessions.find(QStringLiteral("U%1").arg(n++));
        if (!found || found.value().isEmpty()) {
            state.SkipWithError("no session to recover");
            break;
        }
        SessionClaim claim;
        PendingSession record;
        record.sessionsFolder = store.folder;
        if (!sessiontransactions::recoverToClock(sessions, pending, kiosk, found.value().first(), record, &claim)
                 .ok()) {
            state.SkipWithError("the recovery failed");
            break;
        }
        sessions.finishClaim(claim);
    }
}
BENCHMARK(BM_LocalRecovery)->Unit(benchmark::kMillisecond)->Iterations(100);

// 100 files of 100 KB, in ten folders.
void makeWorkingFolder(const QString &folder)
{
    const QByteArray block(100 * 1024, 'x');
    for (int f = 0; f < 10; ++f) {
        const QString sub = folder + QStringLiteral("/folder%1").arg(f);
        QDir().mkpath(sub);
        for (int i = 0; i < 10; ++i) {
            QFile file(sub + QStringLiteral("/file%1.dat").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(block);
        }
    }
}

void BM_CopyWorkingFolder(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString working = dir.filePath(QStringLiteral("working"));
    makeWorkingFolder(working);
    int n = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("copy%1").arg(n++));
        QDir().mkpath(target);
        if (!sessions::copyFolderItems(working, target)) {
            state.SkipWithError("the copy failed");
            break;
        }
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyWorkingFolder)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same tree copied by `cp -a` (including the start of the process, as a shell copy would).
void BM_CopyWorkingFolderCp(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString working = dir.filePath(QStringLiteral("working"));
    makeWorkingFolder(working);
    int n = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("copy%1").arg(n++));
        QDir().mkpath(target);
        QStringList arguments{QStringLiteral("-a")};
        const QStringList items = sessions::folderItems(working);
        arguments += items;
        arguments += target;
        if (QProcess::execute(QStringLiteral("cp"), arguments) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyWorkingFolderCp)->Unit(benchmark::kMillisecond)->Iterations(30);

// The purge as the operator's console waits for it: it returns once the rows are deleted and their
// folders set aside; the folders are then deleted in the background, which "background ms" gives
// (from the purge's return until the removal folder is gone).
void BM_Purge1000(benchmark::State &state)
{
    std::unique_ptr<Store> previous;
    double backgroundMsecs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        previous.reset();
        previous = std::make_unique<Store>();
        Store &store = *previous;
        {
            Database db;
            (void)db.open(store.folder + QStringLiteral("dataSesions.mdb"));
            Transaction transaction(db);
            for (int i = 0; i < 1000; ++i) {
                const QString user = QStringLiteral("u%1").arg(i);
                (void)db.exec(QStringLiteral("INSERT INTO Usuaris (USR, PSW, temps, dataMax) VALUES (?, ?, ?, ?)"),
                    {user, StoredPassword, QStringLiteral("01:00:00"), QDate(2020, 1, 1)});
                const QString folder = store.folder + QStringLiteral("Carpeta de trabajo") + user;
                QDir().mkpath(folder);
                QFile file(folder + QStringLiteral("/notes.txt"));
                file.open(QIODevice::WriteOnly);
                file.write("notes");
            }
            (void)transaction.commit();
        }
        LocalSessionStore sessions(store.folder);
        (void)sessions.open();
        state.ResumeTiming();
        const Result<int> purged = sessions.purge(QDate(2026, 12, 12));
        state.PauseTiming();
        QElapsedTimer background;
        background.start();
        const bool removed = sessions.removals().waitUntilDone(600'000);
        backgroundMsecs += double(background.nsecsElapsed()) / 1e6;
        if (!purged || purged.value() != 1000 || !removed || QFileInfo::exists(sessions.removals().folder()) ||
            QDir(store.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 0) {
            state.SkipWithError("the purge did not remove 1000 sessions and their folders");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["background ms"] = benchmark::Counter(backgroundMsecs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Purge1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// What the file system alone takes to delete the same 1000 folders: `rm -rf` of a folder holding
// them, in the same run (the purge's removals cost at least this).
void BM_RemoveFoldersRmRf(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString top = dir.filePath(QStringLiteral("aside"));
        for (int i = 0; i < 1000; ++i) {
            const QString folder = top + QStringLiteral("/Carpeta de trabajou%1").arg(i);
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/notes.txt"));
            file.open(QIODevice::WriteOnly);
            file.write("notes");
        }
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), top}) != 0) {
            state.SkipWithError("rm failed");
            break;
        }
    }
}
BENCHMARK(BM_RemoveFoldersRmRf)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
