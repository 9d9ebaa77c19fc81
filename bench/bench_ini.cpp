// The settings accessor on a realistic settings file: one read of a key, and the write of
// "tempsRestant" that the session clock does once a second. Each has a floor: the same bytes read
// raw, and the same bytes written and flushed to disk.
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "platform/DurableWrite.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tavolin;

namespace {

// About 120 lines: every key of both sections of the main file, with the comments and blank
// lines an operator's file has.
QByteArray settingsFile()
{
    using namespace tavolin::keys;
    QString text = QStringLiteral("; Tavolin, terminal 3\r\n; kept by the console\r\n[settings]\r\n");
    auto add = [&text](const QString &key, const QString &value) {
        text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    };
    add(ruta, QStringLiteral("C:\\Tavolin\\BD\\"));
    add(dirsesionsguardades, QStringLiteral("\\\\servidor\\sesiones"));
    add(RutaXarxa, QStringLiteral("\\\\servidor\\sesiones"));
    add(COM, QStringLiteral("COM1"));
    add(dura, QStringLiteral("30"));
    add(Moneda, QStringLiteral("€"));
    add(Conversion, QStringLiteral("0,05"));
    add(restaimpresio, QStringLiteral("2"));
    add(restagrabacio, QStringLiteral("15"));
    add(dies, QStringLiteral("30"));
    add(tempsminim, QStringLiteral("5"));
    for (const QString &flag : {guardasesio, ckGuardaSesionsFTP, mostraLblImp, mostraLblCd, ckDeepBurner, Reinicia,
             Reinicia1, rbBonificacioHoras, rbBonificacioMonedes, proteccio, ckConsultaContadors}) {
        add(flag, QStringLiteral("1"));
    }
    add(FitLogo, QString());
    add(FitFondo, QStringLiteral("d:\\~TAVO~\\fondos\\fondo.bmp"));
    add(ckPresentacioPWBlank, QStringLiteral("0"));
    add(idioma, QStringLiteral("esp"));
    add(HoraReinici, QStringLiteral("06:30:00"));
    add(HoraReinici1, QStringLiteral("14:05:00"));
    for (int row = 1; row <= BonusRows; ++row) {
        add(datHoraInici(row), QStringLiteral("08:00:00"));
        add(datHoraFi(row), QStringLiteral("10:00:00"));
        add(rxBonHora(row), QStringLiteral("12,5"));
        add(rxMonInici(row), QStringLiteral("1"));
        add(rxMonFi(row), QStringLiteral("2,5"));
        add(rxBonMon(row), QStringLiteral("10"));
    }
    add(password, QStringLiteral("$6$salt$hash"));
    for (const QString &company : {nomEmpresa, direccioEmpresa, poblacioEmpresa, telefonEmpresa}) {
        add(company, QStringLiteral("Cibercafé La Plaça"));
    }
    add(nifEmpresa, QStringLiteral("12345678"));
    add(nifLletra, QStringLiteral("Z"));
    for (const QString &account : {txtServidorFTP, txtUsuariFTP, txtContrasenyaFTP, txtMailServerAddr, txtMailUserName,
             txtMailPassword, txtMailRemitente}) {
        add(account, QStringLiteral("cuenta@example.com"));
    }
    add(contaconexions, QStringLiteral("1520"));
    add(contasesionsobertes, QStringLiteral("3"));
    add(impparcial, QStringLiteral("0"));
    add(imptotal, QStringLiteral("1520,5"));
    add(tempsRestant, QStringLiteral("00:05:30"));
    text += QStringLiteral("\r\n; the counters report\r\n[correu]\r\n");
    add(DIRECCIONDESTINATARIO, QStringLiteral("operador@example.com"));
    add(DIRECCIONREMITENTE, QString());
    add(ASUNTO, QString());
    for (int n = 1; n <= CopyRecipients; ++n) {
        add(copia(n), QString());
    }
    add(ULTIM, QStringLiteral("25/12/2005"));
    add(SEGUENT, QStringLiteral("26/12/2005"));
    add(INDEXPERIODE, QStringLiteral("0"));
    // Language and layout notes an operator left behind.
    for (int i = 0; i < 33; ++i) {
        text += QStringLiteral("; nota %1: revisar la impresora del puesto %1\r\n").arg(i);
    }
    return IniDocument::fromText(text).toBytes();
}

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;

    Fixture()
        : path(keys::infoTavolinPath(dir.path()))
        , bytes(settingsFile())
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            qFatal("cannot write the settings file");
        }
    }
};

void BM_IniReadKey(benchmark::State &state)
{
    Fixture fixture;
    const IniFile ini(fixture.path);
    for (auto _ : state) {
        QString value = ini.readString(keys::settings, keys::tempsRestant);
        benchmark::DoNotOptimize(value);
    }
    state.counters["lines"] = double(fixture.bytes.count('\n'));
    state.counters["bytes"] = double(fixture.bytes.size());
}
BENCHMARK(BM_IniReadKey);

// Floor of the read: the same file's bytes, opened and read raw.
void BM_RawFileRead(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        QFile f(fixture.path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open");
            break;
        }
        QByteArray bytes = f.readAll();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_RawFileRead);

void BM_IniWriteTempsRestant(benchmark::State &state)
{
    Fixture fixture;
    IniFile ini(fixture.path);
    qint64 msecs = 3'600'000;
    for (auto _ : state) {
        msecs -= 1000;
        if (!ini.writeTime(keys::settings, keys::tempsRestant, msecs)) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_IniWriteTempsRestant)->UseRealTime();

// Between the two: the same bytes through the atomic durable write, without the INI work.
void BM_DurableWriteBytes(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        if (!writeFileDurably(fixture.path, fixture.bytes, false)) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_DurableWriteBytes)->UseRealTime();

// Floor of the write: the same bytes written over a file in place and flushed to disk.
void BM_WriteFsync(benchmark::State &state)
{
    Fixture fixture;
    const QByteArray name = QFile::encodeName(fixture.path);
    for (auto _ : state) {
        const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool ok = fd >= 0 &&
            ::write(fd, fixture.bytes.constData(), size_t(fixture.bytes.size())) == fixture.bytes.size() &&
            ::fsync(fd) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!ok) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_WriteFsync)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
