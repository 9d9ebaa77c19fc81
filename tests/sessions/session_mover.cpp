// Moves saved time between a settings file and a sessions store, as one terminal does, so that
// tests can run several at once or stop one at a chosen point with SIGKILL.
//
//   session_mover save SETTINGS SESSIONS_FOLDER PENDING USER PASSWORD [STOP_AT]
//   session_mover recover SETTINGS SESSIONS_FOLDER PENDING USER PASSWORD [STOP_AT] [GO_FILE]
//
// Prints one word: saved, taken, recovered, gone, wrong-password, unknown, failed.

#include "sessions/LocalSessionStore.h"
#include "sessions/SessionPasswords.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionTransactions.h"
#include "support/WaitFor.h"
#include "tests/sessions/IniKiosk.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>

using namespace tavolin;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7) {
        return 2;
    }
    const QString mode = args.at(1);
    test::IniKiosk kiosk(args.at(2));
    LocalSessionStore store(args.at(3));
    PendingSessionFile pending(args.at(4));
    const QString user = args.at(5);
    const QString password = args.at(6);
    const QByteArray stopAt = args.value(7).toUtf8();
    const QString goFile = args.value(8);
    const auto hook = [&stopAt](const char *point) {
        if (stopAt == point) {
            std::raise(SIGKILL);
        }
    };
    QTextStream out(stdout);
    if (!store.open().ok()) {
        out << "failed\n";
        return 1;
    }

    if (mode == QLatin1String("save")) {
        SavedSession session;
        session.user = user;
        session.password = sessions::storedPassword(password);
        session.expiry = QDate::currentDate().addDays(30);
        PendingSession record;
        record.sessionsFolder = store.folder();
        const Result<QString> staging = store.createStagingFolder();
        record.stagingFolder = staging.valueOr(QString());
        StoreOutcome outcome;
        const auto result = sessiontransactions::saveClockTime(store, pending, kiosk, session, record, &outcome, hook);
        out << (result == sessiontransactions::SaveResult::Saved ? "saved"
                       : outcome.error == StoreError::NameTaken  ? "taken"
                                                                 : "failed")
            << '\n';
        return 0;
    }

    // Several recoverers start together: each waits for the go file after its preparations.
    if (!goFile.isEmpty()) {
        (void)test::waitUntil(
            [&goFile]() {
                return QFileInfo::exists(goFile);
            },
            test::ProcessWaitMsecs);
    }
    const Result<QList<SavedSession>> found = store.find(user);
    if (!found) {
        out << "failed\n";
        return 1;
    }
    if (found.value().isEmpty()) {
        out << "unknown\n";
        return 0;
    }
    const SavedSession &session = found.value().first();
    if (!sessions::passwordMatches(password, session.password)) {
        out << "wrong-password\n";
        return 0;
    }
    kiosk.stopClock();
    PendingSession record;
    record.sessionsFolder = store.folder();
    SessionClaim claim;
    const StoreOutcome claimed =
        sessiontransactions::recoverToClock(store, pending, kiosk, session, record, &claim, hook);
    if (claimed.ok()) {
        store.finishClaim(claim);
    }
    out << (claimed.ok() ? "recovered" : claimed.error == StoreError::Gone ? "gone" : "failed") << '\n';
    out.flush();
    // The claim's folder is deleted in the background; a terminal that ended here would leave it
    // to the next purge.
    store.removals().waitUntilDone(20000);
    return 0;
}
