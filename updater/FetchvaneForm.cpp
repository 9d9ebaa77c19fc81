#include "updater/FetchvaneForm.h"

#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "platform/DurableWrite.h"
#include "platform/FolderSwap.h"
#include "platform/PlatformConfig.h"
#include "platform/Shell.h"
#include "updater/LogMemo.h"
#include "updater/Missatge.h"
#include "updater/Release.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcUpdater, "tavolin.updater")

namespace tavolin {

namespace {

const QString versionDownload = QStringLiteral("ver.ini.download");
const QString currentRelease = QStringLiteral("ultimaversio");
const QString stagingRelease = QStringLiteral("ultimaversio.partial");

QLineEdit *field(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TGETPRO::TGETPRO(const QString &updaterFolder, const QString &controllerFolder, Services services, QWidget *parent)
    : QWidget(parent, Qt::Tool)
    , m_updaterFolder(updaterFolder)
    , m_controllerFolder(controllerFolder)
    , m_services(services)
{
    setObjectName(QStringLiteral("GETPRO"));
    // Off the screen: the form only holds values; the banner is what the customer sees.
    setGeometry(-200, -200, 112, 27);
    eServer = field(this, QStringLiteral("eServer"));
    eUser = field(this, QStringLiteral("eUser"));
    ePass = field(this, QStringLiteral("ePass"));
    ePass->setEchoMode(QLineEdit::Password);
    eServerDir = field(this, QStringLiteral("eServerDir"));
    eLocalDir = field(this, QStringLiteral("eLocalDir"));
    eFilename = field(this, QStringLiteral("eFilename"));
    eMessage = new QPlainTextEdit(this);
    eMessage->setObjectName(QStringLiteral("eMessage"));
    eMessage->setReadOnly(true);
    cConnect = new QPushButton(QStringLiteral("Connect"), this);
    cConnect->setObjectName(QStringLiteral("cConnect"));
    cDownload = new QPushButton(QStringLiteral("Download"), this);
    cDownload->setObjectName(QStringLiteral("cDownload"));
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w : std::initializer_list<QWidget *>{
             eServer, eUser, ePass, eServerDir, eLocalDir, eFilename, eMessage, cConnect, cDownload}) {
        layout->addWidget(w);
    }
    connect(cConnect, &QPushButton::clicked, this, &TGETPRO::cConnectClick);
    connect(cDownload, &QPushButton::clicked, this, [this]() {
        std::ignore = cDownloadClick();
    });
}

TGETPRO::~TGETPRO() = default;

void TGETPRO::FormCreate()
{
    m_connected = false;
    cDownload->setEnabled(false);
}

void TGETPRO::log(const QString &line)
{
    QString memo = eMessage->toPlainText();
    if (!memo.isEmpty()) {
        memo += QLatin1Char('\n');
    }
    appendToMemo(memo, line.toUtf8());
    eMessage->setPlainText(memo);
    const QString written = memo.mid(memo.lastIndexOf(QLatin1Char('\n')) + 1);
    qCInfo(lcUpdater).noquote() << written;
    m_services.ftp.note(written);
}

void TGETPRO::logError(const FtpError &error)
{
    log(ftpErrorText(error.code()));
    log(QStringLiteral(" FCE error %1.").arg(error.code()));
    // The engine's own account of what went wrong, for the operator.
    log(error.text);
}

void TGETPRO::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void TGETPRO::FormShow()
{
    if (m_banner) {
        m_banner->TmAndabantTimer();
    }
    const IniFile configFtp(m_updaterFolder + QLatin1Char('/') + keys::configFtpIni);
    eServer->setText(configFtp.readString(keys::settings, keys::servidor));
    eUser->setText(configFtp.readString(keys::settings, keys::usuari));
    ePass->setText(configFtp.readString(keys::settings, keys::contrasenya));
    eServerDir->setText(configFtp.readString(keys::settings, keys::direcotrilectura));
    m_versionPattern = configFtp.readString(keys::settings, keys::fitxerVer);
    m_releasePattern = configFtp.readString(keys::settings, keys::fitxerApp);

    cConnectClick();
    if (m_connectFailed) {
        end();
        return;
    }
    if (m_connected) {
        // Every transfer of the engine is binary.
        log(QStringLiteral("XFER mode set to BINARY"));
    }

    const std::optional<QString> offered = fetchVersionFile();
    if (!offered) {
        end();
        return;
    }
    const QString installed = configFtp.readString(keys::settings, keys::verpc, QStringLiteral("0"));
    if (*offered == installed) {
        log(QStringLiteral("Version %1 is installed").arg(installed));
        QFile::remove(m_updaterFolder + QLatin1Char('/') + versionDownload);
        end();
        return;
    }
    log(QStringLiteral("Version %1 is offered, %2 is installed").arg(*offered, installed));
    if (!fetchRelease(*offered)) {
        log(QStringLiteral("No restart: the release was not made current"));
        QFile::remove(m_updaterFolder + QLatin1Char('/') + versionDownload);
        end();
        return;
    }
    restartWhenIdle();
    end();
}

void TGETPRO::cConnectClick()
{
    if (eServer->text().isEmpty()) {
        log(QStringLiteral("Missing server name"));
        return;
    }
    if (eUser->text().isEmpty()) {
        log(QStringLiteral("Missing user name"));
        return;
    }
    if (ePass->text().isEmpty()) {
        log(QStringLiteral("Missing password name"));
        return;
    }
    log(QStringLiteral("Connecting, please wait..."));
    auto session = m_services.ftp.connect({eServer->text(), eUser->text(), ePass->text()});
    if (!session) {
        logError(session.error());
        m_session.reset();
        m_connected = false;
        m_connectFailed = true;
        return;
    }
    m_session = std::move(session.value());
    log(QStringLiteral("Connected to ") + m_session->serverText());
    if (!eServerDir->text().isEmpty()) {
        const FtpResult<QString> entered = m_session->setServerDir(eServerDir->text());
        if (!entered) {
            logError(entered.error());
        }
    }
    cConnect->setEnabled(false);
    cDownload->setEnabled(true);
    m_connected = true;
}

std::optional<QString> TGETPRO::fetchVersionFile()
{
    m_target = Target::VersionFile;
    eLocalDir->setText(m_updaterFolder);
    eFilename->setText(m_versionPattern);
    const std::optional<int> count = cDownloadClick();
    if (!count || *count == 0) {
        log(QStringLiteral("No version file was fetched"));
        return std::nullopt;
    }
    const IniFile downloaded(m_updaterFolder + QLatin1Char('/') + versionDownload);
    return downloaded.readString(keys::settings, keys::verftp, QStringLiteral("0"));
}

std::optional<int> TGETPRO::cDownloadClick()
{
    if (!m_connected || !m_session) {
        log(QStringLiteral("Not connected!"));
        return std::nullopt;
    }
    if (!m_session->setLocalDir(eLocalDir->text())) {
        log(QStringLiteral("Cannot set local directory"));
        return std::nullopt;
    }
    eLocalDir->setText(m_session->localDir());
    log(QStringLiteral("Local directory is %1").arg(eLocalDir->text()));

    const FtpResult<QStringList> names = m_session->listNames();
    if (!names) {
        logError(names.error());
        return std::nullopt;
    }
    m_downloaded.clear();
    int count = 0;
    int index = 0;
    for (;;) {
        const FtpMatch match = matchFtpFile(names.value(), index, eFilename->text());
        if (match.name.isEmpty() || match.name.at(0).unicode() > 127) {
            break;
        }
        log(QStringLiteral("Downloading file \"%1\" ").arg(match.name));
        if (!release::isSafeFileName(match.name)) {
            // A name that could land outside the folder it is fetched into.
            log(QStringLiteral("Refused file name"));
        } else if (!downloadOne(match.name)) {
            return std::nullopt;
        } else {
            ++count;
            // The version file lands only as "ver.ini", and only one of them.
            if (m_target == Target::VersionFile) {
                break;
            }
        }
        if (match.next == 0) {
            break;
        }
        QCoreApplication::processEvents();
        index = match.next;
    }
    log(QStringLiteral("%1 files downloaded").arg(count));
    return count;
}

bool TGETPRO::downloadOne(const QString &name)
{
    const QString target = m_target == Target::VersionFile ? m_updaterFolder + QLatin1Char('/') + versionDownload
                                                           : eLocalDir->text() + QLatin1Char('/') + name;
    const FtpStatus got = m_session->download(name, target);
    if (!got) {
        log(QStringLiteral("Cannot download file"));
        logError(got.error());
        return false;
    }
    log(QStringLiteral("OK"));
    m_downloaded.append(name);
    return true;
}

bool TGETPRO::fetchRelease(const QString &version)
{
    const QDir folder(m_updaterFolder);
    const QString staging = folder.filePath(stagingRelease);
    const QString current = folder.filePath(currentRelease);
    // A staging folder left by an earlier run that was cut short starts afresh.
    if ((QFileInfo::exists(staging) && !QDir(staging).removeRecursively()) || !folder.mkpath(stagingRelease)) {
        log(QStringLiteral("Cannot set local directory"));
        return false;
    }
    auto discard = [&]() {
        QDir(staging).removeRecursively();
        return false;
    };

    m_target = Target::Release;
    eLocalDir->setText(staging);
    eFilename->setText(m_releasePattern);
    if (!cDownloadClick()) {
        return discard();
    }
    // The signed manifest comes with every release, whether the pattern names it or not.
    for (const QString &name :
        {QString::fromUtf16(release::manifestName), QString::fromUtf16(release::signatureName)}) {
        if (!m_downloaded.contains(name)) {
            log(QStringLiteral("Downloading file \"%1\" ").arg(name));
            if (!downloadOne(name)) {
                return discard();
            }
        }
    }
    const Status verified =
        release::verifyFolder(staging, version, m_services.config.updatePublicKey(), release::Unlisted::Remove);
    if (!verified) {
        log(QStringLiteral("The release is not authentic: ") + verified.error());
        return discard();
    }
    log(QStringLiteral("Release %1 verified").arg(version));
    // Downloads arrive without modes; the installer must run at the hand-over.
    const QString installer = QDir(staging).filePath(QStringLiteral("setup"));
    if (QFileInfo::exists(installer)) {
        QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    const Status swapped = exchangeOrRename(staging, current);
    if (!swapped) {
        log(swapped.error());
        return discard();
    }
    // What was current before now sits in the staging folder.
    QDir(staging).removeRecursively();

    QFile downloadedVersion(folder.filePath(versionDownload));
    const QByteArray versionBytes =
        downloadedVersion.open(QIODevice::ReadOnly) ? downloadedVersion.readAll() : QByteArray();
    downloadedVersion.close();
    const Status recorded = writeFileDurably(folder.filePath(keys::verIni), versionBytes, false);
    if (!recorded) {
        // The release is in place but not offered: the next run fetches it again.
        log(QStringLiteral("Cannot record the offered version: ") + recorded.error());
        return false;
    }
    QFile::remove(folder.filePath(versionDownload));
    log(QStringLiteral("Version %1 is ready to install").arg(version));
    return true;
}

bool TGETPRO::terminalIdle() const
{
    // No remaining time means no paid session: the restart cannot cost a customer anything.
    const IniFile info(keys::infoTavolinPath(m_controllerFolder));
    const QString remaining = info.readString(keys::settings, keys::tempsRestant, QStringLiteral("00:00:00"));
    return remaining.trimmed().isEmpty() || remaining.trimmed() == QLatin1String("00:00:00");
}

void TGETPRO::restartWhenIdle()
{
    bool waited = false;
    for (;;) {
        if (!terminalIdle()) {
            if (!waited) {
                log(QStringLiteral("A paid session is running: the restart waits until it ends"));
                waited = true;
            }
            if (m_banner) {
                m_banner->setHeldBack(true);
            }
            pause(idleCheckSecs * 1000);
            continue;
        }
        if (m_banner && m_banner->heldBack()) {
            m_banner->setHeldBack(false);
        }
        pause(m_services.config.updateRestartDelaySecs() * 1000);
        // A coin may have come in meanwhile.
        if (terminalIdle()) {
            break;
        }
    }
    if (m_banner) {
        m_banner->close();
    }
    log(QStringLiteral("Restarting"));
    const Status restarted = m_services.shell.runCommand(m_services.config.rebootCommand());
    if (!restarted) {
        log(QStringLiteral("The restart command failed: ") + restarted.error());
    }
}

void TGETPRO::end()
{
    if (m_session) {
        m_session->close();
        m_session.reset();
    }
    m_connected = false;
    if (m_banner) {
        m_banner->close();
    }
    Q_EMIT finished();
}

} // namespace tavolin
