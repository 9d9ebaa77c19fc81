// The rules of saved sessions and the local store, over the delivered dataSesions.mdb and real
// folders; the money path with real processes run at once and stopped at every step.

#include "common/funcions.h"
#include "data/Storage.h"
#include "sessions/FolderCopy.h"
#include "sessions/LocalSessionStore.h"
#include "sessions/PendingSession.h"
#include "sessions/SessionPasswords.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionTransactions.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"
#include "tests/sessions/IniKiosk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Checks the saved-session rules and the local store in three groups. Pure helpers (user names,
// saved-time text, validity days, password hashing) are tested from data tables. The store tests
// each build a StoreRig that copies the delivered empty database into a fresh sessions folder,
// save sessions through a staging folder, then find, claim, purge, update or remove them, and
// inspect both the rows and the folders left on disk. The last group runs the session_mover
// program as separate processes, either two racing over one recovery or one told to crash at a
// named step. It then replays the restart with settlePendingSession and checks that the credit,
// the counters and the pending record put the time in exactly one place.
constexpr qint64 Minute = 60'000;
// 60 × 60,000 = 3,600,000 ms, so an expected value such as 25 * Hour + 10 * Minute is 90,600,000
// ms and pairs with the text "25:10:00".
constexpr qint64 Hour = 60 * Minute;

// A sessions folder holding the delivered, empty store, and a settings file for the credit.
struct StoreRig
{
    // Root under which every other path of the rig is built, so one rig per test keeps the tests'
    // files apart.
    TestFolder folder;
    // Ends with a slash, so file names are appended by plain concatenation, as in sessions +
    // "dataSesions.mdb".
    QString sessions;
    QString settings;
    QString pendingPath;

    // The destructor body runs before the members are destroyed, so the wait for background
    // removals on this folder happens while the folder still exists.
    ~StoreRig() { LocalSessionStore(sessions).removals().waitUntilDone(test::ProcessWaitMsecs); }

    StoreRig()
    {
        sessions = folder.filePath(QStringLiteral("sessions/"));
        settings = folder.filePath(QStringLiteral("controller/infoTavolin.ini"));
        pendingPath = folder.filePath(QStringLiteral("controller/pendingsession.ini"));
        // QFile::copy does not create folders, so the sessions folder must exist before the
        // database is copied into it.
        QDir().mkpath(sessions);
        QFile::copy(
            buildDir() + QStringLiteral("/dist/BD/dataSesions.mdb"), sessions + QStringLiteral("dataSesions.mdb"));
        // Gives the owner read and write on the copy, so the store can write to it whatever
        // permissions the delivered file carries.
        QFile::setPermissions(sessions + QStringLiteral("dataSesions.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    }

    // Creates the parent folders first and returns true only when the file opened and every byte
    // was written; opening WriteOnly empties a file that is already there.
    bool write(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Puts the given credit in the rig's settings file through IniKiosk.
    void setCredit(qint64 msecs) const { IniKiosk(settings).setRemaining(msecs); }

    // A saved session with a folder holding one file.
    bool save(
        LocalSessionStore &store, const QString &user, const QString &password, qint64 msecs, const QDate &expiry) const
    {
        SavedSession session;
        session.user = user;
        session.password = sessions::storedPassword(password);
        session.remainingMsecs = msecs;
        session.expiry = expiry;
        const Result<QString> staging = store.createStagingFolder();
        return staging && write(staging.value() + QStringLiteral("/notes.txt"), user.toUtf8()) &&
            store.save(session, staging.value()).ok();
    }

    // The tests expect this folder to be named "Carpeta de trabajo" followed by the stored user
    // name.
    QString sessionFolder(const QString &user) const { return sessions::sessionFolder(sessions, user); }

    // Names in the sessions folder other than the store itself, once the folders set aside for
    // removal are gone.
    QStringList folders() const
    {
        // On a timeout this returns a marker instead of a list, so a QCOMPARE against the expected
        // names fails and shows why. The listing includes hidden entries, so leftover dot-named
        // staging or removal folders would show up and make the comparison fail.
        if (!LocalSessionStore(sessions).removals().waitUntilDone(test::ProcessWaitMsecs)) {
            return {QStringLiteral("(removal still running)")};
        }
        return QDir(sessions).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// The helper executable is looked up next to the test binary.
QString moverProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/session_mover");
}

} // namespace

// QTest runs the private slots in declaration order, and each *_data slot supplies the rows for
// the slot of the same name.
class SessionStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userNames_data();
    void userNames();
    void savedTimes_data();
    void savedTimes();
    void expiry_data();
    void expiry();
    void passwords();

    void saveAndFindInAnyCase();
    void nameTakenInAnyCase();
    void failedSaveKeepsNothing_data();
    void failedSaveKeepsNothing();
    void leftoverFolderIsNotHandedOn();
    void claimTakesOnce();
    void purge();
    void editAndDelete();

    void oneRecoveryOfTwoProcesses();
    void stopAtEveryStep_data();
    void stopAtEveryStep();
    void unreachableStoreHoldsTheCredit();
    void settledRecoveryIsCreditedOnce();
};

// The rows fix the rule: from one to eight characters, accented letters and inner dots allowed,
// while "..", path separators, blanks, tabs, control characters and the listed characters are
// refused.
void SessionStoreTest::userNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("ANA") << true;
    QTest::newRow("accented") << QStringLiteral("Ñu") << true;
    QTest::newRow("eight") << QStringLiteral("abcdefgh") << true;
    QTest::newRow("dots inside") << QStringLiteral("a.b") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("nine") << QStringLiteral("abcdefghi") << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("blank") << QStringLiteral("a b") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    QTest::newRow("control") << QStringLiteral("a\x01") << false;
    QTest::newRow("newline") << QStringLiteral("a\nb") << false;
    // Each of the seven listed characters gets its own row, named after the character, so a
    // failure names the one refused wrongly.
    for (const char c : {'*', ':', '?', '"', '<', '>', '|'}) {
        QTest::newRow(qPrintable(QStringLiteral("listed %1").arg(QLatin1Char(c))))
            << (QStringLiteral("a") + QLatin1Char(c)) << false;
    }
}

void SessionStoreTest::userNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(sessions::isValidUserName(name), valid);
}

// Hours are not capped at 24: "123:00:59" is 123 × 3,600,000 + 59,000 = 442,859,000 ms. Sixty
// minutes, an underscore mask blank, empty text and non-ASCII digits must give no value, which
// savedTimes maps to -1.
void SessionStoreTest::savedTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("msecs");
    QTest::newRow("minutes") << QStringLiteral("00:45:00") << 45 * Minute;
    QTest::newRow("a day and more") << QStringLiteral("25:10:00") << 25 * Hour + 10 * Minute;
    QTest::newRow("many days") << QStringLiteral("123:00:59") << 123 * Hour + 59'000;
    QTest::newRow("blanks") << QStringLiteral(" 01:00:00 ") << Hour;
    QTest::newRow("one hour digit") << QStringLiteral("1:02:03") << Hour + 2 * Minute + 3000;
    QTest::newRow("sixty minutes") << QStringLiteral("00:60:00") << qint64(-1);
    QTest::newRow("mask blanks") << QStringLiteral("0_:45:00") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("other digits") << QStringLiteral("٠١:00:00") << qint64(-1);
}

