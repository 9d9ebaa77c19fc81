// The end of a session on a real display: other programs' windows are asked to close, windows
// with a kept title and hidden windows stay, and the customer's folders are emptied.

#include "platform/linux/X11WindowSystem.h"
#include "support/Processes.h"
#include "support/StartedTerminal.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>

using namespace tavolin;
using namespace tavolin::test;

namespace {

const QString WindowClient = QStringLiteral(WINDOW_CLIENT);

// The window of process `pid` with this title.
std::optional<TopLevelWindow> findTitle(const WindowSystem &windows, qint64 pid, const QString &title)
{
    for (const TopLevelWindow &window : windows.topLevelWindows()) {
        if (window.pid == pid && window.title == title) {
            return window;
        }
    }
    return std::nullopt;
}

QStringList lines(QProcess &process, QByteArray &output)
{
    output += process.readAllStandardOutput();
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class X11SessionEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test display"); }
    void otherWindowsCloseKeptAndHiddenOnesStay();
};

void X11SessionEndTest::otherWindowsCloseKeptAndHiddenOnesStay()
{
    WindowSystem *windows = nullptr;
    StartedTerminal::Options options;
    options.beforeStart = [&windows](StartedTerminal &terminal) {
        auto opened = X11WindowSystem::open();
        if (opened.ok()) {
            windows = opened.value().get();
            terminal.test->platform->windows = std::move(opened.value());
        }
    };
    StartedTerminal rig(options);
    QVERIFY(rig.ready);
    QVERIFY(windows);

    // The customer's files, a read-only one among them.
    QVERIFY(rig.folder.write(QStringLiteral("home/documents/letter.txt"), "draft"));
    QVERIFY(rig.folder.write(QStringLiteral("home/documents/sub/photo.jpg"), "jpg"));
    QVERIFY(rig.folder.write(QStringLiteral("home/documents/locked.txt"), "ro"));
    QVERIFY(QFile::setPermissions(rig.folder.filePath(QStringLiteral("home/documents/locked.txt")),
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(rig.folder.write(QStringLiteral("home/desktop/link.desktop"), "x"));

    // The windows belong to a kept program, so that ending the customer's programs leaves them
    // to the window step. The deaf window comes last, on top, so it is asked first: its wait
    // must not stop the others from closing.
    const QString program = rig.folder.filePath(QStringLiteral("bin/explorer"));
    QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
    QVERIFY(QFile::copy(WindowClient, program));
    const QStringList closing{QStringLiteral("Solitaire"), QStringLiteral("Correo — Ñandú")};
    // A minimised window is still the customer's: it is asked too.
    const QString minimised = QStringLiteral("Minimised letter");
    const QStringList kept{
        QStringLiteral("  TAVOLIN  "), QStringLiteral("frmControlat"), QStringLiteral("ControlTavolin"), QString()};
    QStringList arguments;
    for (const QString &title : closing) {
        arguments << QStringLiteral("polite:") + title;
    }
    for (const QString &title : kept) {
        arguments << QStringLiteral("polite:") + title;
    }
    arguments << QStringLiteral("minimised:") + minimised;
    arguments << QStringLiteral("hidden:Hidden helper") << QStringLiteral("deaf:Stubborn");
    QProcess client;
    client.start(program, arguments);
    auto endClient = qScopeGuard([&client]() {
        client.kill();
        client.waitForFinished(5000);
    });
    QByteArray output;
    WAIT_VERIFY(lines(client, output).contains(QStringLiteral("ready")));
    const qint64 pid = client.processId();
    for (const QString &title : closing + kept + QStringList{QStringLiteral("Stubborn"), minimised}) {
        WAIT_VERIFY2(findTitle(*windows, pid, title) && findTitle(*windows, pid, title)->visible,
            qPrintable(QStringLiteral("window \"%1\" never showed").arg(title)));
    }
    QVERIFY(!findTitle(*windows, pid, QStringLiteral("Hidden helper")));

    const quint64 stubborn = findTitle(*windows, pid, QStringLiteral("Stubborn"))->id;
    rig.bar->TancaSesio();

    // One more request over the same connection marks the end: the program answers in order,
    // so every request of the session end is reported before it.
    (void)windows->closeWindow(stubborn, 0);
    const QString marker = QStringLiteral("asked Stubborn");
    WAIT_VERIFY(lines(client, output).count(marker) == 2 && lines(client, output).constLast() == marker);
    // Only the other visible windows were asked, each once; the polite ones are gone.
    QStringList asked = lines(client, output).mid(1);
    asked.removeLast();
    asked.sort();
    QStringList expected{QStringLiteral("asked Stubborn"), QStringLiteral("asked ") + minimised};
    for (const QString &title : closing) {
        expected << QStringLiteral("asked ") + title;
    }
    expected.sort();
    QCOMPARE(asked, expected);
    for (const QString &title : closing + QStringList{minimised}) {
        WAIT_VERIFY(!findTitle(*windows, pid, title));
    }
    for (const QString &title : kept + QStringList{QStringLiteral("Stubborn")}) {
        QVERIFY2(findTitle(*windows, pid, title) && findTitle(*windows, pid, title)->visible, qPrintable(title));
    }
    QCOMPARE(client.state(), QProcess::Running);

    // The folders are empty and still there.
    for (const QString &folder : {rig.folder.documentsFolder(), rig.folder.desktopFolder()}) {
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
}

QTEST_MAIN(X11SessionEndTest)
#include "tst_x11_session_end.moc"
