/*
 * Runs the console's repeated try at reaching the saved-sessions store and the upkeep that follows
 * a success. connectStore() takes one of two paths: a database-backed store that SavedSessions
 * builds and opens, or a sessions folder that must hold the local database file, with the network
 * share mapped first when the file is absent. On either path, once the store is found, it starts
 * the updater, purges expired sessions where that applies and settles a pending save or recovery.
 * The saved-session counter in the settings drops by the number of sessions the purge removed.
 */
#include "sessions/SessionUpkeep.h"

#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "platform/Platform.h"
#include "sessions/LocalSessionStore.h"
#include "sessions/SavedSessions.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpkeep, "tavolin.sessions.upkeep")

namespace tavolin::sessionupkeep {

namespace {

void startUpdater(Terminal &terminal)
{
    const QString updater = terminal.path(QStringLiteral("ftp/fetchvane"));
    // The updater is the kiosk's own: the process watch leaves it alone while it runs.
    const Shell::OwnStart own(*terminal.platform().shell);
    const Status started =
        terminal.platform().shell->start(updater, {}, QFileInfo(updater).absolutePath(), WindowMode::Hidden);
    // A failed start is only logged; the store still counts as found.
    if (!started) {
        qCInfo(lcUpkeep).noquote() << "the updater did not start:" << started.error();
    }
}

} // namespace

bool connectStore(Terminal &terminal, SavedSessions &sessions)
{
    if (sessions.databaseMode()) {
        std::unique_ptr<SessionStore> store = sessions.createStore(false);
        // A store that cannot be built or opened ends this try with false, and nothing else runs.
        if (!store || !store->open().ok()) {
            return false;
        }
        startUpdater(terminal);
        const Result<int> purged = store->purge(sessions.today());
        if (!purged) {
            qCWarning(lcUpkeep).noquote() << "the purge of expired sessions failed:" << purged.error();
        } else if (purged.value() > 0) {
            qCInfo(lcUpkeep) << "purged" << purged.value() << "expired sessions";
            // The counter drops by the rows really deleted: three purged sessions lower it by
            // three.
            countSavedSessions(terminal, -purged.value());
        }
        sessions.settlePending();
        return true;
    }
    const QString folder = sessions.sessionsFolder();
    if (folder.isEmpty()) {
        return false;
    }
    // The file name is appended directly, so the folder is taken to end with a separator.
    const QString database = folder + LocalSessionStore::databaseFileName();
    const QString share = terminal.settings().readString(keys::settings, keys::RutaXarxa).trimmed();
    // The share is mapped only when the database is missing and a share path is set; a failed
    // mapping is only logged, and the check below decides.
    if (!QFileInfo::exists(database) && !share.isEmpty()) {
        if (System *system = terminal.platform().system.get()) {
            // The mapping runs on its own; the store is looked for again right away, else next time.
            const Status mapped = system->mapShare(QDir::cleanPath(folder), share);
            if (!mapped) {
                qCWarning(lcUpkeep).noquote() << "cannot map the sessions share:" << mapped.error();
            }
        }
    }
    // Checked again because the mapping may already have made the file visible; otherwise this try
    // fails and the next one looks again.
    if (!QFileInfo::exists(database)) {
        return false;
    }
    startUpdater(terminal);
    // In FTP mode the store is found and pending work is settled, but no expired sessions are
    // removed here.
    if (!sessions.ftpMode()) {
        LocalSessionStore store(folder);
        const Result<int> purged = purgeExpired(terminal, store, sessions.today());
        if (!purged) {
            qCWarning(lcUpkeep).noquote() << "the purge of expired sessions failed:" << purged.error();
        }
    }
    sessions.settlePending();
    return true;
}

Result<int> purgeExpired(Terminal &terminal, LocalSessionStore &store, const QDate &today)
{
    const Result<int> purged = store.purge(today);
    if (purged && purged.value() > 0) {
        qCInfo(lcUpkeep) << "purged" << purged.value() << "expired sessions";
        countSavedSessions(terminal, -purged.value());
    }
    return purged;
}

void countSavedSessions(Terminal &terminal, int delta)
{
    // A missing counter reads as 0, and delta is added as given, whether negative or positive.
    IniFile settings = terminal.settings();
    (void)settings.writeInteger(keys::settings, keys::contasesionsobertes,
        settings.readInteger(keys::settings, keys::contasesionsobertes, 0) + delta);
}

} // namespace tavolin::sessionupkeep
