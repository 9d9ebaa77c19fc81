#include "common/funcions.h"
#include "platform/FileCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavolin;
using namespace Qt::StringLiterals;

namespace {

constexpr uid_t Nobody = 65534;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t modeOf(const QString &path)
{
    struct stat st
    { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// An empty file whose name is given as bytes.
bool createFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// A chain of `depth` folders named `name` below `top`, with a file at the
// bottom. Made by descriptors, since the whole path may be longer than any path
// the system takes.
bool makeDeepChain(const QString &top, int depth, const QByteArray &name)
{
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        const int next = ::mkdirat(fd, name.constData(), 0700) == 0
            ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0) {
        return false;
    }
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(fd);
    return file >= 0 && ::close(file) == 0;
}

// Everything below `folder`, hidden items and links included, as relative
// paths.
QStringList listTree(const QString &folder)
{
    QStringList items;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        items.append(QDir(folder).relativeFilePath(it.next()));
    }
    items.sort();
    return items;
}

// Hands a tree to the unprivileged user the helper runs as (only needed when
// the test is root).
void giveToChild(const QString &path)
{
    if (::geteuid() != 0) {
        return;
    }
    if (::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) != 0) {
        qWarning() << "cannot hand" << path << "to the helper's user";
    }
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            giveToChild(path + u'/' + entry);
        }
    }
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QChar>)

