#include "platform/CustomerTraces.h"

#include "common/funcions.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcTraces, "tavolin.traces")

namespace tavolin {

namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

bool isProfileName(const QString &name)
{
    return name.startsWith(QLatin1String(BrowserProfiles::NamePrefix)) && !name.contains(QLatin1Char('/'));
}

// Deletes a file or a link (never what the link leads to).
bool removeFile(const QString &path)
{
    QFile file(path);
    if (file.remove()) {
        return true;
    }
    qCWarning(lcTraces).noquote() << "cannot remove" << path << "-" << file.errorString();
    return false;
}

} // namespace

WipeTally &WipeTally::operator+=(const WipeTally &other)
{
    folders += other.folders;
    removed += other.removed;
    failed += other.failed;
    refused += other.refused;
    return *this;
}

BrowserProfiles::BrowserProfiles(const QString &root)
    : m_root(QDir::cleanPath(root))
    , m_removals(m_root + QStringLiteral("/.removal"))
{ }

QString BrowserProfiles::recordFile() const
{
    return m_root + QLatin1String("/current");
}

QString BrowserProfiles::recorded() const
{
    if (!m_current.isEmpty()) {
        return m_current;
    }
    QFile record(recordFile());
    if (!record.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString name = QString::fromUtf8(record.readAll()).trimmed();
    const QString folder = m_root + QLatin1Char('/') + name;
    const QFileInfo info(folder);
    // Only a real folder of ours: a record edited to point elsewhere is ignored.
    if (!isProfileName(name) || info.isSymLink() || !info.isDir()) {
        return {};
    }
    return folder;
}

QString BrowserProfiles::current()
{
    // The folder recorded by an earlier run is the same session's (a restored credit).
    const QString known = recorded();
    if (!known.isEmpty() && QFileInfo(known).isDir()) {
        m_current = known;
        return m_current;
    }
    m_current.clear();
    if (m_root.isEmpty() || QDir::isRelativePath(m_root) || !QDir().mkpath(m_root)) {
        qCWarning(lcTraces) << "cannot make the browser profiles folder" << m_root;
        return {};
    }
    // The root keeps other users out of every profile, whatever their own modes.
    QFile::setPermissions(m_root, OwnerOnly);
    QTemporaryDir folder(m_root + QLatin1Char('/') + QLatin1String(NamePrefix) + QLatin1String("XXXXXXXX"));
    if (!folder.isValid()) {
        qCWarning(lcTraces) << "cannot make a browser profile folder in" << m_root << "-" << folder.errorString();
        return {};
    }
    // Made with mode 0700; it outlives this object and goes at the session end.
    folder.setAutoRemove(false);
    QSaveFile record(recordFile());
    if (!record.open(QIODevice::WriteOnly) || record.write(QFileInfo(folder.path()).fileName().toUtf8()) < 0 ||
        !record.commit()) {
        // The profile works; only a restart would not find it again.
        qCWarning(lcTraces) << "cannot record the browser profile folder in" << m_root;
    }
    m_current = folder.path();
    qCInfo(lcTraces) << "browser profile folder made:" << m_current;
    return m_current;
}

void BrowserProfiles::beginSession()
{
    m_current.clear();
    if (QFile::exists(recordFile())) {
        removeFile(recordFile());
    }
}

WipeTally BrowserProfiles::removeAll()
{
    return remove(false);
}

WipeTally BrowserProfiles::removeOrphans()
{
    return remove(true);
}

WipeTally BrowserProfiles::remove(bool keepRecorded)
{
    WipeTally tally;
    const QString keep = keepRecorded ? recorded() : QString();
    if (!keepRecorded) {
        m_current.clear();
        if (QFile::exists(recordFile())) {
            removeFile(recordFile());
        }
    }
    // The root is the operator's choice and may be a link (to a memory file system, say);
    // what lies in it is never followed.
    if (m_root.isEmpty() || QDir::isRelativePath(m_root) || !QFileInfo(m_root).isDir()) {
        return tally;
    }
    QStringList setAside = m_removals.leftovers();
    const QFileInfoList entries =
        QDir(m_root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!isProfileName(entry.fileName()) || entry.absoluteFilePath() == keep) {
            continue;
        }
        if (entry.isSymLink() || !entry.isDir()) {
            // Not a profile we made: it goes as it is, never followed.
            if (removeFile(entry.absoluteFilePath())) {
                ++tally.removed;
            } else {
                ++tally.failed;
            }
            continue;
        }
        // Out of the browser's reach at once; the disk deletes it afterwards.
        const QString aside = m_removals.setAside(entry.absoluteFilePath());
        if (!aside.isEmpty()) {
            setAside.append(aside);
            ++tally.folders;
            continue;
        }
        const FolderCleanReport report = EsborraCarpeta(entry.absoluteFilePath());
        if (report.refused) {
            ++tally.refused;
            continue;
        }
        tally.removed += report.removed;
        tally.failed += report.failed;
        if (!QFileInfo::exists(entry.absoluteFilePath())) {
            ++tally.folders;
        }
    }
    if (!setAside.isEmpty()) {
        m_removals.removeInBackground(setAside, m_report);
    }
    return tally;
}

WipeTally wipeListed(const QStringList &paths)
{
    WipeTally tally;
    for (const QString &listed : paths) {
        if (listed.trimmed().isEmpty() || QDir::isRelativePath(listed)) {
            qCWarning(lcTraces) << "refused to wipe" << listed;
            ++tally.refused;
            continue;
        }
        const QString path = QDir::cleanPath(listed);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            continue;
        }
        if (info.isDir()) {
            // A folder, or a link to one, which BuidaCarpeta refuses.
            const FolderCleanReport report = BuidaCarpeta(path);
            if (report.refused) {
                ++tally.refused;
                continue;
            }
            ++tally.folders;
            tally.removed += report.removed;
            tally.failed += report.failed;
            continue;
        }
        // A file, or a link to one: the link itself goes.
        if (removeFile(path)) {
            ++tally.removed;
        } else {
            ++tally.failed;
        }
    }
    return tally;
}

Status startBrowser(Platform &platform, const QStringList &arguments)
{
    const QString command = platform.config.browserCommand();
    if (!commandUsesPlaceholder(command, QLatin1Char('p'))) {
        return platform.shell->runCommand(command, arguments, {}, WindowMode::Maximised);
    }
    const QString profile = platform.browserProfiles.current();
    if (profile.isEmpty()) {
        qCWarning(lcTraces) << "the browser was not started: its profile folder could not be made";
        return Status::failure(QStringLiteral("no browser profile folder"));
    }
    // The words are made here and quoted whole, so the folder's name can never become words or
    // placeholders of its own.
    const QStringList words = expandCommandLine(command, arguments, {{QLatin1Char('p'), profile}});
    return platform.shell->runCommand(joinCommandLine(words), {}, {}, WindowMode::Maximised);
}

} // namespace tavolin
