// Nothing of one customer reaches the next: the browser's profile folder, the listed folders and
// files, and what a crash leaves behind. A browser stand-in (a shell script) writes into the
// profile folder it is given and runs until the session end ends it.

#include "platform/linux/LinuxShell.h"
#include "support/Processes.h"
#include "support/StartedTerminal.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace tavolin;
using namespace tavolin::test;

namespace {

QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log.append(QLatin1String(context.category) + QLatin1String(": ") + message);
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    }
}

bool logHas(const QString &pattern)
{
    const QRegularExpression re(pattern);
    return std::any_of(g_log.cbegin(), g_log.cend(), [&](const QString &line) {
        return re.match(line).hasMatch();
    });
}

// Writes like a browser: a cookie store, a history, a file deep in its cache, and one more file
// as it closes, so a profile deleted before the browser has gone would come back.
const char StandIn[] = "#!/bin/sh\n"
                       "profile=${1#--user-data-dir=}\n"
                       "echo \"$$|$profile|$(ls -A \"$profile\" | wc -l)\" >> \"$STANDIN_LOG\"\n"
                       "mkdir -p \"$profile/Default/Local Storage/leveldb\"\n"
                       "echo \"SID=customer-secret\" > \"$profile/Default/Cookies\"\n"
                       "echo \"https://mail.example/inbox\" > \"$profile/Default/History\"\n"
                       "echo data > \"$profile/Default/Local Storage/leveldb/000003.log\"\n"
                       "trap 'sleep 0.1; echo closed > \"$profile/Default/Last Session\"; exit 0' TERM\n"
                       "echo up > \"$profile/ready\"\n"
                       "while :; do sleep 0.05; done\n";

// Mode 0700: the owner may do everything, nobody else anything.
bool ownerOnly(const QString &path)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
}

struct Start
{
    qint64 pid = 0;
    QString profile;
    int entries = -1; // what the profile held when the browser started
};

} // namespace

class KioskTracesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(captureLog); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }
    void init() { g_log.clear(); }

    void everySessionGetsANewProfileAndTheEndRemovesIt();
    void listedFoldersAreEmptiedWithoutFollowingLinks();
    void aStartRemovesWhatACrashLeft();
    void aBrowserCommandWithoutProfileIsReported();
};

namespace {

// A rig whose browser is the stand-in, started for real; profiles go to a folder whose name
// holds blanks and quotes, which must not change the command.
class TracesRig : public StartedTerminal
{
public:
    TracesRig()
        : StartedTerminal(
              Options{.folderPlatformLines = &TracesRig::platformLines, .beforeStart = [](StartedTerminal &rig) {
                          rig.test->platform->shell = std::make_unique<LinuxShell>();
                          rig.test->shell = nullptr;
                      }})
    { }

    static QString standIn(const TestFolder &f) { return f.filePath(QStringLiteral("bin/browser-standin")); }
    static QString profiles(const TestFolder &f) { return f.filePath(QStringLiteral("browser profiles 'x' \"y\"")); }
    static QString downloads(const TestFolder &f) { return f.filePath(QStringLiteral("home/Downloads")); }
    static QString thumbnails(const TestFolder &f) { return f.filePath(QStringLiteral("home/.cache/thumbnails")); }
    static QString recent(const TestFolder &f)
    {
        return f.filePath(QStringLiteral("home/.local/share/recently-used.xbel"));
    }
    QString profiles() const { return profiles(folder); }
    QString outside() const { return folder.filePath(QStringLiteral("outside")); }
    QString downloads() const { return downloads(folder); }
    QString thumbnails() const { return thumbnails(folder); }
    QString recent() const { return recent(folder); }

    // Starts a session with a coin and the browser from the bar; waits for it to be up.
    std::optional<Start> browse()
    {
        if (!bar->hasCredit()) {
            if (!send("A0101B")) {
                return std::nullopt;
            }
            tick();
        }
        const int before = starts().size();
        bar->imgIexploreClick();
        if (!waitUntil(
                [&] {
                    return starts().size() > before;
                },
                ProcessWaitMsecs)
                 .done) {
            return std::nullopt;
        }
        Start start = starts().last();
        m_pids.append(start.pid);
        if (!waitUntil(
                [&] {
                    return QFile::exists(start.profile + QStringLiteral("/ready"));
                },
                ProcessWaitMsecs)
                 .done) {
            return std::nullopt;
        }
        return start;
    }

