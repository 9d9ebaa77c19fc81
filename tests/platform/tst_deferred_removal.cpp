// Trees set aside at once and deleted by a worker thread, on real files in a temporary tree.

#include "platform/DeferredRemoval.h"
#include "support/Files.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tavolin;
using tavolin::test::writeFileMakingFolders;

namespace {

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

class DeferredRemovalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theNameIsFreeAtOnceAndTheTreeGoesAfter();
    void linksAndWhatLiesOutsideAreNeverTouched();
    void leftoversOfAnInterruptedRemovalGoNextTime();
    void anEntryAnotherProcessDeletesIsLeftToIt();
};

void DeferredRemovalTest::theNameIsFreeAtOnceAndTheTreeGoesAfter()
{
    QTemporaryDir tree;
    const QString profile = tree.filePath(QStringLiteral("profiles/session-a"));
    for (int i = 0; i < 50; ++i) {
        QVERIFY(writeFileMakingFolders(profile + QStringLiteral("/Default/Cache/%1").arg(i)));
    }
    QVERIFY(writeFileMakingFolders(profile + QStringLiteral("/locked/inner/file")));
    QFile::setPermissions(profile + QStringLiteral("/locked"), QFile::ReadOwner);
    const RemovalBin bin(tree.filePath(QStringLiteral("profiles/.removal")));

    const QString aside = bin.setAside(profile);
    QVERIFY(!aside.isEmpty());
    QVERIFY(!present(profile));
    QCOMPARE(QFileInfo(aside).path(), bin.folder());
    // The name can be taken again before the removal has even started.
    QVERIFY(QDir().mkdir(profile));

    std::atomic<int> removed = -1;
    std::atomic<int> failed = -1;
    bin.removeInBackground({aside}, [&](const FolderWipeCounts &counts) {
        removed = counts.removed;
        failed = counts.failed;
    });
    QVERIFY(bin.waitUntilDone(test::ProcessWaitMsecs));
    QVERIFY(!present(aside));
    QCOMPARE(removed.load(), 50 + 2 + 3 + 1); // files; Default, Cache; locked, inner, file; the top
    QCOMPARE(failed.load(), 0);
    // The emptied removal folder goes too, and comes back when needed.
    QVERIFY(!present(bin.folder()));
    QVERIFY(QFileInfo(profile).isDir());
    const QString again = bin.setAside(profile);
    QVERIFY(!again.isEmpty());
    QVERIFY(again != aside);
    bin.removeInBackground({again});
    QVERIFY(bin.waitUntilDone(test::ProcessWaitMsecs));
    QVERIFY(!present(again));

    // Undone before it was handed over: it goes back, never over a new holder of the name.
    QVERIFY(writeFileMakingFolders(profile + QStringLiteral("/Cookies")));
    const QString undone = bin.setAside(profile);
    QVERIFY(bin.putBack(undone, profile));
    QVERIFY(QFile::exists(profile + QStringLiteral("/Cookies")));
    const QString taken = bin.setAside(profile);
    QVERIFY(QDir().mkdir(profile));
    QVERIFY(!bin.putBack(taken, profile));
    QVERIFY(present(taken));
    bin.removeInBackground(bin.leftovers());
    QVERIFY(bin.waitUntilDone(test::ProcessWaitMsecs));

    // Nothing there to set aside.
    QVERIFY(bin.setAside(tree.filePath(QStringLiteral("missing"))).isEmpty());
}

void DeferredRemovalTest::linksAndWhatLiesOutsideAreNeverTouched()
{
    QTemporaryDir tree;
    const QString outside = tree.filePath(QStringLiteral("outside"));
    QVERIFY(writeFileMakingFolders(outside + QStringLiteral("/keep/file")));
    QVERIFY(writeFileMakingFolders(tree.filePath(QStringLiteral("outside-file"))));
    const QString profile = tree.filePath(QStringLiteral("root/session-b"));
    QVERIFY(writeFileMakingFolders(profile + QStringLiteral("/Default/History")));
    QVERIFY(QFile::link(outside, profile + QStringLiteral("/Default/to-folder")));
    QVERIFY(QFile::link(tree.filePath(QStringLiteral("outside-file")), profile + QStringLiteral("/to-file")));
    // A link set aside as an entry of its own goes as a link.
    const QString link = tree.filePath(QStringLiteral("root/session-link"));
    QVERIFY(QFile::link(outside, link));
    const RemovalBin bin(tree.filePath(QStringLiteral("root/.removal")));

    const QStringList entries{bin.setAside(profile), bin.setAside(link)};
    QVERIFY(!entries.contains(QString()));
    // Only entries of the removal folder itself are ever deleted.
    bin.removeInBackground({bin.folder() + QStringLiteral("/../../outside")});
    bin.removeInBackground({outside});
    bin.removeInBackground(entries);
    QVERIFY(bin.waitUntilDone(test::ProcessWaitMsecs));

    for (const QString &entry : entries) {
        QVERIFY2(!present(entry), qPrintable(entry));
    }
    QVERIFY(QFile::exists(outside + QStringLiteral("/keep/file")));
    QVERIFY(QFile::exists(tree.filePath(QStringLiteral("outside-file"))));
}

void DeferredRemovalTest::leftoversOfAnInterruptedRemovalGoNextTime()
{
    QTemporaryDir tree;
    const QString folder = tree.filePath(QStringLiteral("sessions/.removal"));
    // What a process that ended halfway left: a half-emptied tree and a file.
    QVERIFY(writeFileMakingFolders(folder + QStringLiteral("/0123abcd/Carpeta/notes.txt")));
    QVERIFY(writeFileMakingFolders(folder + QStringLiteral("/4567ef01")));
    QVERIFY(writeFileMakingFolders(tree.filePath(QStringLiteral("sessions/Carpeta de trabajoana/keep.txt"))));

    const RemovalBin next(folder);
    const QStringList leftovers = next.leftovers();
    QCOMPARE(leftovers.size(), 2);
    next.removeInBackground(leftovers);
    QVERIFY(next.waitUntilDone(test::ProcessWaitMsecs));
    QVERIFY(!present(folder));
    QVERIFY(QFile::exists(tree.filePath(QStringLiteral("sessions/Carpeta de trabajoana/keep.txt"))));
    QVERIFY(RemovalBin(tree.filePath(QStringLiteral("missing/.removal"))).leftovers().isEmpty());
}

void DeferredRemovalTest::anEntryAnotherProcessDeletesIsLeftToIt()
{
    QTemporaryDir tree;
    const RemovalBin bin(tree.filePath(QStringLiteral(".removal")));
    QVERIFY(writeFileMakingFolders(tree.filePath(QStringLiteral("busy/file"))));
    QVERIFY(writeFileMakingFolders(tree.filePath(QStringLiteral("free/file"))));
    const QString busy = bin.setAside(tree.filePath(QStringLiteral("busy")));
    const QString free = bin.setAside(tree.filePath(QStringLiteral("free")));

    // The lock a deleting process holds (an open file description of its own, as another
    // process has).
    const int held = ::open(QFile::encodeName(busy).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    bin.removeInBackground({busy, free});
    QVERIFY(bin.waitUntilDone(test::ProcessWaitMsecs));
    QVERIFY(QFile::exists(busy + QStringLiteral("/file")));
    QVERIFY(!present(free));

    ::close(held);
    bin.removeInBackground(bin.leftovers());
    QVERIFY(bin.waitUntilDone(test::ProcessWaitMsecs));
    QVERIFY(!present(busy));
}

QTEST_GUILESS_MAIN(DeferredRemovalTest)
#include "tst_deferred_removal.moc"
