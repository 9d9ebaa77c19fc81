#include "support/TestFolder.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavolin::test {

TestFolder::TestFolder()
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("controller"));
    root.mkpath(QStringLiteral("home/documents"));
    root.mkpath(QStringLiteral("home/desktop"));
    root.mkpath(QStringLiteral("cd"));
    const QString platform = QStringLiteral("[serial]\n"
                                            "COM1=%7\n"
                                            "COM2=%7\n"
                                            "[folders]\n"
                                            "documents=%1\n"
                                            "desktop=%2\n"
                                            "media=%3\n"
                                            "cdburn=%4\n"
                                            "policies=%5\n"
                                            // Nothing of the test's home is emptied.
                                            "wipe=\n"
                                            "profiles=%8\n"
                                            "[commands]\n"
                                            "reboot=sh -c \"echo restart >> %6\"\n")
                                 .arg(documentsFolder(), desktopFolder(), controllerFolder(), stagingFolder(),
                                     m_dir.filePath(QStringLiteral("policies.ini")), restartLog(),
                                     m_dir.filePath(QStringLiteral("no-coin-acceptor")), profilesFolder())
        // Letting go of a share only shows up among the recorded commands ("%1" is the mount point).
        + QStringLiteral("unmapshare=echo unmap %1\n"
                         "[process]\n"
                         "scope=descendants\n"
                         // The test's servers are its children too: the process watch only
                         // logs, unless a test of the watch says otherwise.
                         "watch=log\n"
                         "[cdburn]\n"
                         "target=stdio:") +
        cdImage() + QStringLiteral("\n");

    write(QStringLiteral("controller/tavolin-platform.ini"), platform.toUtf8());
}

bool TestFolder::write(const QString &relative, const QByteArray &contents) const
{
    const QString file = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return f.write(contents) == contents.size();
}

QByteArray TestFolder::read(const QString &relative) const
{
    QFile f(m_dir.filePath(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

QByteArray withIniLines(const QByteArray &file, const QByteArray &lines)
{
    IniDocument document = IniDocument::parse(file);
    const IniDocument extra = IniDocument::parse(lines);
    for (const QString &section : extra.sections()) {
        for (const QString &key : extra.keys(section)) {
            document.setValue(section, key, extra.value(section, key).value_or(QString()));
        }
    }
    return document.toBytes();
}

QString sourceDir()
{
    return qEnvironmentVariable("TAVOLIN_SOURCE_DIR");
}

QString buildDir()
{
    return qEnvironmentVariable("TAVOLIN_BUILD_DIR");
}

} // namespace tavolin::test
