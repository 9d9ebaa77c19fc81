#include "net/FtpRoutines.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFtpRoutines, "tavolin.ftp.routines")

namespace tavolin {

namespace {

FtpError notConnected()
{
    return FtpError{FtpErrorKind::Protocol, 0, QStringLiteral("not connected")};
}

} // namespace

bool ConnectaFtp(FtpEngine &engine, FtpContext &ftp)
{
    TancaFtp(ftp);
    auto session = engine.connect({ftp.FtpServidor, ftp.FtpUsuari, ftp.FtpContrasenya});
    if (!session) {
        qCInfo(lcFtpRoutines).noquote() << "no FTP connection to" << ftp.FtpServidor << "-" << session.error().text;
        return false;
    }
    ftp.session = std::move(session.value());
    ftp.FtpDirLocal = ftp.session->localDir();
    ftp.FtpDirServidor = ftp.session->serverDir();
    return !ftp.FtpDirServidor.isEmpty();
}

bool CanviaDirServidorFtp(FtpContext &ftp)
{
    if (!ftp.session) {
        return false;
    }
    const auto folder = ftp.session->setServerDir(ftp.FtpDirServidor);
    if (!folder) {
        qCInfo(lcFtpRoutines).noquote() << folder.error().text;
        return false;
    }
    ftp.FtpDirServidor = folder.value();
    return true;
}

bool CanviaDirLocalFtp(FtpContext &ftp)
{
    if (!ftp.session) {
        return false;
    }
    const FtpStatus status = ftp.session->setLocalDir(ftp.FtpDirLocal);
    if (!status) {
        qCInfo(lcFtpRoutines).noquote() << status.error().text;
        return false;
    }
    ftp.FtpDirLocal = ftp.session->localDir();
    return true;
}

FtpStatus BaixaFitxerFtp(FtpContext &ftp)
{
    if (!ftp.session) {
        return notConnected();
    }
    FtpStatus status = ftp.session->getFile(ftp.FtpFitxer);
    if (!status) {
        qCInfo(lcFtpRoutines).noquote() << status.error().text;
    }
    return status;
}

FtpStatus PujaFitxerFtp(FtpContext &ftp)
{
    if (!ftp.session) {
        return notConnected();
    }
    FtpStatus status = ftp.session->putFile(ftp.FtpFitxer);
    if (!status) {
        qCInfo(lcFtpRoutines).noquote() << status.error().text;
    }
    return status;
}

void TancaFtp(FtpContext &ftp)
{
    if (ftp.session) {
        ftp.session->close();
        ftp.session.reset();
    }
}

} // namespace tavolin
