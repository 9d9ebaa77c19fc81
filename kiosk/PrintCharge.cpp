#include "kiosk/PrintCharge.h"

#include "common/Money.h"
#include "common/Regional.h"

#include <algorithm>

namespace tavolin::print {

namespace {

// Pages charged for a job or document of unknown length.
constexpr int UnknownPages = 2;
constexpr qint64 MsecsPerMinute = 60'000;

std::optional<Money> price(const QString &minutesPerPage)
{
    const auto minutes = Money::parse(minutesPerPage);
    if (!minutes || *minutes < Money()) {
        return std::nullopt;
    }
    return minutes;
}

} // namespace

int pagesToCharge(const QList<int> &documentPages, int statedPages)
{
    int counted = 0;
    int unknown = 0;
    for (int pages : documentPages) {
        if (pages > 0) {
            counted += pages;
        } else {
            ++unknown;
        }
    }
    if (documentPages.isEmpty()) {
        unknown = 1;
    }
    if (unknown == 0) {
        return counted;
    }
    if (statedPages > 0) {
        return statedPages;
    }
    return counted + UnknownPages * unknown;
}

bool isFreePrice(const QString &minutesPerPage)
{
    if (minutesPerPage == QLatin1String("0")) {
        return true;
    }
    const auto minutes = Money::parse(minutesPerPage);
    return minutes && minutes->isZero();
}

std::optional<qint64> chargeMsecs(const QString &minutesPerPage, int pages, int copies)
{
    const auto minutes = price(minutesPerPage);
    if (!minutes) {
        return std::nullopt;
    }
    return minutes->timesRounded(Money::fromUnits(qint64(std::max(pages, 0)) * std::max(copies, 1)), MsecsPerMinute);
}

QString chargeMinutesText(const QString &minutesPerPage, int pages, int copies, const Regional &regional)
{
    const auto minutes = price(minutesPerPage);
    if (!minutes) {
        return {};
    }
    return (*minutes * (qint64(std::max(pages, 0)) * std::max(copies, 1))).toString(regional);
}

bool creditCovers(qint64 remainingMsecs, qint64 chargeMsecs)
{
    const qint64 shown = remainingMsecs / 1000 * 1000;
    return shown - chargeMsecs > 0;
}

const PrintLedger::Entry *PrintLedger::find(const QString &uuid) const
{
    const auto it = m_entries.find(uuid);
    return it == m_entries.end() ? nullptr : &it->second;
}

void PrintLedger::add(const QString &uuid, State state, int pages, qint64 chargeMsecs)
{
    forget(uuid);
    m_entries[uuid] = Entry{state, pages, chargeMsecs};
    if (state == State::Waiting) {
        m_questions.push_back(uuid);
    } else if (state == State::Accepted) {
        m_acceptedOrder.append(uuid);
    }
}

void PrintLedger::setState(const QString &uuid, State state)
{
    const auto it = m_entries.find(uuid);
    if (it == m_entries.end()) {
        return;
    }
    std::erase(m_questions, uuid);
    m_acceptedOrder.removeAll(uuid);
    it->second.state = state;
    if (state == State::Waiting) {
        m_questions.push_front(uuid);
    } else if (state == State::Accepted) {
        m_acceptedOrder.append(uuid);
    }
}

void PrintLedger::forget(const QString &uuid)
{
    std::erase(m_questions, uuid);
    m_acceptedOrder.removeAll(uuid);
    m_entries.erase(uuid);
}

std::optional<QString> PrintLedger::takeNextQuestion()
{
    if (isAsking() || m_questions.empty()) {
        return std::nullopt;
    }
    const QString uuid = m_questions.front();
    setState(uuid, State::Asking);
    return uuid;
}

bool PrintLedger::isAsking() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const auto &entry) {
        return entry.second.state == State::Asking;
    });
}

QList<QString> PrintLedger::accepted() const
{
    return m_acceptedOrder;
}

} // namespace tavolin::print