    QList<Start> starts() const
    {
        QList<Start> result;
        const QString text = QString::fromUtf8(folder.read(QStringLiteral("standin.log")));
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char('|'));
            if (parts.size() == 3) {
                result.append({parts.at(0).toLongLong(), parts.at(1), parts.at(2).trimmed().toInt()});
            }
        }
        return result;
    }

    ~TracesRig()
    {
        for (qint64 pid : std::as_const(m_pids)) {
            endProcess(pid);
        }
        // Profiles set aside are deleted in the background: the tree must outlive that.
        RemovalBin(profiles() + QStringLiteral("/.removal")).waitUntilDone(ProcessWaitMsecs);
    }

private:
    static QByteArray platformLines(const TestFolder &f)
    {
        qputenv("STANDIN_LOG", QFile::encodeName(f.filePath(QStringLiteral("standin.log"))));
        f.write(QStringLiteral("bin/browser-standin"), StandIn);
        QFile::setPermissions(standIn(f), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Quoted words: the listed paths lie in a tree whose name the test does not choose.
        const QString lines = QStringLiteral("[folders]\nprofiles=") + profiles(f) + QStringLiteral("\nwipe=\"") +
            downloads(f) + QStringLiteral("\" \"") + thumbnails(f) + QStringLiteral("\" \"") + recent(f) +
            QStringLiteral("\"\n[programs]\nbrowser=\"") + standIn(f) + QStringLiteral("\" --user-data-dir=%p %1\n");
        return lines.toUtf8();
    }

    QList<qint64> m_pids;
};

} // namespace

void KioskTracesTest::everySessionGetsANewProfileAndTheEndRemovesIt()
{
    TracesRig rig;
    QVERIFY(rig.ready);

    const auto first = rig.browse();
    QVERIFY(first);
    QCOMPARE(first->entries, 0);
    QCOMPARE(QFileInfo(first->profile).path(), rig.profiles());
    QVERIFY(ownerOnly(first->profile));
    QVERIFY(ownerOnly(rig.profiles()));
    // Every start of the same session shares the folder.
    const auto again = rig.browse();
    QVERIFY(again);
    QCOMPARE(again->profile, first->profile);

    rig.bar->endSessionNow();
    // The folder went after the browser had ended: nothing it wrote on its way out is left.
    QVERIFY(processGone(pid_t(first->pid)));
    QVERIFY(processGone(pid_t(again->pid)));
    QVERIFY(!QFileInfo::exists(first->profile));
    QVERIFY2(logHas(QStringLiteral("^tavolin.coins: session end: .*set aside 1 browser profiles to delete \\(0 items "
                                   "removed\\); could not remove 0 items, refused 0 paths$")),
        qPrintable(g_log.join(QLatin1Char('\n'))));
    // The folder is deleted in the background, and the audit log says so.
    WAIT_VERIFY(logHas(
        QStringLiteral("^tavolin.coins: browser profiles deleted: [1-9][0-9]* items; could not remove 0 items$")));
    QVERIFY(!QFileInfo::exists(rig.profiles() + QStringLiteral("/.removal")));

    const auto next = rig.browse();
    QVERIFY(next);
    QVERIFY(next->profile != first->profile);
    QCOMPARE(next->entries, 0);
}

