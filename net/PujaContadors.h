#pragma once

#include "common/Regional.h"
#include "platform/FtpEngine.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QTimer;

namespace tavolin {

class IniFile;

// One counter upload, prepared on the interface thread and carried out on a worker.
struct CounterUpload
{
    FtpAccount account;
    QString companyFolder; // tax letter + digits, e.g. "B1234"
    QString programFolder; // where the counter file is written and stays
    QString fileName; // computer name + ".txt"
    QByteArray contents; // the counter file
};

// The counter file: section "settings" with MAQUINA, FECHA, CONEXIONES_TOTALES,
// SESIONES_ABIERTAS, IMPORTE_TOTAL, IMPORTE_PARCIAL, in this order.
// The two takings keys carry the counters crosswise: IMPORTE_TOTAL holds the partial takings
// ("impparcial") and IMPORTE_PARCIAL the total ("imptotal"). The distributor's reader relies on
// exactly this: keep it.
QByteArray counterFile(const QString &computer, const QDateTime &now, const QString &connections,
    const QString &openSessions, const QString &partialTakings, const QString &totalTakings, const Regional &regional);

// The upload when its conditions hold: the web counter box ticked and the tax letter and digits
// non-empty after trimming (and fit to be a folder name). Counters come from `settings`.
std::optional<CounterUpload> prepareCounterUpload(bool ckConsultaContadors, const QString &taxLetter,
    const QString &taxDigits, const IniFile &settings, const QString &computer, const QDateTime &now,
    const QString &programFolder, const Regional &regional);

// Connects, enters "/DocsArbanex/" and the company folder (never creating them), writes the
// counter file into the program folder and uploads it; closes the connection whatever happens.
// `onSession` sees the session while it is open (to cancel it from another thread) and nullptr
// when it closes.
FtpStatus runCounterUpload(
    FtpEngine &engine, const CounterUpload &upload, const std::function<void(FtpSession *)> &onSession = {});

// The console's counter upload: `TmPujaContadors` every 15 minutes, each run prepared on the
// interface thread and carried out on a worker thread, so a slow or silent server never holds
// the clock or the coin poll. A run that finds the previous one still going is skipped.
class CounterUploader : public QObject
{
    Q_OBJECT
public:
    using Prepare = std::function<std::optional<CounterUpload>()>;
    using Engine = std::function<FtpEngine *()>;

    CounterUploader(Engine engine, Prepare prepare, QObject *parent = nullptr);
    // Cancels a run in progress and waits for its worker.
    ~CounterUploader() override;

    QTimer *TmPujaContadors = nullptr;
    void TmPujaContadorsTimer();

    bool running() const;
    // Waits for the run in progress, if any (tests and the program's end).
    void wait();

Q_SIGNALS:
    // From the worker thread, when a run ended (queued to the receiver's thread).
    void finished(bool uploaded);

private:
    Engine m_engine;
    Prepare m_prepare;
    std::thread m_worker;
    mutable std::mutex m_mutex;
    FtpSession *m_session = nullptr;
    bool m_running = false;
    bool m_stopping = false;
};

} // namespace tavolin