void SessionStoreTest::savedTimes()
{
    QFETCH(QString, text);
    QFETCH(qint64, msecs);
    QCOMPARE(sessions::parseSavedTime(text).value_or(-1), msecs);
    // Formatting is checked only for canonical text: no leading blank and at least two hour
    // digits. " 01:00:00 " and "1:02:03" are parsed but not expected back unchanged.
    if (msecs >= 0 && !text.startsWith(QLatin1Char(' ')) && text.indexOf(QLatin1Char(':')) >= 2) {
        QCOMPARE(sessions::formatSavedTime(msecs), text);
    }
}

// A positive count adds days to the base date: 15 January plus 30 days gives 14 February 2026.
// Zero or a negative count gives neverExpires(). An invalid QDate marks a row whose text must not
// parse.
void SessionStoreTest::expiry_data()
{
    QTest::addColumn<QString>("validity");
    QTest::addColumn<QDate>("expiry");
    const QDate never = storage::neverExpires();
    QTest::newRow("thirty days from 15 January") << QStringLiteral("30") << QDate(2026, 2, 14);
    QTest::newRow("zero") << QStringLiteral("0") << never;
    QTest::newRow("negative") << QStringLiteral("-3") << never;
    QTest::newRow("not a number") << QStringLiteral("3,5") << QDate();
}

void SessionStoreTest::expiry()
{
    QFETCH(QString, validity);
    QFETCH(QDate, expiry);
    const std::optional<int> days = sessions::parseValidityDays(validity);
    // The validity of the expected date doubles as whether parsing must succeed.
    QCOMPARE(days.has_value(), expiry.isValid());
    if (days) {
        QCOMPARE(sessions::expiryDate(QDate(2026, 1, 15), *days), expiry);
    }
}