class TestFuncions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString path(const QString &relative) const { return m_root->filePath(relative); }

    // Files outside the folder being emptied that links inside it point at.
    void makeOutside()
    {
        QVERIFY(writeFile(path(u"outside/target/keep.txt"_s), "keep"));
        QVERIFY(writeFile(path(u"outside/target/sub/keep2.txt"_s), "keep2"));
        QVERIFY(writeFile(path(u"outside/single.txt"_s), "single"));
    }
    void verifyOutsideIntact()
    {
        QCOMPARE(listTree(path(u"outside"_s)),
            QStringList(
                {u"single.txt"_s, u"target"_s, u"target/keep.txt"_s, u"target/sub"_s, u"target/sub/keep2.txt"_s}));
        QCOMPARE(fileBytes(path(u"outside/target/keep.txt"_s)), QByteArray("keep"));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void cleanup()
    {
        // Read-only leftovers of a failed test must not keep the temporary tree
        // alive.
        if (m_root) {
            QDirIterator it(
                m_root->path(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString dir = it.next();
                if (!QFileInfo(dir).isSymLink()) {
                    setMode(dir, 0700);
                }
            }
        }
        m_root.reset();
    }

    // Hidden and nested items go; links go as links, and what they point at
    // stays.
    void emptiesEverythingInside()
    {
        makeOutside();
        const QString docs = path(u"docs"_s);
        QVERIFY(writeFile(docs + u"/carta.doc"_s, "x"));
        QVERIFY(writeFile(docs + u"/.hidden"_s, "x"));
        QVERIFY(writeFile(docs + u"/.hiddendir/h.txt"_s, "x"));
        QVERIFY(writeFile(docs + u"/nested/deeper/deepest/d.txt"_s, "x"));
        QVERIFY(QDir().mkpath(docs + u"/empty"_s));
        QVERIFY(QFile::link(path(u"outside/target"_s), docs + u"/folder-link"_s));
        QVERIFY(QFile::link(path(u"outside/single.txt"_s), docs + u"/nested/file-link"_s));
        QVERIFY(QFile::link(path(u"outside/nothing-here"_s), docs + u"/dangling-link"_s));

        const FolderCleanReport report = BuidaCarpeta(docs);
        QVERIFY(!report.refused);
        QCOMPARE(report.failed, 0);
        QCOMPARE(report.removed, 12);
        QVERIFY(QFileInfo(docs).isDir());
        QCOMPARE(listTree(docs), QStringList());
        verifyOutsideIntact();
    }

    // Read-only files and folders, and folders nobody may enter, are emptied too.
    // The work runs in a child without root's privileges, since root ignores file
    // modes.
    void readOnlyItemsAreDeleted_data()
    {
        QTest::addColumn<bool>("removeFolder");
        QTest::newRow("BuidaCarpeta") << false;
        QTest::newRow("EsborraCarpeta") << true;
    }

    void readOnlyItemsAreDeleted()
    {
        QFETCH(bool, removeFolder);

        QVERIFY(setMode(m_root->path(), 0755));
        const QString area = path(u"area"_s);
        const QString docs = area + u"/docs"_s;
        QVERIFY(writeFile(docs + u"/readonly.txt"_s, "x"));
        QVERIFY(writeFile(docs + u"/locked/inner.txt"_s, "x"));
        QVERIFY(writeFile(docs + u"/locked/sub/deep.txt"_s, "x"));
        QVERIFY(writeFile(docs + u"/closed/secret.txt"_s, "x"));
        QVERIFY(writeFile(docs + u"/.hidden-locked/h.txt"_s, "x"));
        giveToChild(area);
        QVERIFY(setMode(docs + u"/readonly.txt"_s, 0444));
        QVERIFY(setMode(docs + u"/locked/inner.txt"_s, 0444));
        QVERIFY(setMode(docs + u"/locked/sub"_s, 0555));
        QVERIFY(setMode(docs + u"/locked"_s, 0555));
        QVERIFY(setMode(docs + u"/closed"_s, 0));
        QVERIFY(setMode(docs + u"/.hidden-locked"_s, 0500));
        QVERIFY(setMode(docs, 0555));

        QProcess child;
        child.start(QStringLiteral(COMMON_HELPER), {removeFolder ? u"remove"_s : u"empty"_s, docs});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(out.contains("failed=0 refused=0"), out.constData());

        if (removeFolder) {
            QVERIFY(!QFileInfo::exists(docs));
        } else {
            QVERIFY(QFileInfo(docs).isDir());
            QCOMPARE(listTree(docs), QStringList());
        }
    }

    // A chain of folders whose full path is longer than the path limit is emptied
    // to the bottom.
    void emptiesBeyondThePathLimit()
    {
        const QString docs = path(u"docs"_s);
        QVERIFY(QDir().mkpath(docs));
        // Left to rm, which walks by descriptors too, should the wipe leave
        // anything.
        auto removeLeftovers = qScopeGuard([&] {
            QProcess::execute(u"rm"_s, {u"-rf"_s, u"--"_s, docs});
        });
        constexpr int Depth = 25;
        QVERIFY(makeDeepChain(docs, Depth, QByteArray(200, 'd')));

        const FolderCleanReport report = BuidaCarpeta(docs);
        QCOMPARE(report.failed, 0);
        QCOMPARE(report.removed, Depth + 1);
        QCOMPARE(listTree(docs), QStringList());
    }

    // Names are bytes: names that are not UTF-8 go like any other, and one that
    // cannot go is logged with its odd bytes spelt out. The child runs as nobody
    // in a folder it may empty, but for a subfolder that root keeps.
    void namesThatAreNotText()
    {
        QVERIFY(setMode(m_root->path(), 0755));
        const QString area = path(u"area"_s);
        const QString docs = area + u"/docs"_s;
        const QByteArray bytes = QFile::encodeName(docs);
        const auto item = [&](const char *name) -> QByteArray {
            return bytes + '/' + name;
        };
        QVERIFY(QDir().mkpath(docs + u"/kept"_s));
        QVERIFY(createFile(item("caf\xe9.txt")));
        QVERIFY(::mkdir(item("\xff\xfe").constData(), 0700) == 0);
        QVERIFY(createFile(item("\xff\xfe/inner")));
        QVERIFY(createFile(item("kept/caf\xe9.txt")));
        giveToChild(area);
        const bool asRoot = ::geteuid() == 0;
        if (asRoot) {
            // Names that are not text are handed over by their bytes.
            for (const char *name : {"caf\xe9.txt", "\xff\xfe", "\xff\xfe/inner"}) {
                QVERIFY(::chown(item(name).constData(), Nobody, Nobody) == 0);
            }
            QVERIFY(::chown(item("kept").constData(), 0, 0) == 0);
            QVERIFY(::chown(item("kept/caf\xe9.txt").constData(), 0, 0) == 0);
        }
        QVERIFY(setMode(docs + u"/kept"_s, 0755));

        QProcess child;
        child.start(QStringLiteral(COMMON_HELPER), {u"empty"_s, docs});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray log = child.readAllStandardError();
        const QStringList left =
            QDir(docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (asRoot) {
            // What root keeps stays, and each item is said.
            QVERIFY2(out.contains("removed=3 failed=2 refused=0"), out.constData());
            QVERIFY2(log.contains("kept/caf\\xe9.txt"), log.constData());
            QCOMPARE(left, QStringList({u"kept"_s}));
            QCOMPARE(::access(item("kept/caf\xe9.txt").constData(), F_OK), 0);
        } else {
            QVERIFY2(out.contains("removed=5 failed=0 refused=0"), out.constData());
            QCOMPARE(left, QStringList());
        }
    }

    // Deleting a file needs write access to its folder, never to the file: a hard
    // link to a read-only file elsewhere goes, and that file keeps its mode.
    // Replacing it by a copy too.
    void hardLinkToReadOnlyFileKeepsItsMode()
    {
        const QString outside = path(u"outside/readonly.txt"_s);
        QVERIFY(writeFile(outside, "keep"));
        QVERIFY(setMode(outside, 0444));
        const QString docs = path(u"docs"_s);
        QVERIFY(QDir().mkpath(docs + u"/sub"_s));
        const QByteArray from = QFile::encodeName(outside);
        QVERIFY(::link(from.constData(), QFile::encodeName(docs + u"/sub/copied.txt"_s).constData()) == 0);
        QVERIFY(::link(from.constData(), QFile::encodeName(docs + u"/sub/linked.txt"_s).constData()) == 0);

        QVERIFY(writeFile(path(u"src/copied.txt"_s), "new"));
        QVERIFY(CopiaElement(path(u"src/copied.txt"_s), docs + u"/sub"_s));
        QCOMPARE(fileBytes(docs + u"/sub/copied.txt"_s), QByteArray("new"));
        QCOMPARE(modeOf(outside), mode_t(0444));

        const FolderCleanReport report = BuidaCarpeta(docs);
        QCOMPARE(report.failed, 0);
        QCOMPARE(listTree(docs), QStringList());
        QCOMPARE(modeOf(outside), mode_t(0444));
        QCOMPARE(fileBytes(outside), QByteArray("keep"));
    }

    // Paths that must never be emptied. Only the guard is asked here: none of
    // these is ever handed to the deleting functions.
    void protectedFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("isProtected");

        QTest::newRow("root") << u"/"_s << true;
        QTest::newRow("root twice") << u"//"_s << true;
        QTest::newRow("root with dot") << u"/."_s << true;
        QTest::newRow("back up to root") << u"/tmp/x/../.."_s << true;
        QTest::newRow("home of the user") << QDir::homePath() << true;
        QTest::newRow("home with trailing slash") << QDir::homePath() + u'/' << true;
        QTest::newRow("a folder in /home") << u"/home/someone"_s << true;
        QTest::newRow("the folder of all homes") << u"/home"_s << true;
        QTest::newRow("root's home") << u"/root"_s << true;
        QTest::newRow("top-level system folder") << u"/usr"_s << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blank") << u"  "_s << true;
        QTest::newRow("relative") << u"docs"_s << true;
        QTest::newRow("dot") << u"."_s << true;
    }

    void protectedFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, isProtected);
        QCOMPARE(isProtectedFolder(folder), isProtected);
    }

    // A link to "/" (or to a home) is refused however the path is spelt; the
    // folder is not even read. The link points at the real root, so only the
    // guard is asked.
    void linkToRootIsProtected_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("link") << QString();
        QTest::newRow("trailing slash") << u"/"_s;
        QTest::newRow("trailing dot") << u"/."_s;
    }

    void linkToRootIsProtected()
    {
        QFETCH(QString, suffix);
        QVERIFY(QFile::link(u"/"_s, path(u"to-root"_s)));
        QVERIFY(isProtectedFolder(path(u"to-root"_s) + suffix));
        QVERIFY(!isProtectedFolder(m_root->path()));
    }

    // Refusals tried for real, with paths that would only reach the test's own
    // files if the guard failed: the scratch folder, the working folder and the
    // home folder all lie in the test tree.
    void refusedFoldersStayIntact_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("keptFile");

        QTest::newRow("empty path") << QString() << u"cwd/cwd-file"_s;
        QTest::newRow("relative path") << u"scratch"_s << u"cwd/scratch/file"_s;
        QTest::newRow("dot") << u"."_s << u"cwd/cwd-file"_s;
        QTest::newRow("home folder") << u"<home>"_s << u"home/home-file"_s;
        QTest::newRow("folder that is a link") << u"<link>"_s << u"cwd/scratch/file"_s;
        QTest::newRow("link with trailing slash") << u"<link>/"_s << u"cwd/scratch/file"_s;
    }

    void refusedFoldersStayIntact()
    {
        QFETCH(QString, folder);
        QFETCH(QString, keptFile);

        QVERIFY(writeFile(path(u"cwd/cwd-file"_s), "x"));
        QVERIFY(writeFile(path(u"cwd/scratch/file"_s), "x"));
        QVERIFY(writeFile(path(u"home/home-file"_s), "x"));
        QVERIFY(QFile::link(path(u"cwd/scratch"_s), path(u"link"_s)));
        const QString oldCwd = QDir::currentPath();
        const QByteArray oldHome = qgetenv("HOME");
        QVERIFY(QDir::setCurrent(path(u"cwd"_s)));
        qputenv("HOME", QFile::encodeName(path(u"home"_s)));
        auto restore = qScopeGuard([&] {
            QDir::setCurrent(oldCwd);
            qputenv("HOME", oldHome);
        });

        folder.replace(u"<link>"_s, path(u"link"_s));
        folder.replace(u"<home>"_s, QDir::homePath());
        // Belt and braces: never hand anything to the deleting functions that the
        // guard lets pass.
        QVERIFY(folder.isEmpty() || QDir::isRelativePath(folder) || folder.startsWith(m_root->path()));
        QVERIFY(isProtectedFolder(folder));

        QVERIFY(BuidaCarpeta(folder).refused);
        QVERIFY(EsborraCarpeta(folder).refused);
        QVERIFY(QFileInfo::exists(path(keptFile)));
        QCOMPARE(fileBytes(path(u"cwd/scratch/file"_s)), QByteArray("x"));
    }

    void removesTheFolder()
    {
        makeOutside();
        const QString saved = path(u"sessions/ana"_s);
        QVERIFY(writeFile(saved + u"/docs/carta.doc"_s, "x"));
        QVERIFY(writeFile(saved + u"/.hidden"_s, "x"));
        QVERIFY(QFile::link(path(u"outside/target"_s), saved + u"/link"_s));

        const FolderCleanReport report = EsborraCarpeta(saved);
        QCOMPARE(report.failed, 0);
        QVERIFY(!QFileInfo::exists(saved));
        QVERIFY(QFileInfo(path(u"sessions"_s)).isDir());
        verifyOutsideIntact();

        // A folder that is not there is no failure.
        QCOMPARE(EsborraCarpeta(saved).failed, 0);
    }

    void copiesFilesAndFolders()
    {
        QVERIFY(writeFile(path(u"src/carta.doc"_s), "carta"));
        QVERIFY(writeFile(path(u"src/docs/sub/deep.txt"_s), "deep"));
        QVERIFY(writeFile(path(u"src/docs/.hidden"_s), "hidden"));
        QVERIFY(QDir().mkpath(path(u"src/docs/empty"_s)));
        const QString target = path(u"dest/not/yet/there"_s);

        QVERIFY(CopiaElement(path(u"src/carta.doc"_s), target));
        QCOMPARE(fileBytes(target + u"/carta.doc"_s), QByteArray("carta"));

        QVERIFY(CopiaElement(path(u"src/docs"_s), target));
        QCOMPARE(listTree(target),
            QStringList({u"carta.doc"_s, u"docs"_s, u"docs/.hidden"_s, u"docs/empty"_s, u"docs/sub"_s,
                u"docs/sub/deep.txt"_s}));
        QCOMPARE(fileBytes(target + u"/docs/sub/deep.txt"_s), QByteArray("deep"));
        QCOMPARE(fileBytes(target + u"/docs/.hidden"_s), QByteArray("hidden"));

        // A second copy replaces what the first left, read-only or not.
        QVERIFY(writeFile(path(u"src/carta.doc"_s), "carta 2"));
        QVERIFY(setMode(target + u"/carta.doc"_s, 0444));
        QVERIFY(CopiaElement(path(u"src/carta.doc"_s), target));
        QCOMPARE(fileBytes(target + u"/carta.doc"_s), QByteArray("carta 2"));

        QVERIFY(!CopiaElement(path(u"src/missing"_s), target));
    }

    // Copying a folder into itself would never end; it is refused before anything
    // is created. A file copied into its own folder is already there and must not
    // be lost.
    void copyOntoItself()
    {
        QVERIFY(writeFile(path(u"docs/carta.doc"_s), "x"));
        QVERIFY(!CopiaElement(path(u"docs"_s), path(u"docs/inner"_s)));
        QVERIFY(!CopiaElement(path(u"docs"_s), path(u"docs"_s)));
        QVERIFY(!CopiaElement(path(u"docs/"_s), path(u"docs/./inner/"_s)));
        QVERIFY(CopiaElement(path(u"docs/carta.doc"_s), path(u"docs"_s)));
        QVERIFY(CopiaElement(path(u"docs"_s), m_root->path()));
        QCOMPARE(listTree(path(u"docs"_s)), QStringList({u"carta.doc"_s}));
        QCOMPARE(fileBytes(path(u"docs/carta.doc"_s)), QByteArray("x"));
    }

    // Longer than one pass of the kernel copy, with an odd length; the copy keeps the mode and
    // the times. From another file system the data is read and written instead.
    void copiesLargeFilesWithModeAndTimes_data()
    {
        QTest::addColumn<QString>("sourceFolder");
        QTest::newRow("same file system") << QString();
        QTest::newRow("from another file system") << u"/dev/shm"_s;
    }

    void copiesLargeFilesWithModeAndTimes()
    {
        QFETCH(QString, sourceFolder);
        std::unique_ptr<QTemporaryDir> elsewhere;
        if (!sourceFolder.isEmpty()) {
            if (!QFileInfo(sourceFolder).isDir()) {
                QSKIP("no second file system here");
            }
            elsewhere = std::make_unique<QTemporaryDir>(sourceFolder + u"/tst_funcions-XXXXXX"_s);
            QVERIFY(elsewhere->isValid());
        }
        const QString source = elsewhere ? elsewhere->filePath(u"big.bin"_s) : path(u"src/big.bin"_s);
        QByteArray bytes((17 << 20) + 13, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            bytes[i] = char((i * 7919) >> 3);
        }
        QVERIFY(writeFile(source, bytes));
        QVERIFY(setMode(source, 0640));
        const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);

        const QString target = path(u"dest"_s);
        QVERIFY(CopiaElement(source, target));
        QCOMPARE(fileBytes(target + u"/big.bin"_s), bytes);
        QCOMPARE(modeOf(target + u"/big.bin"_s), mode_t(0640));
        struct stat st
        { };
        QCOMPARE(::stat(QFile::encodeName(target + u"/big.bin"_s).constData(), &st), 0);
        QCOMPARE(st.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(st.st_mtim.tv_nsec, times[1].tv_nsec);
    }

    // The copy never writes through a link at the destination: copyFile refuses any name that is
    // there, and CopiaElement replaces a link by the file, leaving what it pointed at alone.
    void linksAtTheDestinationAreNeverFollowed()
    {
        QVERIFY(writeFile(path(u"src/carta.doc"_s), "carta"));
        QVERIFY(writeFile(path(u"outside/kept.txt"_s), "kept"));
        QVERIFY(QDir().mkpath(path(u"dest"_s)));
        const QString toFile = path(u"dest/to-file"_s);
        const QString dangling = path(u"dest/carta.doc"_s);
        QVERIFY(QFile::link(path(u"outside/kept.txt"_s), toFile));
        QVERIFY(QFile::link(path(u"outside/made.txt"_s), dangling));

        QVERIFY(!copyFile(path(u"src/carta.doc"_s), toFile).ok());
        QVERIFY(!copyFile(path(u"src/carta.doc"_s), dangling).ok());
        QVERIFY(!copyFile(path(u"src/carta.doc"_s), path(u"outside/kept.txt"_s)).ok());
        QCOMPARE(fileBytes(path(u"outside/kept.txt"_s)), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(path(u"outside/made.txt"_s)));

        QVERIFY(CopiaElement(path(u"src/carta.doc"_s), path(u"dest"_s)));
        QVERIFY(!QFileInfo(dangling).isSymLink());
        QCOMPARE(fileBytes(dangling), QByteArray("carta"));
        QVERIFY(!QFileInfo::exists(path(u"outside/made.txt"_s)));
    }

    void midaFitxer_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint64>("size");

        QTest::newRow("file") << u"five.txt"_s << qint64(5);
        QTest::newRow("empty file") << u"empty.txt"_s << qint64(0);
        QTest::newRow("missing") << u"missing.txt"_s << qint64(-1);
        QTest::newRow("folder") << u"folder"_s << qint64(-1);
    }

    void midaFitxer()
    {
        QFETCH(QString, item);
        QFETCH(qint64, size);

        QVERIFY(writeFile(path(u"five.txt"_s), "12345"));
        QVERIFY(writeFile(path(u"empty.txt"_s), ""));
        QVERIFY(QDir().mkpath(path(u"folder"_s)));
        QCOMPARE(MidaFitxer(path(item)), size);
    }

    void teclaDecimal_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<std::optional<QChar>>("result");

        QTest::newRow("digit") << QChar(u'7') << std::optional(QChar(u'7'));
        QTest::newRow("zero") << QChar(u'0') << std::optional(QChar(u'0'));
        QTest::newRow("comma") << QChar(u',') << std::optional(QChar(u','));
        QTest::newRow("point becomes comma") << QChar(u'.') << std::optional(QChar(u','));
        QTest::newRow("backspace") << QChar(u'\b') << std::optional(QChar(u'\b'));
        QTest::newRow("letter") << QChar(u'a') << std::optional<QChar>();
        QTest::newRow("minus") << QChar(u'-') << std::optional<QChar>();
        QTest::newRow("blank") << QChar(u' ') << std::optional<QChar>();
        QTest::newRow("other script's digit") << QChar(u'\u0663') << std::optional<QChar>();
        QTest::newRow("superscript two") << QChar(u'\u00B2') << std::optional<QChar>();
    }

    void teclaDecimal()
    {
        QFETCH(QChar, key);
        QFETCH(std::optional<QChar>, result);
        QVERIFY(TeclaDecimal(key) == result);
    }

    void valorPerDefecte_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("fallback");
        QTest::addColumn<QString>("result");

        QTest::newRow("value") << std::optional(u"a"_s) << std::optional(u"b"_s) << u"a"_s;
        QTest::newRow("empty value is a value") << std::optional(QString()) << std::optional(u"b"_s) << QString();
        QTest::newRow("null value") << std::optional<QString>() << std::optional(u"b"_s) << u"b"_s;
        QTest::newRow("both null") << std::optional<QString>() << std::optional<QString>() << QString();
    }

    void valorPerDefecte()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, fallback);
        QFETCH(QString, result);
        QCOMPARE(ValorPerDefecte(value, fallback), result);
    }
};

QTEST_GUILESS_MAIN(TestFuncions)
#include "tst_funcions.moc"
