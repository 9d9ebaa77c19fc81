#include "admin/Counters.h"

#include "common/SettingsKeys.h"

namespace tavolin::counters {

namespace {

const QString &keyOf(Counter counter)
{
    switch (counter) {
    case Counter::Sessions:
        return keys::contaconexions;
    case Counter::SavedSessions:
        return keys::contasesionsobertes;
    case Counter::PartialTakings:
        return keys::impparcial;
    case Counter::TotalTakings:
        break;
    }
    return keys::imptotal;
}

QString counterText(const IniFile &settings, const QString &key)
{
    return settings.readString(keys::settings, key, QStringLiteral("0"));
}

} // namespace

Counters read(const IniFile &settings)
{
    return {counterText(settings, keys::contaconexions), counterText(settings, keys::contasesionsobertes),
        counterText(settings, keys::impparcial), counterText(settings, keys::imptotal)};
}

Result<QString> reset(IniFile &settings, Counter counter)
{
    const Status written = settings.writeInteger(keys::settings, keyOf(counter), 0);
    if (!written) {
        return Result<QString>::failure(written.error());
    }
    return counterText(settings, keyOf(counter));
}

std::optional<int> periodDays(int index)
{
    static constexpr int days[PeriodCount] = {1, 7, 15, 30};
    if (index < 0 || index >= PeriodCount) {
        return std::nullopt;
    }
    return days[index];
}

bool isDue(const QString &nextDate, const QDate &today, const Regional &regional)
{
    const auto due = regional.parseDate(nextDate);
    return due && *due <= today;
}

QString subject(const QString &asunto, const QString &computerName)
{
    if (!asunto.isEmpty()) {
        return asunto;
    }
    return QStringLiteral("INFORMACION DE CONTADORES DEL ORDENADOR ") + computerName;
}

QString body(const QDate &today, const QString &computerName, const Counters &counters, const Regional &regional)
{
    const QStringList lines{
        QStringLiteral("FECHA: ") + regional.formatDate(today),
        QStringLiteral("ORDENADOR: ") + computerName,
        QStringLiteral("CONEXIONES TOTALES: ") + counters.sessions,
        QStringLiteral("SESIONES ABIERTAS: ") + counters.savedSessions,
        QStringLiteral("IMPORTE TOTAL: ") + counters.totalTakings,
        QStringLiteral("IMPORTE PARCIAL: ") + counters.partialTakings,
    };
    return lines.join(QLatin1String("\r\n"));
}

Sender sender(const ReportSettings &settings)
{
    const QString own = settings.sender.trimmed();
    if (!own.isEmpty()) {
        return {{}, {}, {}, own};
    }
    return {settings.server, settings.user, settings.password, settings.accountSender.trimmed()};
}

QStringList recipients(const ReportSettings &settings)
{
    QStringList all{settings.recipient.trimmed()};
    for (const QString &copy : settings.copies) {
        if (!copy.trimmed().isEmpty()) {
            all.append(copy.trimmed());
        }
    }
    return all;
}

ScheduleDates datesAfterReport(
    const QDate &today, int periodIndex, const QString &currentNext, const Regional &regional)
{
    const auto days = periodDays(periodIndex);
    return {regional.formatDate(today), days ? regional.formatDate(today.addDays(*days)) : currentNext};
}

ScheduleDates datesForPeriod(const QDate &today, int periodIndex, const QString &currentNext, const Regional &regional)
{
    return datesAfterReport(today, periodIndex, currentNext, regional);
}

} // namespace tavolin::counters