// The stored form starts with "pbkdf2-sha256$" and does not contain the typed text. Blanks around
// the typed and the stored password are ignored ("  secret " matches " secret  "), but case is
// not.
void SessionStoreTest::passwords()
{
    const QString stored = sessions::storedPassword(QStringLiteral("  secret "));
    QVERIFY(stored.startsWith(QLatin1String("pbkdf2-sha256$")));
    QVERIFY(!stored.contains(QLatin1String("secret")));
    QVERIFY(sessions::passwordMatches(QStringLiteral("secret"), stored));
    QVERIFY(sessions::passwordMatches(QStringLiteral(" secret  "), stored));
    QVERIFY(!sessions::passwordMatches(QStringLiteral("Secret"), stored));
    // A row of an older store kept the password as typed, blanks and all.
    QVERIFY(sessions::passwordMatches(QStringLiteral("old"), QStringLiteral(" old ")));
    // A row stored as typed is still compared case by case.
    QVERIFY(!sessions::passwordMatches(QStringLiteral("olD"), QStringLiteral("old")));
}

// find ignores case, accented capitals included, and returns the stored spelling. "nandu" finds
// nothing, so plain letters do not match accented ones.
void SessionStoreTest::saveAndFindInAnyCase()
{
    StoreRig rig;
    LocalSessionStore store(rig.sessions);
    QVERIFY(store.open().ok());
    QVERIFY(rig.save(store, QStringLiteral("Ñandú"), QStringLiteral("pw"), 25 * Hour + 10 * Minute, QDate(2026, 3, 1)));
    for (const QString &typed : {QStringLiteral("Ñandú"), QStringLiteral("ñANDÚ"), QStringLiteral("ñandú")}) {
        const Result<QList<SavedSession>> found = store.find(typed);
        QVERIFY(found);
        QCOMPARE(found.value().size(), 1);
        QCOMPARE(found.value().first().user, QStringLiteral("Ñandú"));
        // The remaining time is read back both as text and as milliseconds: 25 h 10 min is
        // "25:10:00" and 90,600,000 ms.
        QCOMPARE(found.value().first().remainingText, QStringLiteral("25:10:00"));
        QCOMPARE(found.value().first().remainingMsecs, 25 * Hour + 10 * Minute);
        QCOMPARE(found.value().first().expiry, QDate(2026, 3, 1));
    }
    QVERIFY(store.find(QStringLiteral("nandu")).value().isEmpty());
    // The folder is named after the stored name; no staging folder is left behind.
    QCOMPARE(rig.folders(), QStringList{QStringLiteral("Carpeta de trabajoÑandú")});
    QCOMPARE(rig.folder.read(QStringLiteral("sessions/Carpeta de trabajoÑandú/notes.txt")), QByteArray("Ñandú"));
}

// "ana" clashes with the stored "ANA". The refused save must leave one row and only ANA's folder,
// so its staging folder is cleared too.
void SessionStoreTest::nameTakenInAnyCase()
{
    StoreRig rig;
    LocalSessionStore store(rig.sessions);
    QVERIFY(rig.save(store, QStringLiteral("ANA"), QStringLiteral("one"), Hour, storage::neverExpires()));
    SavedSession second;
    second.user = QStringLiteral("ana");
    second.password = sessions::storedPassword(QStringLiteral("two"));
    second.remainingMsecs = Minute;
    second.expiry = storage::neverExpires();
    const Result<QString> staging = store.createStagingFolder();
    QVERIFY(staging);
    QCOMPARE(store.save(second, staging.value()).error, StoreError::NameTaken);
    QCOMPARE(rig.folders(), QStringList{QStringLiteral("Carpeta de trabajoANA")});
    QCOMPARE(store.list().value().size(), 1);
}

// Three ways the save fails: the copy into staging fails, a file holds the folder's name, or the
// database write is refused.
void SessionStoreTest::failedSaveKeepsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("copy of a path too long for the staging folder") << QStringLiteral("copy");
    QTest::newRow("the session's folder name is held by a file") << QStringLiteral("file");
    QTest::newRow("store locked by another terminal") << QStringLiteral("locked");
}

