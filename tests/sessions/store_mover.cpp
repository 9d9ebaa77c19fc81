// One terminal of a fleet that shares its saved sessions, so that tests and the balance tools
// can run several at once. STORE is "HOST:PORT", an FTP server (company folder "/B1234", account
// rw / rw-secret), or "pg:CONNECTION", a PostgreSQL database (password from PGPASSFILE).
//
//   store_mover save STORE FOLDER PREFIX COUNT       saves PREFIX0 ... with 1, 2 ... minutes
//   store_mover recover STORE FOLDER USER PASSWORD [GO_FILE]
//   store_mover hammer STORE FOLDER SECONDS SEED     saves and recovers names of a shared pool
//   store_mover left STORE FOLDER                    the time the store still holds
//
// FOLDER is this terminal's own folder (settings, pending record, local copy). Prints one line:
// save: "saved N"; recover: recovered, gone, wrong-password, unknown or failed; hammer:
// "saved MS recovered MS saves N recoveries N refused N failed N"; left: "left MS entries N".

#include "common/Regional.h"
#include "platform/linux/CurlFtpEngine.h"
#include "platform/linux/PgSessionStore.h"
#include "sessions/FtpSessionStore.h"
#include "sessions/SessionPasswords.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionTransactions.h"
#include "support/WaitFor.h"
#include "tests/sessions/IniKiosk.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

using namespace tavolin;

namespace {

FtpSessionStore::Settings storeSettings(const QString &server, const QString &folder)
{
    FtpSessionStore::Settings settings;
    settings.account = {server, QStringLiteral("rw"), QStringLiteral("rw-secret")};
    settings.taxLetter = QStringLiteral("B");
    settings.taxDigits = QStringLiteral("1234");
    settings.localCopy = folder + QStringLiteral("/usuaris.ini");
    settings.owner = QFileInfo(folder).fileName();
    settings.waitMsecs = 60000;
    return settings;
}

// Saves the clock's time under `user`; the kiosk holds `msecs` first.
StoreOutcome saveTime(SessionStore &store, PendingSessionFile &pending, test::IniKiosk &kiosk, const QString &user,
    const QString &password, qint64 msecs)
{
    kiosk.setRemaining(msecs);
    SavedSession session;
    session.user = user;
    session.password = password;
    session.expiry = QDate::currentDate().addDays(30);
    PendingSession record;
    record.ftp = true;
    StoreOutcome outcome;
    (void)sessiontransactions::saveClockTime(store, pending, kiosk, session, record, &outcome);
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        return 2;
    }
    const QString mode = args.at(1);
    const QString folder = args.at(3);
    QDir().mkpath(folder);
    CurlFtpEngine engine(CurlFtpSettings{10, {}, {}});
    std::unique_ptr<SessionStore> chosen;
    if (args.at(2).startsWith(QLatin1String("pg:"))) {
        PgSessionStore::Settings settings;
        settings.connection = args.at(2).mid(3);
        settings.passFile = qEnvironmentVariable("PGPASSFILE");
        chosen = std::make_unique<PgSessionStore>(settings);
    } else {
        chosen = std::make_unique<FtpSessionStore>(engine, storeSettings(args.at(2), folder));
    }
    SessionStore &store = *chosen;
    test::IniKiosk kiosk(folder + QStringLiteral("/infoTavolin.ini"));
    PendingSessionFile pending(folder + QStringLiteral("/pendingsession.ini"));
    QTextStream out(stdout);

    if (mode == QLatin1String("save") && args.size() >= 6) {
        const int count = args.at(5).toInt();
        int saved = 0;
        for (int i = 0; i < count; ++i) {
            const QString user = args.at(4) + QString::number(i);
            if (saveTime(store, pending, kiosk, user, sessions::storedPassword(user), (i + 1) * 60'000).ok()) {
                ++saved;
            }
        }
        out << "saved " << saved << '\n';
        return saved == count ? 0 : 1;
    }

    if (mode == QLatin1String("recover") && args.size() >= 6) {
        const QString goFile = args.value(6);
        if (!goFile.isEmpty()) {
            (void)test::waitUntil(
                [&goFile]() {
                    return QFileInfo::exists(goFile);
                },
                test::ProcessWaitMsecs);
        }
        const Result<QList<SavedSession>> found = store.find(args.at(4));
        if (!found) {
            out << "failed\n";
            return 1;
        }
        if (found.value().isEmpty()) {
            out << "unknown\n";
            return 0;
        }
        const SavedSession &session = found.value().first();
        if (!sessions::passwordMatches(args.at(5), session.password)) {
            out << "wrong-password\n";
            return 0;
        }
        kiosk.stopClock();
        PendingSession record;
        record.ftp = true;
        SessionClaim claim;
        const StoreOutcome claimed =
            sessiontransactions::recoverToClock(store, pending, kiosk, session, record, &claim);
        out << (claimed.ok() ? "recovered" : claimed.error == StoreError::Gone ? "gone" : "failed") << '\n';
        return 0;
    }

    if (mode == QLatin1String("hammer") && args.size() >= 6) {
        // Plain-text passwords, as older terminals wrote them: the hash would only slow the
        // hammering down.
        const qint64 seconds = args.at(4).toLongLong();
        QRandomGenerator random(args.at(5).toUInt());
        qint64 savedMsecs = 0;
        qint64 recoveredMsecs = 0;
        int saves = 0;
        int recoveries = 0;
        int refused = 0;
        int failed = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            const QString user = QStringLiteral("u") + QString::number(random.bounded(12));
            const Result<QList<SavedSession>> found = store.find(user);
            if (!found) {
                ++failed;
                continue;
            }
            if (found.value().isEmpty()) {
                const qint64 msecs = (1 + qint64(random.bounded(7200))) * 1000;
                const StoreOutcome saved = saveTime(store, pending, kiosk, user, user, msecs);
                if (saved.ok()) {
                    savedMsecs += msecs;
                    ++saves;
                } else if (saved.error == StoreError::NameTaken) {
                    ++refused;
                } else {
                    ++failed;
                }
                continue;
            }
            const SavedSession &session = found.value().first();
            kiosk.setRemaining(0);
            kiosk.stopClock();
            PendingSession record;
            record.ftp = true;
            SessionClaim claim;
            const StoreOutcome claimed =
                sessiontransactions::recoverToClock(store, pending, kiosk, session, record, &claim);
            if (claimed.ok()) {
                recoveredMsecs += kiosk.remainingMsecs();
                ++recoveries;
            } else if (claimed.error == StoreError::Gone) {
                ++refused;
            } else {
                ++failed;
            }
        }
        out << "saved " << savedMsecs << " recovered " << recoveredMsecs << " saves " << saves << " recoveries "
            << recoveries << " refused " << refused << " failed " << failed << '\n';
        return 0;
    }

    if (mode == QLatin1String("left")) {
        const Result<QList<SavedSession>> listed = store.list();
        if (!listed) {
            out << "failed\n";
            return 1;
        }
        qint64 left = 0;
        for (const SavedSession &session : listed.value()) {
            left += session.remainingMsecs;
        }
        out << "left " << left << " entries " << listed.value().size() << '\n';
        return 0;
    }
    return 2;
}
