// The fleet's saved-sessions list on an FTP server: the list's format and purge as logic, and the
// store against pyftpdlib on loopback (vsftpd for one FTPS run), with real terminal processes.

#include "common/DateTime.h"
#include "platform/linux/CurlFtpEngine.h"
#include "sessions/FtpSessionStore.h"
#include "sessions/SessionPasswords.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionTransactions.h"
#include "sessions/UsuarisList.h"
#include "support/FtpServers.h"
#include "tests/sessions/IniKiosk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// One minute in milliseconds, the unit of SavedSession::remainingMsecs throughout these tests.
constexpr qint64 Minute = 60'000;

// The store_mover helper beside the test binary runs as a separate process standing in for another
// terminal. The tests give it either "save server dir user count" or "recover server dir user
// password gofile", and read its answer from stdout.
QString mover()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/store_mover");
}

// Same start-up as the terminal test: the B1234 folder must exist before any store opens.
bool startServer(PyFtpServer &server)
{
    QString error;
    if (!server.start(&error)) {
        qWarning().noquote() << error;
        return false;
    }
    return QDir(server.root()).mkpath(QStringLiteral("B1234"));
}

// Hidden entries are listed too, so any leftover file in the company folder fails the comparison
// with a lone usuaris.ini.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestFtpSessionStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_local;
    // One engine serves every store in these tests; overFtps builds its own with the server's CA
    // file.
    CurlFtpEngine m_engine{CurlFtpSettings{3, {}, {}}};

    // Each store writes its local copy into the test's temporary folder as owner TERMINAL1. The
    // default letter and digits name the B1234 folder that startServer makes.
    FtpSessionStore::Settings settings(const QString &server, const QString &letter = QStringLiteral("B"),
        const QString &digits = QStringLiteral("1234")) const
    {
        FtpSessionStore::Settings s;
        s.account = {server, QStringLiteral("rw"), QStringLiteral("rw-secret")};
        s.taxLetter = letter;
        s.taxDigits = digits;
        s.localCopy = m_local.filePath(QStringLiteral("usuaris.ini"));
        s.owner = QStringLiteral("TERMINAL1");
        s.waitMsecs = 5000;
        return s;
    }

    // The password is stored as given: callers pass either a hash from storedPassword or plain
    // text for entries an older terminal would write.
    static SavedSession session(const QString &user, const QString &password, qint64 msecs, const QDate &expiry)
    {
        SavedSession s;
        s.user = user;
        s.password = password;
        s.remainingMsecs = msecs;
        s.expiry = expiry;
        return s;
    }

