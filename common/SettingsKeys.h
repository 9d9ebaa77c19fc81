#pragma once

#include <QString>

// Names of the three settings files, their sections and their keys. Keys keep the spelling the
// files have always used (including "direcotrilectura"); the accessor matches them without regard
// to case and surrounding blanks, so the spelling here is the one new files are written with.
namespace tavolin::keys {

// Files, relative to the controller's folder.
inline const QString infoTavolinIni = QStringLiteral("infoTavolin.ini");
inline const QString ftpFolder = QStringLiteral("ftp");
inline const QString configFtpIni = QStringLiteral("configftp.ini");
inline const QString verIni = QStringLiteral("ver.ini");

inline QString infoTavolinPath(const QString &controllerFolder)
{
    return controllerFolder + QLatin1Char('/') + infoTavolinIni;
}
inline QString configFtpPath(const QString &controllerFolder)
{
    return controllerFolder + QLatin1Char('/') + ftpFolder + QLatin1Char('/') + configFtpIni;
}
inline QString verIniPath(const QString &controllerFolder)
{
    return controllerFolder + QLatin1Char('/') + ftpFolder + QLatin1Char('/') + verIni;
}

// Sections. All three files use "settings"; infoTavolin.ini also has "correu".
inline const QString settings = QStringLiteral("settings");
inline const QString correu = QStringLiteral("correu");

// infoTavolin.ini [settings]: paths and databases.
inline const QString ruta = QStringLiteral("ruta");
inline const QString dirsesionsguardades = QStringLiteral("dirsesionsguardades");
inline const QString RutaXarxa = QStringLiteral("RutaXarxa");

// Coin acceptor, prices and charges.
inline const QString COM = QStringLiteral("COM");
inline const QString dura = QStringLiteral("dura");
inline const QString Moneda = QStringLiteral("Moneda");
inline const QString Conversion = QStringLiteral("Conversion");
inline const QString restaimpresio = QStringLiteral("restaimpresio");
inline const QString restagrabacio = QStringLiteral("restagrabacio");

// Saved sessions.
inline const QString dies = QStringLiteral("dies");
inline const QString tempsminim = QStringLiteral("tempsminim");
inline const QString guardasesio = QStringLiteral("guardasesio");
inline const QString ckGuardaSesionsFTP = QStringLiteral("ckGuardaSesionsFTP");

// Kiosk display and idle presentation.
inline const QString mostraLblImp = QStringLiteral("mostraLblImp");
inline const QString mostraLblCd = QStringLiteral("mostraLblCd");
inline const QString FitLogo = QStringLiteral("FitLogo");
inline const QString FitFondo = QStringLiteral("FitFondo");
inline const QString ckPresentacioPW = QStringLiteral("ckPresentacioPW");
// The kiosk's readers have always asked for the key with one trailing blank. It is the same key
// (names are matched trimmed); the constant exists so those readers keep their exact spelling.
inline const QString ckPresentacioPWBlank = QStringLiteral("ckPresentacioPW ");
inline const QString ckDeepBurner = QStringLiteral("ckDeepBurner");
inline const QString idioma = QStringLiteral("idioma");

// Daily restart.
inline const QString Reinicia = QStringLiteral("Reinicia");
inline const QString HoraReinici = QStringLiteral("HoraReinici");
inline const QString Reinicia1 = QStringLiteral("Reinicia1");
inline const QString HoraReinici1 = QStringLiteral("HoraReinici1");

// Happy-hour bonuses: four rows of each numbered key, `row` from 1 to 4.
inline constexpr int BonusRows = 4;
inline const QString rbBonificacioHoras = QStringLiteral("rbBonificacioHoras");
inline const QString rbBonificacioMonedes = QStringLiteral("rbBonificacioMonedes");
inline QString datHoraInici(int row)
{
    return QStringLiteral("datHoraInici") + QString::number(row);
}
inline QString datHoraFi(int row)
{
    return QStringLiteral("datHoraFi") + QString::number(row);
}
inline QString rxBonHora(int row)
{
    return QStringLiteral("rxBonHora") + QString::number(row);
}
inline QString rxMonInici(int row)
{
    return QStringLiteral("rxMonInici") + QString::number(row);
}
inline QString rxMonFi(int row)
{
    return QStringLiteral("rxMonFi") + QString::number(row);
}
inline QString rxBonMon(int row)
{
    return QStringLiteral("rxBonMon") + QString::number(row);
}

// Protection and administration.
inline const QString proteccio = QStringLiteral("proteccio");
inline const QString password = QStringLiteral("password");

// Operator's company data.
inline const QString nomEmpresa = QStringLiteral("nomEmpresa");
inline const QString direccioEmpresa = QStringLiteral("direccioEmpresa");
inline const QString poblacioEmpresa = QStringLiteral("poblacioEmpresa");
inline const QString telefonEmpresa = QStringLiteral("telefonEmpresa");
inline const QString nifEmpresa = QStringLiteral("nifEmpresa");
inline const QString nifLletra = QStringLiteral("nifLletra");

// FTP account for shared saved sessions and the counter upload.
inline const QString ckConsultaContadors = QStringLiteral("ckConsultaContadors");
inline const QString txtServidorFTP = QStringLiteral("txtServidorFTP");
inline const QString txtUsuariFTP = QStringLiteral("txtUsuariFTP");
inline const QString txtContrasenyaFTP = QStringLiteral("txtContrasenyaFTP");

// E-mail account.
inline const QString txtMailServerAddr = QStringLiteral("txtMailServerAddr");
inline const QString txtMailUserName = QStringLiteral("txtMailUserName");
inline const QString txtMailPassword = QStringLiteral("txtMailPassword");
inline const QString txtMailRemitente = QStringLiteral("txtMailRemitente");

// Counters and session state.
inline const QString contaconexions = QStringLiteral("contaconexions");
inline const QString contasesionsobertes = QStringLiteral("contasesionsobertes");
inline const QString impparcial = QStringLiteral("impparcial");
inline const QString imptotal = QStringLiteral("imptotal");
// The access code that zeroes the total takings, as a salted hash.
inline const QString codiImpTotal = QStringLiteral("codiImpTotal");
inline const QString tempsRestant = QStringLiteral("tempsRestant");
// The coin acceptor's messages read from the line and not yet credited (absent when none).
inline const QString monederPendents = QStringLiteral("monederPendents");

// infoTavolin.ini [correu]: the counters report.
inline const QString DIRECCIONDESTINATARIO = QStringLiteral("DIRECCIONDESTINATARIO");
inline const QString DIRECCIONREMITENTE = QStringLiteral("DIRECCIONREMITENTE");
inline const QString ASUNTO = QStringLiteral("ASUNTO");
inline constexpr int CopyRecipients = 4;
inline QString copia(int n)
{
    return QStringLiteral("copia") + QString::number(n);
}
inline const QString ULTIM = QStringLiteral("ULTIM");
inline const QString SEGUENT = QStringLiteral("SEGUENT");
inline const QString INDEXPERIODE = QStringLiteral("INDEXPERIODE");

// ftp/configftp.ini [settings]: the update account and the installed release.
inline const QString servidor = QStringLiteral("servidor");
inline const QString usuari = QStringLiteral("usuari");
inline const QString contrasenya = QStringLiteral("contrasenya");
inline const QString direcotrilectura = QStringLiteral("direcotrilectura");
inline const QString fitxerVer = QStringLiteral("fitxerVer");
inline const QString fitxerApp = QStringLiteral("fitxerApp");
inline const QString verpc = QStringLiteral("verpc");

// ftp/ver.ini [settings]: the release offered by the update server.
inline const QString verftp = QStringLiteral("verftp");

} // namespace tavolin::keys