void SessionStoreTest::failedSaveKeepsNothing()
{
    QFETCH(QString, how);
    StoreRig rig;
    // The customer's working folder; the last checks expect letter.txt still in it after the
    // failed save.
    const QString working = rig.folder.documentsFolder();
    QVERIFY(rig.write(working + QStringLiteral("/letter.txt"), "dear"));
    // Deep enough to copy from the short working folder, too deep below the longer sessions folder.
    QString sessionsFolder = rig.sessions;
    if (how == QLatin1String("copy")) {
        // Puts the sessions folder under a 200-character name, so staging paths are much longer
        // than paths in the working folder.
        sessionsFolder = rig.folder.filePath(QString(200, QLatin1Char('s')) + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(sessionsFolder));
        QVERIFY(QFile::copy(
            rig.sessions + QStringLiteral("dataSesions.mdb"), sessionsFolder + QStringLiteral("dataSesions.mdb")));
        QString deep = working;
        // Each pass adds 101 characters, so the loop stops at the first length of 4000 or more, at
        // most 100 characters over.
        while (deep.size() < 4000) {
            deep += QLatin1Char('/') + QString(100, QLatin1Char('d'));
        }
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(rig.write(deep + QStringLiteral("/deep.txt"), "x"));
    } else if (how == QLatin1String("file")) {
        // A plain file takes the path where ANA's session folder would go.
        QVERIFY(rig.write(rig.sessionFolder(QStringLiteral("ANA")), "not a folder"));
    }
    rig.setCredit(Hour);
    IniKiosk kiosk(rig.settings);
    kiosk.working = working;
    LocalSessionStore store(sessionsFolder);
    QVERIFY(store.open().ok());
    // The database refuses the write itself: another connection holds the lock past the wait.
    Database locker;
    if (how == QLatin1String("locked")) {
        QVERIFY(locker.open(sessionsFolder + QStringLiteral("dataSesions.mdb")));
        QVERIFY(locker.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    const Result<QString> staging = store.createStagingFolder();
    QVERIFY(staging);
    const bool copied = sessions::copyFolderItems(working, staging.value());
    // Only the "copy" row must fail the copy; the other two must reach the save.
    QCOMPARE(copied, how != QLatin1String("copy"));
    StoreOutcome outcome;
    PendingSessionFile pending(rig.pendingPath);
    SavedSession session;
    session.user = QStringLiteral("ANA");
    session.password = sessions::storedPassword(QStringLiteral("pw"));
    session.expiry = storage::neverExpires();
    PendingSession record;
    record.sessionsFolder = sessionsFolder;
    record.stagingFolder = staging.value();
    // When the copy failed, no save is tried and the staging folder is simply discarded; the
    // checks below must hold for both paths.
    if (copied) {
        // Both the "file" and the "locked" rows must end as Failed with StoreError::Failed.
        QCOMPARE(sessiontransactions::saveClockTime(store, pending, kiosk, session, record, &outcome),
            sessiontransactions::SaveResult::Failed);
        QCOMPARE(outcome.error, StoreError::Failed);
    } else {
        store.discardStagingFolder(staging.value());
    }
    locker.close();
    // No row, no folder of the session, no staging folder, no record, and the credit kept.
    LocalSessionStore reader(sessionsFolder);
    QVERIFY(reader.list().value().isEmpty());
    QVERIFY(!QFileInfo(sessions::sessionFolder(sessionsFolder, QStringLiteral("ANA"))).isDir());
    // Staging folders are matched as ".staging-*"; QDir::Hidden is needed because names starting
    // with a dot count as hidden on Unix.
    QVERIFY(QDir(sessionsFolder).entryList({QStringLiteral(".staging-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    QVERIFY(!QFileInfo::exists(rig.pendingPath));
    // The credit is checked both in the kiosk object and in a fresh read of the settings file, and
    // the clock must still run.
    QCOMPARE(kiosk.remainingMsecs(), Hour);
    QVERIFY(kiosk.clockRunning());
    QCOMPARE(IniKiosk(rig.settings).remainingMsecs(), Hour);
    QVERIFY(QFileInfo::exists(working + QStringLiteral("/letter.txt")));
    // The staging copy is deleted in the background.
    QVERIFY(store.removals().waitUntilDone(ProcessWaitMsecs));
    QVERIFY(!QFileInfo::exists(store.removals().folder()));
}

// A folder with an earlier customer's private.txt already sits at BOB's path. After the save it
// must hold only notes.txt, so the save does not merge into it.
void SessionStoreTest::leftoverFolderIsNotHandedOn()
{
    StoreRig rig;
    // The folder of a row deleted by hand, with the earlier customer's file in it.
    QVERIFY(rig.write(rig.sessionFolder(QStringLiteral("BOB")) + QStringLiteral("/private.txt"), "earlier"));
    LocalSessionStore store(rig.sessions);
    QVERIFY(rig.save(store, QStringLiteral("BOB"), QStringLiteral("pw"), Hour, storage::neverExpires()));
    QCOMPARE(QDir(rig.sessionFolder(QStringLiteral("BOB"))).entryList(QDir::Files),
        QStringList{QStringLiteral("notes.txt")});
}

// prepareClaim then claim takes the row. After that, holds() is false and claimCommitted() is
// true.
void SessionStoreTest::claimTakesOnce()
{
    StoreRig rig;
    LocalSessionStore store(rig.sessions);
    QVERIFY(rig.save(store, QStringLiteral("ANA"), QStringLiteral("pw"), Hour, storage::neverExpires()));
    const SavedSession found = store.find(QStringLiteral("ana")).value().first();
    const SessionClaim claim = store.prepareClaim(found);
    QVERIFY(store.claim(found, claim).ok());
    QCOMPARE(store.holds(found).value(), false);
    QCOMPARE(store.claimCommitted(found, claim).value(), true);
    // claim.folder lies inside the sessions folder; the path is rebuilt relative to the rig root
    // because folder.read takes paths relative to it. Reading "ANA" proves the claimed files are
    // the session's own.
    QCOMPARE(rig.folder.read(QStringLiteral("sessions/") + QDir(rig.sessions).relativeFilePath(claim.folder) +
                 QStringLiteral("/notes.txt")),
        QByteArray("ANA"));
    // A second claim of what was read finds it gone.
    QCOMPARE(store.claim(found, store.prepareClaim(found)).error, StoreError::Gone);
    // finishClaim is what clears the claimed folder, so the sessions folder is empty afterwards.
    store.finishClaim(claim);
    QVERIFY(rig.folders().isEmpty());

    // A session changed since it was read (the operator edited its time) is not taken.
    QVERIFY(rig.save(store, QStringLiteral("EVA"), QStringLiteral("pw"), Hour, storage::neverExpires()));
    const SavedSession read = store.find(QStringLiteral("EVA")).value().first();
    QVERIFY(store.update(QStringLiteral("EVA"), Minute, storage::neverExpires()).ok());
    QCOMPARE(store.claim(read, store.prepareClaim(read)).error, StoreError::Gone);
    QVERIFY(QFileInfo(rig.sessionFolder(QStringLiteral("EVA"))).isDir());
}

// Only rows whose expiry falls before today go: old1, one day back, and old2, three years back,
// give a count of 2. "today", "later" and "never" stay. The leftover removal folders are cleared
// but not counted.
void SessionStoreTest::purge()
{
    StoreRig rig;
    LocalSessionStore store(rig.sessions);
    const QDate today(2026, 12, 12);
    QVERIFY(rig.save(store, QStringLiteral("today"), QStringLiteral("pw"), Hour, today));
    QVERIFY(rig.save(store, QStringLiteral("old1"), QStringLiteral("pw"), Hour, today.addDays(-1)));
    QVERIFY(rig.save(store, QStringLiteral("old2"), QStringLiteral("pw"), Hour, today.addYears(-3)));
    QVERIFY(rig.save(store, QStringLiteral("never"), QStringLiteral("pw"), Hour, storage::neverExpires()));
    QVERIFY(rig.save(store, QStringLiteral("later"), QStringLiteral("pw"), Hour, today.addDays(1)));
    // What a removal cut short left, in the removal folder and as an older version named it.
    QVERIFY(rig.write(rig.sessions + QStringLiteral(".removal/0f0f/Carpeta/notes.txt"), "earlier"));
    QVERIFY(rig.write(rig.sessions + QStringLiteral(".deleted-1234/notes.txt"), "earlier"));
    const Result<int> purged = store.purge(today);
    QVERIFY(purged);
    QCOMPARE(purged.value(), 2);
    // The names are free when the purge returns; the folders go in the background.
    QVERIFY(!QFileInfo::exists(rig.sessionFolder(QStringLiteral("old1"))));
    QVERIFY(!QFileInfo::exists(rig.sessionFolder(QStringLiteral("old2"))));
    // The old-style ".deleted-1234" leftover must also be gone by the time purge returns.
    QVERIFY(!QFileInfo::exists(rig.sessions + QStringLiteral(".deleted-1234")));
    QStringList left;
    const QList<SavedSession> sessionsLeft = store.list().value();
    for (const SavedSession &session : sessionsLeft) {
        left.append(session.user);
    }
    // The expected order is alphabetical.
    QCOMPARE(left, (QStringList{QStringLiteral("later"), QStringLiteral("never"), QStringLiteral("today")}));
    QCOMPARE(rig.folders(),
        (QStringList{QStringLiteral("Carpeta de trabajolater"), QStringLiteral("Carpeta de trabajonever"),
            QStringLiteral("Carpeta de trabajotoday")}));
    // A second purge on the same day finds nothing more.
    QCOMPARE(store.purge(today).value(), 0);
}

// update re-forms the text, so 45 minutes reads "00:45:00". An unknown user gives Gone and a
// negative time gives Failed. remove returns the number of rows removed: 0 for an unknown name, 1
// for ANA, whose folder goes too.
void SessionStoreTest::editAndDelete()
{
    StoreRig rig;
    LocalSessionStore store(rig.sessions);
    QVERIFY(rig.save(store, QStringLiteral("ANA"), QStringLiteral("pw"), Hour, storage::neverExpires()));
    QVERIFY(store.update(QStringLiteral("ANA"), 45 * Minute, QDate(2027, 1, 2)).ok());
    const SavedSession edited = store.find(QStringLiteral("ANA")).value().first();
    QCOMPARE(edited.remainingText, QStringLiteral("00:45:00"));
    QCOMPARE(edited.expiry, QDate(2027, 1, 2));
    QCOMPARE(store.update(QStringLiteral("nobody"), Minute, QDate(2027, 1, 2)).error, StoreError::Gone);
    QCOMPARE(store.update(QStringLiteral("ANA"), -1, QDate(2027, 1, 2)).error, StoreError::Failed);

    QCOMPARE(store.remove(QStringLiteral("nobody")).value(), 0);
    QCOMPARE(store.remove(QStringLiteral("ANA")).value(), 1);
    QVERIFY(store.list().value().isEmpty());
    QVERIFY(rig.folders().isEmpty());
}

// Saves eight sessions u0 to u7 holding one hour plus round minutes. Each round, two mover
// processes recover the same user typed in capitals.
void SessionStoreTest::oneRecoveryOfTwoProcesses()
{
    StoreRig rig;
    LocalSessionStore store(rig.sessions);
    constexpr int Rounds = 8;
    for (int round = 0; round < Rounds; ++round) {
        const QString user = QStringLiteral("u%1").arg(round);
        QVERIFY(rig.save(store, user, QStringLiteral("pw"), Hour + round * Minute, storage::neverExpires()));
    }
    for (int round = 0; round < Rounds; ++round) {
        const QString user = QStringLiteral("U%1").arg(round);
        // Both processes get this path as their last argument; the file is written only after both
        // have started.
        const QString go = rig.folder.filePath(QStringLiteral("go%1").arg(round));
        QList<QProcess *> terminals;
        for (int t = 0; t < 2; ++t) {
            const QString settings = rig.folder.filePath(QStringLiteral("t%1-%2.ini").arg(t).arg(round));
            // Each terminal starts with 10 minutes of credit.
            QVERIFY(rig.write(settings, "[settings]\r\ntempsRestant=00:10:00\r\n"));
            auto *process = new QProcess(this);
            process->start(moverProgram(),
                {QStringLiteral("recover"), settings, rig.sessions, settings + QStringLiteral(".pending"), user,
                    QStringLiteral("pw"), QString(), go});
            QVERIFY(process->waitForStarted());
            terminals.append(process);
        }
        QVERIFY(rig.write(go, "go"));
        QStringList answers;
        qint64 credited = 0;
        for (int t = 0; t < 2; ++t) {
            QVERIFY(terminals.at(t)->waitForFinished(ProcessWaitMsecs));
            answers.append(QString::fromUtf8(terminals.at(t)->readAllStandardOutput()).trimmed());
            // A terminal's gain is its final credit minus its starting 10 minutes. The gains are
            // summed, so round 3 must add 63 minutes, 3,780,000 ms, once across the pair.
            credited += IniKiosk(rig.folder.filePath(QStringLiteral("t%1-%2.ini").arg(t).arg(round))).remainingMsecs() -
                10 * Minute;
            // The finished process is deleted now instead of living on as a child of the test
            // object.
            delete terminals.at(t);
        }
        // The loser finds the session gone, or no longer finds it at all when it came late.
        QCOMPARE(answers.count(QStringLiteral("recovered")), 1);
        answers.removeOne(QStringLiteral("recovered"));
        QVERIFY2(answers.first() == QLatin1String("gone") || answers.first() == QLatin1String("unknown"),
            qPrintable(answers.first()));
        QCOMPARE(credited, Hour + round * Minute);
    }
    // After eight rounds each session was taken exactly once, so no row or folder is left.
    QVERIFY(store.list().value().isEmpty());
    QVERIFY(rig.folders().isEmpty());
}

// For each mode there are four rows: stopped at "recorded" (before the commit), at "committed", at
// "credit written", or not stopped. committed says whether the store change was made.
void SessionStoreTest::stopAtEveryStep_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<bool>("committed");
    for (const char *mode : {"save", "recover"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 stopped before the commit").arg(QLatin1String(mode))))
            << QString::fromLatin1(mode) << QStringLiteral("recorded") << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 stopped after the commit").arg(QLatin1String(mode))))
            << QString::fromLatin1(mode) << QStringLiteral("committed") << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 stopped after the credit").arg(QLatin1String(mode))))
            << QString::fromLatin1(mode) << QStringLiteral("credit written") << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 not stopped").arg(QLatin1String(mode))))
            << QString::fromLatin1(mode) << QString() << true;
    }
}

// For recover, ANA is first saved with two hours. The settings start with 30 minutes of credit and
// contasesionsobertes=1.
void SessionStoreTest::stopAtEveryStep()
{
    QFETCH(QString, mode);
    QFETCH(QString, stopAt);
    QFETCH(bool, committed);
    StoreRig rig;
    const bool save = mode == QLatin1String("save");
    if (!save) {
        LocalSessionStore store(rig.sessions);
        QVERIFY(rig.save(store, QStringLiteral("ANA"), QStringLiteral("pw"), 2 * Hour, storage::neverExpires()));
    }
    QVERIFY(rig.write(rig.settings, "[settings]\r\ntempsRestant=00:30:00\r\ncontasesionsobertes=1\r\n"));
    QProcess terminal;
    terminal.start(moverProgram(),
        {mode, rig.settings, rig.sessions, rig.pendingPath, QStringLiteral("ANA"), QStringLiteral("pw"), stopAt});
    QVERIFY(terminal.waitForFinished(ProcessWaitMsecs));
    // The process must crash exactly when a stop step is given.
    QCOMPARE(terminal.exitStatus() == QProcess::CrashExit, !stopAt.isEmpty());

    // The restart: the credit comes back from the settings, then the record is settled.
    IniKiosk restarted(rig.settings);
    PendingSessionFile pending(rig.pendingPath);
    LocalSessionStore store(rig.sessions);
    // A run that was not stopped leaves nothing to settle, so the outcome is None. A stopped one
    // is Settled. Either way the record file must be gone.
    const PendingOutcome outcome = settlePendingSession(pending, &store, restarted);
    QCOMPARE(outcome, stopAt.isEmpty() ? PendingOutcome::None : PendingOutcome::Settled);
    QVERIFY(!QFileInfo::exists(rig.pendingPath));

    const QList<SavedSession> stored = store.list().value();
    const qint64 credit = restarted.remainingMsecs();
    // A committed save leaves the row with "00:30:00", the clock at 0 and contasesionsobertes
    // raised from 1 to 2; otherwise the 30 minutes stay on the clock.
    if (save) {
        // The time is in exactly one place: the store or the clock.
        QCOMPARE(stored.size(), committed ? 1 : 0);
        QCOMPARE(credit, committed ? 0 : 30 * Minute);
        if (committed) {
            QCOMPARE(stored.first().remainingText, QStringLiteral("00:30:00"));
        }
        QCOMPARE(restarted.counter(QStringLiteral("contasesionsobertes")), committed ? 2 : 1);
        QCOMPARE(rig.folders(), committed ? QStringList{QStringLiteral("Carpeta de trabajoANA")} : QStringList());
    } else {
        // A committed recovery credits 2 h + 30 min = 9,000,000 ms, lowers contasesionsobertes
        // from 1 to 0 and raises contaconexions to 1; otherwise the row comes back.
        QCOMPARE(stored.size(), committed ? 0 : 1);
        QCOMPARE(credit, committed ? 2 * Hour + 30 * Minute : 30 * Minute);
        QCOMPARE(restarted.counter(QStringLiteral("contasesionsobertes")), committed ? 0 : 1);
        QCOMPARE(restarted.counter(QStringLiteral("contaconexions")), committed ? 1 : 0);
        if (!committed) {
            // The session is whole again, folder included, and can be taken back.
            QCOMPARE(rig.folders(), QStringList{QStringLiteral("Carpeta de trabajoANA")});
        }
    }
    // Settling again changes nothing.
    QCOMPARE(settlePendingSession(pending, &store, restarted), PendingOutcome::None);
    // The credit equals the value read after the first settle.
    QCOMPARE(restarted.remainingMsecs(), credit);
}

// Renaming the database away makes the store unreachable at the restart. The settings here have no
// contasesionsobertes, so a counted save reads 1.
void SessionStoreTest::unreachableStoreHoldsTheCredit()
{
    // Stopped before the commit, after it, and after the write that zeroes the credit and counts
    // the save: the count comes once, whenever the store answers.
    for (const char *stopAt : {"recorded", "committed", "credit written"}) {
        const bool committed = QLatin1String(stopAt) != QLatin1String("recorded");
        StoreRig rig;
        QVERIFY(rig.write(rig.settings, "[settings]\r\ntempsRestant=00:30:00\r\n"));
        QProcess terminal;
        terminal.start(moverProgram(),
            {QStringLiteral("save"), rig.settings, rig.sessions, rig.pendingPath, QStringLiteral("ANA"),
                QStringLiteral("pw"), QLatin1String(stopAt)});
        QVERIFY(terminal.waitForFinished(ProcessWaitMsecs));

        // The share is not there at the restart: the time may be in the store, so it is not on the clock.
        const QString store = rig.sessions + QStringLiteral("dataSesions.mdb");
        QVERIFY(QFile::rename(store, store + QStringLiteral(".away")));
        IniKiosk restarted(rig.settings);
        PendingSessionFile pending(rig.pendingPath);
        LocalSessionStore sessionsStore(rig.sessions);
        // While the record cannot be settled the outcome is Waiting and the clock shows 0, even in
        // the "recorded" case where the 30 minutes were never saved.
        QCOMPARE(settlePendingSession(pending, &sessionsStore, restarted), PendingOutcome::Waiting);
        QCOMPARE(restarted.remainingMsecs(), 0);
        // With no store at all the result is the same.
        QCOMPARE(settlePendingSession(pending, nullptr, restarted), PendingOutcome::Waiting);
        QCOMPARE(restarted.remainingMsecs(), 0);

        // Another restart while it is away holds nothing twice.
        IniKiosk again(rig.settings);
        // A kiosk freshly read from the settings also ends at 0.
        QCOMPARE(settlePendingSession(pending, &sessionsStore, again), PendingOutcome::Waiting);
        QCOMPARE(again.remainingMsecs(), 0);

        QVERIFY(QFile::rename(store + QStringLiteral(".away"), store));
        LocalSessionStore back(rig.sessions);
        // Once the store is back, an uncommitted save returns the 30 minutes. A committed one
        // keeps the row and counts the save once.
        QCOMPARE(settlePendingSession(pending, &back, again), PendingOutcome::Settled);
        QCOMPARE(again.remainingMsecs(), committed ? 0 : 30 * Minute);
        QCOMPARE(back.list().value().size(), committed ? 1 : 0);
        QCOMPARE(again.counter(QStringLiteral("contasesionsobertes")), committed ? 1 : 0);
    }
}

// The afterCredit hook copies the pending record at the moment the credit is written. Renaming
// that copy back imitates a stop between the credit and the clearing of the record.
void SessionStoreTest::settledRecoveryIsCreditedOnce()
{
    // A recovery stopped after its commit is credited at the restart; that restart stops too,
    // after the credit and before the record is cleared. The next one must not pay it again.
    StoreRig rig;
    {
        // The block ends this store object before the mover process starts.
        LocalSessionStore store(rig.sessions);
        QVERIFY(rig.save(store, QStringLiteral("ANA"), QStringLiteral("pw"), 2 * Hour, storage::neverExpires()));
    }
    QVERIFY(rig.write(rig.settings, "[settings]\r\ntempsRestant=00:30:00\r\ncontasesionsobertes=1\r\n"));
    QProcess terminal;
    terminal.start(moverProgram(),
        {QStringLiteral("recover"), rig.settings, rig.sessions, rig.pendingPath, QStringLiteral("ANA"),
            QStringLiteral("pw"), QStringLiteral("committed")});
    QVERIFY(terminal.waitForFinished(ProcessWaitMsecs));

    const QString atTheCredit = rig.pendingPath + QStringLiteral(".at-the-credit");
    {
        IniKiosk restarted(rig.settings);
        restarted.afterCredit = [&]() {
            QFile::copy(rig.pendingPath, atTheCredit);
        };
        PendingSessionFile pending(rig.pendingPath);
        LocalSessionStore store(rig.sessions);
        QCOMPARE(settlePendingSession(pending, &store, restarted), PendingOutcome::Settled);
        // 2 h from the session plus the 30 minutes already on the clock.
        QCOMPARE(restarted.remainingMsecs(), 2 * Hour + 30 * Minute);
    }
    // The stop: the record as it stood when the credit was written.
    QVERIFY(QFile::rename(atTheCredit, rig.pendingPath));
    IniKiosk again(rig.settings);
    PendingSessionFile pending(rig.pendingPath);
    LocalSessionStore store(rig.sessions);
    // The replayed record still settles, but the credit stays at 2 h 30 min instead of doubling,
    // and the counters read 1 and 0, not 2 and -1.
    QCOMPARE(settlePendingSession(pending, &store, again), PendingOutcome::Settled);
    QCOMPARE(again.remainingMsecs(), 2 * Hour + 30 * Minute);
    QCOMPARE(again.counter(QStringLiteral("contaconexions")), 1);
    QCOMPARE(again.counter(QStringLiteral("contasesionsobertes")), 0);
    QVERIFY(!QFileInfo::exists(rig.pendingPath));
}

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "tst_sessionstore.moc"