private Q_SLOTS:
    // purgeGroupsByName purges as of 12/01/2026. An expiry on that day stays, an earlier one goes,
    // and 31/12/1899 never expires. The m group lacks its _2 key and stays despite its 2020 date.
    // Keys group by the name before the underscore in any case and any order, and a removal takes
    // every key of its group. An unreadable date keeps the entry.
    void purgeGroupsByName_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QStringList>("removed");

        const QByteArray today = "t_1=t\r\nt_2=p\r\nt_3=01:00:00\r\nt_4=12/01/2026\r\n";
        const QByteArray yesterday = "y_1=y\r\ny_2=p\r\ny_3=02:00:00\r\ny_4=11/01/2026\r\n";
        const QByteArray never = "n_1=n\r\nn_2=p\r\nn_3=03:00:00\r\nn_4=31/12/1899\r\n";
        QTest::newRow("today stays, yesterday goes, never stays")
            << QByteArray("[settings]\r\n" + today + yesterday + never) << QByteArray("[settings]\r\n" + today + never)
            << QStringList{"y"};
        QTest::newRow("a lost key shifts nothing")
            << QByteArray("[settings]\r\nm_1=m\r\nm_3=01:00:00\r\nm_4=01/01/2020\r\n" + yesterday + never)
            << QByteArray("[settings]\r\nm_1=m\r\nm_3=01:00:00\r\nm_4=01/01/2020\r\n" + never) << QStringList{"y"};
        QTest::newRow("shuffled keys, names in any case")
            << QByteArray("[settings]\r\ny_4=11/01/2026\r\nN_1=n\r\nY_1=y\r\nn_4=31/12/1899\r\ny_3=02:00:00\r\n"
                          "n_2=p\r\ny_2=p\r\nn_3=03:00:00\r\n")
            << QByteArray("[settings]\r\nN_1=n\r\nn_4=31/12/1899\r\nn_2=p\r\nn_3=03:00:00\r\n") << QStringList{"y"};
        QTest::newRow("a date that does not read stays")
            << QByteArray("[settings]\r\nb_1=b\r\nb_2=p\r\nb_3=01:00:00\r\nb_4=01:00:00\r\n" + yesterday)
            << QByteArray("[settings]\r\nb_1=b\r\nb_2=p\r\nb_3=01:00:00\r\nb_4=01:00:00\r\n") << QStringList{"y"};
        // 11-01-2026 and 2026-01-11 both read as 11 January and are removed; 12.1.2026 reads as
        // the purge day and stays. A one-digit hour such as 1:00:00 is accepted.
        QTest::newRow("other separators and ISO dates")
            << QByteArray("[settings]\r\na_1=a\r\na_2=p\r\na_3=1:00:00\r\na_4=11-01-2026\r\n"
                          "b_1=b\r\nb_2=p\r\nb_3=1:00:00\r\nb_4=2026-01-11\r\n"
                          "c_1=c\r\nc_2=p\r\nc_3=1:00:00\r\nc_4=12.1.2026\r\n")
            << QByteArray("[settings]\r\nc_1=c\r\nc_2=p\r\nc_3=1:00:00\r\nc_4=12.1.2026\r\n") << QStringList{"a", "b"};
        // Only [settings] is purged: the comment, the version key and the y_4 key under [other]
        // all survive, though that date is older.
        QTest::newRow("comments, other sections and keys stay")
            << QByteArray("; fleet list\r\n[settings]\r\nversion=2\r\n" + yesterday + "[other]\r\ny_4=01/01/2000\r\n")
            << QByteArray("; fleet list\r\n[settings]\r\nversion=2\r\n[other]\r\ny_4=01/01/2000\r\n")
            << QStringList{"y"};
        // With nothing expired the report is empty and the text comes back byte for byte.
        QTest::newRow("nothing expired") << QByteArray("[settings]\r\n" + today) << QByteArray("[settings]\r\n" + today)
                                         << QStringList();
    }

    void purgeGroupsByName()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, removed);
        // The purge edits the parsed document in place and returns the names it removed.
        IniDocument document = IniDocument::parse(list);
        const usuaris::PurgeReport report = usuaris::purgeExpired(document, QDate(2026, 1, 12), Regional::standard());
        QCOMPARE(report.removed, removed);
        QCOMPARE(document.toBytes(), expected);
    }

    // What the other terminals read: four keys appended in order, the short date or "31/12/1899".
    void entriesKeepTheFormat()
    {
        // The new keys go after old_1 and before the trailing blank line, which stays at the end.
        IniDocument list = IniDocument::parse("; kept\r\n[settings]\r\nold_1=old\r\n\r\n");
        // 25 × 60 + 10 minutes is written as 25:10:00, not wrapped at 24 hours; one minute as
        // 00:01:00.
        usuaris::append(
            list, session("Ñu", "h", 25 * 60 * Minute + 10 * Minute, QDate(2026, 2, 14)), Regional::standard());
        // neverExpires() is written as 31/12/1899.
        usuaris::append(list, session("ana", "h2", Minute, datetime::neverExpires()), Regional::standard());
        QCOMPARE(list.toText(),
            QStringLiteral(
                "; kept\r\n[settings]\r\nold_1=old\r\nÑu_1=Ñu\r\nÑu_2=h\r\nÑu_3=25:10:00\r\nÑu_4=14/02/2026\r\n"
                "ana_1=ana\r\nana_2=h2\r\nana_3=00:01:00\r\nana_4=31/12/1899\r\n\r\n"));

        // One name, one entry: any of its keys in any case holds the name.
        QVERIFY(usuaris::nameTaken(list, "ñU"));
        // nameTaken compares whole names, so a group holding only a _3 key still counts, and "an"
        // does not match "ana".
        QVERIFY(usuaris::nameTaken(list, "ANA"));
        QVERIFY(usuaris::nameTaken(IniDocument::parse("[settings]\r\nbo_3=01:00:00\r\n"), "BO"));
        QVERIFY(!usuaris::nameTaken(list, "an"));
        // A name with = or brackets would break the key or section syntax of the list, so it
        // cannot be listed.
        QVERIFY(!usuaris::isListableName("a=b"));
        QVERIFY(!usuaris::isListableName("[x]"));

        // Found in any case under the name as written; an entry without its password opens for
        // no password, one whose time does not read has none.
        const auto found = usuaris::find(list, "ÑU", Regional::standard());
        QVERIFY(found);
        // The lookup ignores case but returns the name as stored, "Ñu".
        QCOMPARE(found->user, QStringLiteral("Ñu"));
        QCOMPARE(found->remainingMsecs, 25 * 60 * Minute + 10 * Minute);
        QCOMPARE(found->expiry, QDate(2026, 2, 14));
        const IniDocument broken = IniDocument::parse("[settings]\r\nx_1=x\r\nx_3=soon\r\nx_4=31/12/1899\r\n");
        const auto lost = usuaris::find(broken, "x", Regional::standard());
        QVERIFY(lost);
        // -1 marks a time that does not read; the missing _2 key leaves the password empty, and
        // none of the typed values below matches it.
        QCOMPARE(lost->remainingMsecs, -1);
        for (const QString &typed : {QString(), QStringLiteral(" "), QStringLiteral("\n")}) {
            QVERIFY(!sessions::passwordMatches(typed, lost->password));
        }
    }

    // A folder is one letter and only digits after blanks are trimmed, with the letter's case
    // kept. Any other input gives no folder, which the test turns into an empty string.
    void companyFolders_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("folder");
        QTest::newRow("letter and digits") << "B"
                                           << "12345678"
                                           << "/B12345678";
        QTest::newRow("blanks around") << " b "
                                       << " 1234 "
                                       << "/b1234";
        QTest::newRow("a dot") << "."
                               << "1234"
                               << "";
        QTest::newRow("a slash in the digits") << "B"
                                               << "12/../x"
                                               << "";
        QTest::newRow("two letters") << "BB"
                                     << "1234"
                                     << "";
        QTest::newRow("no digits") << "B"
                                   << ""
                                   << "";
        QTest::newRow("a letter among the digits") << "B"
                                                   << "12A4"
                                                   << "";
    }

    void companyFolders()
    {
        QFETCH(QString, letter);
        QFETCH(QString, digits);
        QFETCH(QString, folder);
        // value_or makes a rejected pair compare as "".
        QCOMPARE(FtpSessionStore::companyFolder(letter, digits).value_or(QString()), folder);
    }

    void saveFindAndClaim()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        FtpSessionStore store(m_engine, settings(server.server()));
        QVERIFY(store.open().ok());
        const QString hash = sessions::storedPassword(QStringLiteral("secret"));
        QVERIFY(store.save(session("ana", hash, 90 * Minute, QDate(2026, 2, 14)), {}).ok());
        // ANA collides with ana regardless of case, so the second save is refused with NameTaken.
        QCOMPARE(store.save(session("ANA", hash, Minute, QDate(2026, 2, 14)), {}).error, StoreError::NameTaken);
        // An older terminal's plain-text entry is read as well.
        QVERIFY(store.save(session("bob", "plain", Minute, datetime::neverExpires()), {}).ok());

        const QByteArray file = server.read("B1234/usuaris.ini");
        // 90 minutes is written as 01:30:00, and the password key holds the hash, never the word
        // itself.
        const QByteArray expected = "[settings]\r\nana_1=ana\r\nana_2=" + hash.toLatin1() +
            "\r\nana_3=01:30:00\r\nana_4=14/02/2026\r\nbob_1=bob\r\n";
        QVERIFY(file.startsWith(expected));
        QVERIFY(!file.contains("secret"));
        // Only usuaris.ini remains in the company folder: the save leaves no other file there.
        QCOMPARE(folderEntries(server.filePath("B1234")), QStringList{"usuaris.ini"});
        QFile local(m_local.filePath("usuaris.ini"));
        QVERIFY(local.open(QIODevice::ReadOnly));
        // The save also writes the list to the local copy, byte for byte as on the server, and
        // keeps it unreadable to group and others.
        QCOMPARE(local.readAll(), file);
        QCOMPARE(local.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        const auto found = store.find("Ana");
        QVERIFY(found && found.value().size() == 1);
        const SavedSession ana = found.value().first();
        QCOMPARE(ana.user, QStringLiteral("ana"));
        // The blanks around " secret " are ignored by the password check.
        QVERIFY(sessions::passwordMatches(QStringLiteral(" secret "), ana.password));
        // holds confirms that the entry on the server still matches the one just read.
        QVERIFY(store.holds(ana).value());
        const auto bob = store.find("BOB");
        QVERIFY(bob && sessions::passwordMatches("plain", bob.value().first().password));

        // A session edited since it was read is not taken; one taken is gone for everyone.
        QVERIFY(store.update("ana", 45 * Minute, QDate(2026, 3, 1)).ok());
        // The update changed ana after it was read, so the stale copy cannot be claimed.
        QCOMPARE(store.claim(ana, {}).error, StoreError::Gone);
        const SavedSession edited = store.find("ana").value().first();
        QCOMPARE(edited.remainingMsecs, 45 * Minute);
        QVERIFY(store.claim(edited, {}).ok());
        // A second claim of the same entry gets Gone; claimCommitted confirms the first one took
        // effect.
        QCOMPARE(store.claim(edited, {}).error, StoreError::Gone);
        QVERIFY(store.claimCommitted(edited, {}).value());
        QVERIFY(store.find("ana").value().isEmpty());
        // remove returns how many entries it deleted; afterwards only the section header is left.
        QCOMPARE(store.remove("bob").value(), 1);
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\n"));
    }

    void openTellsWhatIsMissing()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        QCOMPARE(
            FtpSessionStore(m_engine, settings(server.server(), "C", "99")).open().error, StoreError::FolderMissing);
        // "/" and ".." give no company folder, so open reports FolderMissing instead of reaching
        // any path.
        QCOMPARE(
            FtpSessionStore(m_engine, settings(server.server(), "/", "..")).open().error, StoreError::FolderMissing);
        const QString down = QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort());
        // Nothing listens on that port, which open reports as ServerNotAnswering.
        QCOMPARE(FtpSessionStore(m_engine, settings(down)).open().error, StoreError::ServerNotAnswering);
    }

    // A save the server breaks off keeps the customer's time and leaves the list as it was,
    // whether the list's download or the new list's upload breaks.
    void brokenTransfersChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("list");
        // Each entry is 54 bytes. With the 12-byte header, one entry is 66 bytes and passes the
        // 150-byte cut, while three entries make 174 and break the download.
        const auto entry = [](const QByteArray &user) -> QByteArray {
            return user + "_1=" + user + "\r\n" + user + "_2=p\r\n" + user + "_3=01:00:00\r\n" + user +
                "_4=31/12/1899\r\n";
        };
        // The list passes the cut, the list with a new entry does not; or the list does not either.
        QTest::newRow("upload cut") << QByteArray("[settings]\r\n" + entry("old"));
        QTest::newRow("download cut") << QByteArray("[settings]\r\n" + entry("old") + entry("ole") + entry("olf"));
    }

    void brokenTransfersChangeNothing()
    {
        QFETCH(QByteArray, list);
        PyFtpServer::Options options;
        // The server breaks off any transfer after 150 bytes.
        options.cutAfterBytes = 150;
        PyFtpServer server(options);
        QVERIFY(startServer(server));
        QVERIFY(server.write("B1234/usuaris.ini", list));
        FtpSessionStore store(m_engine, settings(server.server()));
        test::IniKiosk kiosk(m_local.filePath("infoTavolin.ini"));
        kiosk.setRemaining(30 * Minute);
        PendingSessionFile pending(m_local.filePath("pending.ini"));
        SavedSession saved = session("ana", sessions::storedPassword("pw"), 0, datetime::neverExpires());
        PendingSession record;
        record.ftp = true;
        StoreOutcome outcome;
        // saveClockTime takes the kiosk's time into the store and records a pending session; here
        // it must fail at one of the two transfers.
        QCOMPARE(sessiontransactions::saveClockTime(store, pending, kiosk, saved, record, &outcome),
            sessiontransactions::SaveResult::Failed);
        QCOMPARE(outcome.error, StoreError::Failed);
        // After the failure the kiosk keeps its 30 minutes and its clock keeps running. No pending
        // record is left, and the server folder holds only the untouched list.
        QCOMPARE(kiosk.remainingMsecs(), 30 * Minute);
        QVERIFY(kiosk.clockRunning());
        QVERIFY(!pending.read());
        QCOMPARE(server.read("B1234/usuaris.ini"), list);
        QCOMPARE(folderEntries(server.filePath("B1234")), QStringList{"usuaris.ini"});
    }

    // A server that stops answering costs nothing, and the same store works again once it is back.
    void aStalledServerCostsNothing()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        // A command the stalled server reads late may leave a lock without its owner: a short lease.
        FtpSessionStore::Settings s = settings(server.server());
        s.leaseSecs = 1;
        FtpSessionStore store(m_engine, s);
        QVERIFY(store.save(session("ana", "h", Minute, datetime::neverExpires()), {}).ok());
        const SavedSession ana = store.find("ana").value().first();
        // A paused server makes the claim fail; once resumed, the entry reads the same as before,
        // so the failed claim took nothing.
        QVERIFY(server.pause());
        QCOMPARE(store.claim(ana, {}).error, StoreError::Failed);
        QVERIFY(server.resume());
        QVERIFY(store.find("ana").value() == QList<SavedSession>{ana});
        QVERIFY(store.claim(ana, {}).ok());
        // This save must succeed after the stall, with no lock from the failed claim blocking it.
        QVERIFY(store.save(session("bob", "h", Minute, datetime::neverExpires()), {}).ok());
    }

    // Hand edits cannot overwrite what other terminals did meanwhile.
    void handEditPublishesOnlyOverItsOwnBase()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        FtpSessionStore store(m_engine, settings(server.server()));
        QCOMPARE(store.publishEdit().error, StoreError::Gone); // nothing fetched
        QVERIFY(store.save(session("ana", "h", Minute, datetime::neverExpires()), {}).ok());
        // fetchForEdit downloads the list into the local copy, and writeLocal then overwrites that
        // copy.
        QVERIFY(store.fetchForEdit().ok());
        const QByteArray edited = "[settings]\r\nana_1=ana\r\nana_2=h\r\nana_3=02:00:00\r\nana_4=31/12/1899\r\n";
        const auto writeLocal = [&](const QByteArray &bytes) {
            QFile file(m_local.filePath("usuaris.ini"));
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        QVERIFY(writeLocal(edited));
        // The server has not changed since the fetch, so the upload is accepted.
        QVERIFY(store.publishEdit().ok());
        QCOMPARE(server.read("B1234/usuaris.ini"), edited);

        // Another terminal saves between the download and the upload: refused, its save kept.
        QVERIFY(store.fetchForEdit().ok());
        // This store uses the same local copy path, and its save rewrites that file; that is why
        // the edit is written again before the upload.
        FtpSessionStore other(m_engine, settings(server.server()));
        QVERIFY(other.save(session("bob", "h", Minute, datetime::neverExpires()), {}).ok());
        const QByteArray withBob = server.read("B1234/usuaris.ini");
        QVERIFY(writeLocal(edited));
        // The list changed after the fetch, so the upload is refused and bob's entry stays.
        QCOMPARE(store.publishEdit().error, StoreError::Gone);
        QCOMPARE(server.read("B1234/usuaris.ini"), withBob);
    }

    void twoTerminalsSavingAtOnce()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        QProcess first;
        QProcess second;
        for (QProcess *p : {&first, &second}) {
            // Each helper's stderr goes straight to the test output, and stdout is kept for its
            // answer.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        first.start(mover(), {"save", server.server(), m_local.filePath("t1"), "alpha", "20"});
        second.start(mover(), {"save", server.server(), m_local.filePath("t2"), "beta", "20"});
        // Both helpers save at the same time; each must report all 20 of its saves.
        QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
        QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("saved 20"));
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("saved 20"));

        FtpSessionStore store(m_engine, settings(server.server()));
        const auto all = store.list();
        QVERIFY(all);
        // 40 entries means neither process's saves overwrote the other's.
        QCOMPARE(all.value().size(), 40);
        qint64 total = 0;
        for (const SavedSession &s : all.value()) {
            total += s.remainingMsecs;
        }
        QCOMPARE(total, 2 * 210 * Minute); // 1 + 2 + ... + 20 minutes each
    }

    void twoTerminalsRecoveringOneSession()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        FtpSessionStore store(m_engine, settings(server.server()));
        // Each round saves ana again, which works because the previous round removed her.
        for (int round = 0; round < 4; ++round) {
            QVERIFY(
                store.save(session("ana", sessions::storedPassword("pw"), 30 * Minute, datetime::neverExpires()), {})
                    .ok());
            // Both helpers start first; the go file, created once both are running, lets them race
            // for the same entry.
            const QString go = m_local.filePath(QStringLiteral("go%1").arg(round));
            QProcess first;
            QProcess second;
            first.start(mover(), {"recover", server.server(), m_local.filePath("r1"), "ana", "pw", go});
            // The second helper types ANA, so it still finds the entry if it looks before the
            // first one takes it.
            second.start(mover(), {"recover", server.server(), m_local.filePath("r2"), "ANA", "pw", go});
            QVERIFY(first.waitForStarted() && second.waitForStarted());
            QFile goFile(go);
            QVERIFY(goFile.open(QIODevice::WriteOnly));
            QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
            const QList<QByteArray> answers{
                first.readAllStandardOutput().trimmed(), second.readAllStandardOutput().trimmed()};
            QCOMPARE(answers.count("recovered"), 1);
            // The loser sees either a claim that is gone or a name no longer listed.
            QCOMPARE(answers.count("gone") + answers.count("unknown"), 1);
            // The r1 and r2 kiosk files are kept across rounds, so exactly 30 credited minutes are
            // added per round: round 0 gives 30 and round 3 gives 120.
            const qint64 credited = IniKiosk(m_local.filePath("r1/infoTavolin.ini")).remainingMsecs() +
                IniKiosk(m_local.filePath("r2/infoTavolin.ini")).remainingMsecs();
            QCOMPARE(credited, (round + 1) * 30 * Minute);
        }
    }

    void overFtps()
    {
        VsftpdServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(QDir(server.root()).mkpath("B1234"));
        QFile::setPermissions(server.root() + "/B1234", QFileDevice::Permissions(0x7777));
        // The engine is given the server's CA file for the FTPS connection.
        CurlFtpEngine engine(CurlFtpSettings{5, server.caFile(), {}});
        FtpSessionStore::Settings s = settings(server.server());
        // vsftpd is reached with the anonymous account instead of the rw account.
        s.account = {server.server(), QStringLiteral("anonymous"), QStringLiteral("kiosk@")};
        FtpSessionStore store(engine, s);
        QVERIFY(store.save(session("ana", "h", Minute, datetime::neverExpires()), {}).ok());
        const auto found = store.find("ANA");
        QVERIFY(found && found.value().size() == 1);
        QVERIFY(store.claim(found.value().first(), {}).ok());
        QVERIFY(store.find("ana").value().isEmpty());
    }
};

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFtpSessionStore)
#include "tst_ftpsessionstore.moc"