void KioskTracesTest::listedFoldersAreEmptiedWithoutFollowingLinks()
{
    TracesRig rig;
    QVERIFY(rig.ready);
    const TestFolder &f = rig.folder;
    QVERIFY(f.write(QStringLiteral("outside/keep.txt"), "not the customer's"));
    QVERIFY(f.write(QStringLiteral("outside-file.txt"), "not the customer's either"));
    QVERIFY(f.write(QStringLiteral("home/Downloads/statement.pdf"), "%PDF"));
    QVERIFY(f.write(QStringLiteral("home/Downloads/.partial/part.crdownload"), "x"));
    QVERIFY(QFile::link(rig.outside(), rig.downloads() + QStringLiteral("/outside-link")));
    QVERIFY(f.write(QStringLiteral("home/.cache/thumbnails/normal/a.png"), "png"));
    QVERIFY(QDir().mkpath(QFileInfo(rig.recent()).path()));
    QVERIFY(QFile::link(f.filePath(QStringLiteral("outside-file.txt")), rig.recent()));
    QVERIFY(f.write(QStringLiteral("home/documents/letter.txt"), "x"));

    QVERIFY(rig.send("A0101B"));
    rig.tick();
    rig.bar->endSessionNow();

    // The folders stay, empty; the recent-files list, a link here, goes as a link.
    for (const QString &folder : {rig.downloads(), rig.thumbnails(), f.documentsFolder()}) {
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QVERIFY2(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            qPrintable(folder));
    }
    QVERIFY(!QFileInfo(rig.recent()).isSymLink());
    QCOMPARE(f.read(QStringLiteral("outside/keep.txt")), QByteArray("not the customer's"));
    QCOMPARE(f.read(QStringLiteral("outside-file.txt")), QByteArray("not the customer's either"));
    // documents, desktop, Downloads, thumbnails; the items of all four and the recent-files link.
    QVERIFY2(logHas(QStringLiteral("^tavolin.coins: session end: emptied 4 folders \\(8 items\\), set aside 0 "
                                   "browser profiles to delete \\(0 items removed\\); could not remove 0 items, "
                                   "refused 0 paths$")),
        qPrintable(g_log.join(QLatin1Char('\n'))));
}

void KioskTracesTest::aStartRemovesWhatACrashLeft()
{
    TracesRig rig;
    QVERIFY(rig.ready);
    const auto session = rig.browse();
    QVERIFY(session);
    // An older run's profile, and what is not a profile at all.
    QVERIFY(rig.folder.write(QStringLiteral("browser profiles 'x' \"y\"/session-older/Default/Cookies"), "old"));
    // A background deletion the crash cut short.
    QVERIFY(rig.folder.write(QStringLiteral("browser profiles 'x' \"y\"/.removal/0f0f/Default/History"), "old"));
    QVERIFY(rig.folder.write(QStringLiteral("browser profiles 'x' \"y\"/notes.txt"), "operator's"));
    QVERIFY(rig.folder.write(QStringLiteral("home/Downloads/a.pdf"), "%PDF"));

    // The program crashes with credit left: the restart restores it, and its session goes on
    // with its own profile and files.
    endProcess(session->pid);
    QVERIFY(rig.restart());
    QVERIFY(rig.bar->hasCredit());
    QVERIFY(QFile::exists(session->profile + QStringLiteral("/Default/Cookies")));
    QVERIFY(QFile::exists(rig.downloads() + QStringLiteral("/a.pdf")));
    QVERIFY(!QFileInfo::exists(rig.profiles() + QStringLiteral("/session-older")));
    WAIT_VERIFY(!QFileInfo::exists(rig.profiles() + QStringLiteral("/.removal")));
    const auto resumed = rig.browse();
    QVERIFY(resumed);
    QCOMPARE(resumed->profile, session->profile);

    // A crash with no credit left: nothing of the session survives the start.
    endProcess(resumed->pid);
    QVERIFY(rig.settings().writeString(keys::settings, keys::tempsRestant, QStringLiteral("00:00:00")));
    QVERIFY(rig.restart());
    QVERIFY(!rig.bar->hasCredit());
    QVERIFY(!QFileInfo::exists(session->profile));
    QVERIFY(!QFile::exists(rig.downloads() + QStringLiteral("/a.pdf")));
    QCOMPARE(rig.folder.read(QStringLiteral("browser profiles 'x' \"y\"/notes.txt")), QByteArray("operator's"));
    QVERIFY2(logHas(QStringLiteral("^tavolin.coins: start-up: emptied 1 folders \\(1 items\\), set aside 1 browser "
                                   "profiles")),
        qPrintable(g_log.join(QLatin1Char('\n'))));
}

void KioskTracesTest::aBrowserCommandWithoutProfileIsReported()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    QVERIFY(logHas(QStringLiteral("^tavolin.kiosk: the browser command names no profile folder")));
    rig.bar->imgIexploreClick();
    // No profile folder is made for a browser that would not use it.
    QVERIFY(!QFileInfo::exists(rig.folder.profilesFolder()));
}

QTEST_MAIN(KioskTracesTest)
#include "tst_kiosk_traces.moc"
