#include "net/PujaContadors.h"

#include "common/IniFile.h"
#include "common/Money.h"
#include "common/SettingsKeys.h"
#include "net/FtpRoutines.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCounterUpload, "tavolin.counterupload")

namespace tavolin {

namespace {

const QString DistributorFolder = QStringLiteral("/DocsArbanex/");

// A counter as the settings hold it, in the regional decimal notation; 0 when it does not read.
QString counterText(const IniFile &settings, const QString &key, const Regional &regional)
{
    const auto value = Money::parse(settings.readString(keys::settings, key, QStringLiteral("0")));
    return (value ? *value : Money()).toString(regional);
}

// The tax number becomes a folder on the server: a letter that is no path character and digits.
bool isFolderSafe(const QString &letter, const QString &digits)
{
    for (const QChar c : letter) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('.') ||
            c.unicode() == 0x7f) {
            return false;
        }
    }
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool isFileNameSafe(const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c.unicode() == 0x7f) {
            return false;
        }
    }
    return name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

QByteArray counterFile(const QString &computer, const QDateTime &now, const QString &connections,
    const QString &openSessions, const QString &partialTakings, const QString &totalTakings, const Regional &regional)
{
    IniDocument file;
    const QString date =
        regional.formatDate(now.date()) + QLatin1Char(' ') + regional.formatTime(now.time().msecsSinceStartOfDay());
    file.setValue(keys::settings, QStringLiteral("MAQUINA"), computer);
    file.setValue(keys::settings, QStringLiteral("FECHA"), date);
    file.setValue(keys::settings, QStringLiteral("CONEXIONES_TOTALES"), connections);
    file.setValue(keys::settings, QStringLiteral("SESIONES_ABIERTAS"), openSessions);
    // Crosswise on purpose: the distributor's reader expects the partial takings under
    // IMPORTE_TOTAL and the total under IMPORTE_PARCIAL.
    file.setValue(keys::settings, QStringLiteral("IMPORTE_TOTAL"), partialTakings);
    file.setValue(keys::settings, QStringLiteral("IMPORTE_PARCIAL"), totalTakings);
    return file.toBytes();
}

std::optional<CounterUpload> prepareCounterUpload(bool ckConsultaContadors, const QString &taxLetter,
    const QString &taxDigits, const IniFile &settings, const QString &computer, const QDateTime &now,
    const QString &programFolder, const Regional &regional)
{
    const QString letter = taxLetter.trimmed();
    const QString digits = taxDigits.trimmed();
    if (!ckConsultaContadors || letter.isEmpty() || digits.isEmpty()) {
        return std::nullopt;
    }
    if (!isFolderSafe(letter, digits) || !isFileNameSafe(computer + QStringLiteral(".txt"))) {
        qCWarning(lcCounterUpload).noquote() << "the tax number" << letter + digits << "or the computer name"
                                             << computer << "cannot name a file on the server; no upload";
        return std::nullopt;
    }
    CounterUpload upload;
    upload.account = FtpAccount{settings.readString(keys::settings, keys::txtServidorFTP),
        settings.readString(keys::settings, keys::txtUsuariFTP),
        settings.readString(keys::settings, keys::txtContrasenyaFTP)};
    upload.companyFolder = letter + digits;
    upload.programFolder = programFolder;
    upload.fileName = computer + QStringLiteral(".txt");
    upload.contents = counterFile(computer, now, counterText(settings, keys::contaconexions, regional),
        counterText(settings, keys::contasesionsobertes, regional), counterText(settings, keys::impparcial, regional),
        counterText(settings, keys::imptotal, regional), regional);
    return upload;
}

FtpStatus runCounterUpload(
    FtpEngine &engine, const CounterUpload &upload, const std::function<void(FtpSession *)> &onSession)
{
    FtpContext ftp;
    ftp.FtpServidor = upload.account.server;
    ftp.FtpUsuari = upload.account.user;
    ftp.FtpContrasenya = upload.account.password;
    ftp.FtpDirServidor = QStringLiteral("/");
    auto fail = [&](const QString &why) {
        if (onSession) {
            onSession(nullptr);
        }
        TancaFtp(ftp);
        qCInfo(lcCounterUpload).noquote() << "counters not uploaded:" << why;
        return FtpStatus(FtpError{FtpErrorKind::Protocol, 0, why});
    };
    if (!ConnectaFtp(engine, ftp)) {
        return fail(QStringLiteral("no connection to %1").arg(upload.account.server));
    }
    if (onSession) {
        onSession(ftp.session.get());
    }
    ftp.FtpDirServidor = DistributorFolder;
    if (!CanviaDirServidorFtp(ftp)) {
        return fail(QStringLiteral("no folder %1").arg(DistributorFolder));
    }
    ftp.FtpDirServidor = DistributorFolder + upload.companyFolder;
    if (!CanviaDirServidorFtp(ftp)) {
        return fail(QStringLiteral("no folder %1%2").arg(DistributorFolder, upload.companyFolder));
    }
    const Status written =
        writeFileAtomically(upload.programFolder + QLatin1Char('/') + upload.fileName, upload.contents);
    if (!written) {
        return fail(written.error());
    }
    ftp.FtpFitxer = upload.fileName;
    ftp.FtpDirLocal = upload.programFolder;
    FtpStatus uploaded = FtpError{FtpErrorKind::Local, 0, QStringLiteral("no local folder")};
    if (CanviaDirLocalFtp(ftp)) {
        uploaded = PujaFitxerFtp(ftp);
    }
    if (onSession) {
        onSession(nullptr);
    }
    TancaFtp(ftp);
    if (uploaded) {
        qCInfo(lcCounterUpload).noquote() << "counters uploaded as" << upload.fileName;
    }
    return uploaded;
}

CounterUploader::CounterUploader(Engine engine, Prepare prepare, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_prepare(std::move(prepare))
{
    TmPujaContadors = new QTimer(this);
    TmPujaContadors->setObjectName(QStringLiteral("TmPujaContadors"));
    TmPujaContadors->setInterval(900000);
    connect(TmPujaContadors, &QTimer::timeout, this, &CounterUploader::TmPujaContadorsTimer);
}

CounterUploader::~CounterUploader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_session) {
            m_session->cancel();
        }
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool CounterUploader::running() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

void CounterUploader::wait()
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CounterUploader::TmPujaContadorsTimer()
{
    if (running()) {
        qCInfo(lcCounterUpload) << "the previous counter upload is still running; skipping this one";
        return;
    }
    // Taken here, on the interface thread: the console's fields and the settings as they are now.
    std::optional<CounterUpload> upload = m_prepare ? m_prepare() : std::nullopt;
    FtpEngine *engine = m_engine ? m_engine() : nullptr;
    if (!upload || !engine) {
        return;
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_running = true;
    m_worker = std::thread([this, engine, job = std::move(*upload)]() {
        const FtpStatus status = runCounterUpload(*engine, job, [this](FtpSession *session) {
            const std::lock_guard lock(m_mutex);
            m_session = session;
            if (session && m_stopping) {
                session->cancel();
            }
        });
        {
            const std::lock_guard lock(m_mutex);
            m_running = false;
        }
        Q_EMIT finished(status.ok());
    });
}

} // namespace tavolin
