#pragma once

#include "platform/FtpEngine.h"

#include <QString>

#include <memory>

namespace tavolin {

// The FTP values a caller fills before it calls the routines below, and the connection they
// open. Each caller owns its own value, so two FTP jobs (the counter upload on its worker and a
// saved session on the interface thread) never share a file name or a folder.
struct FtpContext
{
    QString FtpFitxer; // file name
    QString FtpServidor; // "host" or "host:port"
    QString FtpUsuari;
    QString FtpContrasenya;
    QString FtpDirLocal;
    QString FtpDirServidor;

    std::unique_ptr<FtpSession> session;
};

// Connects with the server, user and password of `ftp`. On success FtpDirLocal and FtpDirServidor
// hold the session's local and server folders, and the answer is yes only if the server folder
// could be read. On failure the context holds no connection.
bool ConnectaFtp(FtpEngine &engine, FtpContext &ftp);
// Enters FtpDirServidor and reads the server's current folder back into it; yes only if both
// succeed.
bool CanviaDirServidorFtp(FtpContext &ftp);
// The same with the local folder FtpDirLocal.
bool CanviaDirLocalFtp(FtpContext &ftp);
// Download and upload FtpFitxer between the two folders. A failed download leaves the local
// file as it was. The outcome may be ignored where nothing depends on it; new callers check it.
FtpStatus BaixaFitxerFtp(FtpContext &ftp);
FtpStatus PujaFitxerFtp(FtpContext &ftp);
// Closes the connection, if any.
void TancaFtp(FtpContext &ftp);

} // namespace tavolin
