#pragma once

#include "common/IniFile.h"
#include "common/Regional.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The four business counters of the settings file, and the e-mail report that tells them on a
// schedule. Everything here is plain logic: the console page shows and resets the counters, and
// CountersReport sends what these functions compose.
namespace tavolin::counters {

// The counters as the settings file holds them, as text ("0" when absent), shown as they stand.
struct Counters
{
    QString sessions; // contaconexions
    QString savedSessions; // contasesionsobertes
    QString partialTakings; // impparcial
    QString totalTakings; // imptotal
};

Counters read(const IniFile &settings);

enum class Counter { Sessions, SavedSessions, PartialTakings, TotalTakings };
// Writes 0 (an integer) and returns the text read back, as the page shows it; the failure when
// the file could not be written.
Result<QString> reset(IniFile &settings, Counter counter);

// The report's periods, by their place in the period list: daily, weekly, every 15 and 30 days.
inline constexpr int PeriodCount = 4;
// Days of a period; nullopt for an index outside the list.
std::optional<int> periodDays(int index);

// What the report needs of the settings: section "correu" and the e-mail account.
struct ReportSettings
{
    QString recipient; // DIRECCIONDESTINATARIO
    QString sender; // DIRECCIONREMITENTE
    QString subject; // ASUNTO
    QStringList copies; // copia1 .. copia4
    QString lastDate; // ULTIM, as the console shows it
    QString nextDate; // SEGUENT
    int periodIndex = 0; // INDEXPERIODE
    QString server; // txtMailServerAddr
    QString user; // txtMailUserName
    QString password; // txtMailPassword
    QString accountSender; // txtMailRemitente
};

// Due when the next date reads as a date that is today or earlier; never when it does not read.
bool isDue(const QString &nextDate, const QDate &today, const Regional &regional);

// The report's subject: ASUNTO, or the standard subject naming the computer when it is empty.
QString subject(const QString &asunto, const QString &computerName);

// The six lines of the report, each ending in CR LF (mail servers refuse bare carriage returns).
QString body(const QDate &today, const QString &computerName, const Counters &counters, const Regional &regional);

// A report sender that is not blank goes out alone (no server, no login: straight to the
// recipient's exchanger or the relay); otherwise the e-mail account and its sender are used.
struct Sender
{
    QString server; // empty: no server of its own
    QString user;
    QString password;
    QString from;
};
Sender sender(const ReportSettings &settings);

// The main recipient first, then every copy that is not empty.
QStringList recipients(const ReportSettings &settings);

struct ScheduleDates
{
    QString last;
    QString next;
};
// After a report went out today: the last date is today and the next one a period later; an
// index outside the periods leaves the next date as it was.
ScheduleDates datesAfterReport(
    const QDate &today, int periodIndex, const QString &currentNext, const Regional &regional);
// When the operator picks a period: the last date becomes today and the next one today plus
// the period, although nothing was sent.
ScheduleDates datesForPeriod(const QDate &today, int periodIndex, const QString &currentNext, const Regional &regional);

} // namespace tavolin::counters
