#include "services/CdBurning.h"

#include "common/Money.h"
#include "common/funcions.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCdBurning, "tavolin.cdburning")

namespace tavolin {

qint64 cdPriceMsecs(const QString &minutesText)
{
    const Money minutes = Money::parse(minutesText).value_or(Money());
    return std::max<qint64>(0, minutes.timesRounded(Money::fromUnits(1), 60'000));
}

CdBurning::CdBurning(CdBurner &burner, Charge charge, QObject *parent)
    : QObject(parent)
    , m_burner(burner)
    , m_charge(std::move(charge))
{
    connect(&m_burner, &CdBurner::readyToWrite, this, &CdBurning::readyToWrite);
    connect(&m_burner, &CdBurner::progress, this, &CdBurning::burnProgress);
    connect(&m_burner, &CdBurner::finished, this, &CdBurning::burnEnded);
}

CdBurning::~CdBurning()
{
    m_stopStaging = true;
    if (m_stager.joinable()) {
        m_stager.join();
    }
}

bool CdBurning::stage(const QStringList &items)
{
    if (m_staging || m_burning) {
        return false;
    }
    if (m_stager.joinable()) {
        m_stager.join();
    }
    m_staging = true;
    m_stopStaging = false;
    const QString folder = stagingFolder();
    m_stager = std::thread([this, items, folder]() {
        bool all = QDir().mkpath(folder);
        int copied = 0;
        for (const QString &item : items) {
            if (m_stopStaging) {
                all = false;
                break;
            }
            all = CopiaElement(item, folder) && all;
            ++copied;
            QMetaObject::invokeMethod(
                this,
                [this, copied, total = int(items.size())]() {
                    Q_EMIT stagingProgress(copied, total);
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this,
            [this, all]() {
                stagingEnded(all);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CdBurning::stagingEnded(bool allCopied)
{
    if (m_stager.joinable()) {
        m_stager.join();
    }
    m_staging = false;
    if (!allCopied) {
        qCWarning(lcCdBurning) << "not everything could be copied into the staging folder";
    }
    if (m_emptyPending) {
        emptyNow();
    }
    Q_EMIT stagingFinished(allCopied);
}

void CdBurning::emptyStaging()
{
    if (m_burning || m_staging) {
        m_emptyPending = true;
        m_stopStaging = true;
        return;
    }
    emptyNow();
}

void CdBurning::emptyNow()
{
    m_emptyPending = false;
    const QString folder = stagingFolder();
    if (QFileInfo::exists(folder)) {
        BuidaCarpeta(folder);
    }
    QDir().mkpath(folder);
}

bool CdBurning::startBurn(qint64 priceMsecs, const QString &volumeId)
{
    if (m_burning || m_staging) {
        return false;
    }
    if (!m_burner.startBurn(volumeId)) {
        return false;
    }
    m_burning = true;
    m_sessionOver = false;
    m_writing = false;
    m_price = std::max<qint64>(0, priceMsecs);
    m_charged = 0;
    return true;
}

void CdBurning::readyToWrite()
{
    // Another owner's burn on the same recorder is none of this one's business.
    if (!m_burning) {
        return;
    }
    if (m_sessionOver) {
        m_burner.cancel();
        return;
    }
    m_writing = true;
    m_charged = m_price;
    if (m_charge && m_charged > 0) {
        m_charge(m_charged);
    }
    m_burner.proceed();
    Q_EMIT burnStarted(m_charged);
}

void CdBurning::burnEnded(const BurnResult &result)
{
    if (!m_burning) {
        return;
    }
    m_burning = false;
    m_writing = false;
    bool refunded = false;
    if (result.outcome != BurnOutcome::Written && m_charged > 0) {
        if (m_sessionOver) {
            qCInfo(lcCdBurning) << "the burn failed after its session ended; nothing to give back";
        } else {
            if (m_charge) {
                m_charge(-m_charged);
            }
            refunded = true;
        }
    }
    m_charged = 0;
    qCInfo(lcCdBurning).noquote() << "burn ended:" << burnOutcomeName(result.outcome) << result.detail
                                  << (refunded ? "(price given back)" : "");
    if (m_emptyPending) {
        emptyNow();
    }
    Q_EMIT burnFinished(result, refunded);
}

void CdBurning::sessionEnded()
{
    if (m_burning) {
        m_sessionOver = true;
        if (!m_writing) {
            m_burner.cancel();
        }
    }
    emptyStaging();
}

} // namespace tavolin
