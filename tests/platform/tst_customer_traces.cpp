// The browser's profile folders and the listed folders, on real files in a temporary tree.

#include "platform/CustomerTraces.h"
#include "support/Files.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <sys/stat.h>

using namespace tavolin;
using tavolin::test::writeFileMakingFolders;

namespace {

// Returns the permission bits of the path itself, not of a link's target, since it uses lstat; it
// returns -1 when the path cannot be read. For example, a folder made with 0700 gives 0700.
int mode(const QString &path)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Lists every name in the folder, including hidden ones, sorted by name; a missing folder gives an
// empty list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class CustomerTracesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void profilesLiveForOneSession();
    void aRestartFindsTheRecordedProfileOnly();
    void listedPathsAreWipedByTheFolderRules();
};

void CustomerTracesTest::profilesLiveForOneSession()
{
    QTemporaryDir tree;
    // The root does not exist yet; current() creates it with owner-only mode, as checked below.
    const QString root = tree.filePath(QStringLiteral("var/profiles"));
    BrowserProfiles profiles(root);

    const QString first = profiles.current();
    QVERIFY(!first.isEmpty());
    QCOMPARE(QFileInfo(first).path(), root);
    QVERIFY(QFileInfo(first).fileName().startsWith(QLatin1String(BrowserProfiles::NamePrefix)));
    QCOMPARE(mode(first), 0700);
    QCOMPARE(mode(root), 0700);
    // Repeated calls give the same folder until beginSession is called.
    QCOMPARE(profiles.current(), first);
    QVERIFY(writeFileMakingFolders(first + QStringLiteral("/Default/Cookies")));

    // A new customer while the last one's browser may still run: a new folder, the old one stays.
    profiles.beginSession();
    const QString second = profiles.current();
    QVERIFY(second != first);
    QVERIFY(entries(second).isEmpty());
    QVERIFY(QFileInfo::exists(first));

    // The session end takes every profile, and only profiles.
    QVERIFY(writeFileMakingFolders(root + QStringLiteral("/README"), "operator's"));
    QVERIFY(writeFileMakingFolders(tree.filePath(QStringLiteral("elsewhere/file"))));
    QVERIFY(QFile::link(tree.filePath(QStringLiteral("elsewhere")), root + QStringLiteral("/session-link")));
    std::atomic<int> deleted = -1;
    // Called from the background removal, so it writes an atomic; -2 marks any failure.
    profiles.setRemovalReport([&](const FolderWipeCounts &counts) {
        deleted = counts.failed == 0 ? counts.removed : -2;
    });
    const WipeTally tally = profiles.removeAll();
    // The names are free when it returns; the folders are deleted in the background.
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(second));
    // The two profile folders are counted as folders, and the link as one removed entry.
    QCOMPARE(tally.folders, 2);
    QCOMPARE(tally.removed, 1); // the link
    QCOMPARE(tally.failed, 0);
    QVERIFY(profiles.removals().waitUntilDone(test::ProcessWaitMsecs));
    // Both profile folders are deleted, and the first one also held Default and Cookies; the
    // second was empty.
    QCOMPARE(deleted.load(), 2 + 2); // two profile folders, Default and Cookies
    QCOMPARE(entries(root), QStringList{QStringLiteral("README")});
    QVERIFY(QFile::exists(tree.filePath(QStringLiteral("elsewhere/file"))));
    QVERIFY(profiles.recorded().isEmpty());
}

void CustomerTracesTest::aRestartFindsTheRecordedProfileOnly()
{
    QTemporaryDir tree;
    const QString root = tree.filePath(QStringLiteral("profiles"));
    QString kept;
    {
        BrowserProfiles before(root);
        kept = before.current();
        QVERIFY(writeFileMakingFolders(kept + QStringLiteral("/History")));
    }
    // A folder no record names; removeOrphans must remove it and keep the recorded profile.
    QVERIFY(QDir(root).mkdir(QStringLiteral("session-orphan")));

    BrowserProfiles after(root);
    // Read from the record the first instance left, so the same profile is used again after a
    // restart.
    QCOMPARE(after.recorded(), kept);
    const WipeTally tally = after.removeOrphans();
    QCOMPARE(tally.folders, 1);
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/session-orphan")));
    QVERIFY(QFile::exists(kept + QStringLiteral("/History")));
    QCOMPARE(after.current(), kept);

    // A record that names something else than a profile folder of the root is ignored.
    for (const QByteArray &record : {QByteArray("../victim"), QByteArray("session-x/../../victim"), QByteArray("")}) {
        QVERIFY(writeFileMakingFolders(tree.filePath(QStringLiteral("victim/file"))));
        QVERIFY(writeFileMakingFolders(root + QStringLiteral("/current"), record));
        BrowserProfiles edited(root);
        QVERIFY2(edited.recorded().isEmpty(), record.constData());
        edited.removeOrphans();
        QVERIFY(QFile::exists(tree.filePath(QStringLiteral("victim/file"))));
    }
    // Waits for the background removals started above before the temporary tree is deleted.
    QVERIFY(after.removals().waitUntilDone(test::ProcessWaitMsecs));
}

void CustomerTracesTest::listedPathsAreWipedByTheFolderRules()
{
    QTemporaryDir tree;
    auto at = [&](const char *relative) {
        return tree.filePath(QLatin1String(relative));
    };
    QVERIFY(writeFileMakingFolders(at("outside/keep")));
    QVERIFY(writeFileMakingFolders(at("outside-file")));
    QVERIFY(writeFileMakingFolders(at("Downloads/a.pdf")));
    QVERIFY(writeFileMakingFolders(at("Downloads/.hidden/b")));
    QVERIFY(writeFileMakingFolders(at("Downloads/read-only")));
    // A read-only file still has to go.
    QFile::setPermissions(at("Downloads/read-only"), QFile::ReadOwner);
    QVERIFY(QFile::link(at("outside"), at("Downloads/link")));
    QVERIFY(writeFileMakingFolders(at("recent.xbel")));
    QVERIFY(QFile::link(at("outside-file"), at("recent-link.xbel")));
    QVERIFY(QFile::link(at("outside"), at("Linked")));

    // missing does not exist, while Linked, the root and the relative path are refused; only
    // Downloads is emptied as a folder.
    const WipeTally tally = wipeListed({at("Downloads"), at("recent.xbel"), at("recent-link.xbel"), at("missing"),
        at("Linked"), QStringLiteral("/"), QStringLiteral("relative/path")});

    QVERIFY(QFileInfo(at("Downloads")).isDir());
    QVERIFY(entries(at("Downloads")).isEmpty());
    QVERIFY(!QFileInfo::exists(at("recent.xbel")));
    // The link itself is removed while its target file is kept.
    QVERIFY(!QFileInfo(at("recent-link.xbel")).isSymLink());
    QVERIFY(QFile::exists(at("outside/keep")));
    QVERIFY(QFile::exists(at("outside-file")));
    QVERIFY(QFileInfo(at("Linked")).isSymLink());
    QCOMPARE(tally.folders, 1);
    QCOMPARE(tally.removed, 5 + 2); // a.pdf, .hidden/b, .hidden, read-only, link; the two files
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.refused, 3); // the linked folder, the root and the relative path
}

QTEST_MAIN(CustomerTracesTest)
#include "tst_customer_traces.moc"
