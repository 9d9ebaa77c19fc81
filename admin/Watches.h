#pragma once

#include "admin/RestrictionRules.h"
#include "common/ProgramNames.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class QTimer;

namespace tavolin {

class RestrictionStore;
class Terminal;

// The process watch (MiraProcesos, every 500 ms): one snapshot per pass, the no-credit rule,
// a row in Aplicacions for every survivor and the copy limits, then a trim of the heap.
// It runs only while the terminal is protected and the console is closed; the console starts
// and stops it. The rows are read once and kept until the store says they may have changed.
class ProcessWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMsecs = 500;

    ProcessWatch(Terminal &terminal, RestrictionStore &store, QObject *parent = nullptr);

    QTimer *MiraProcesos = nullptr;
    void MiraProcesosTimer();

    // The names that survive while there is no credit (if they have a row): the system's seven,
    // what the kiosk starts itself (slide show, restart and share commands), and with the user
    // scope the kiosk user's own session programs.
    const programnames::ProgramList &alwaysAllowed() const { return m_alwaysAllowed; }

    // How many processes the last pass asked to end (or, logging only, would have).
    int lastEnded() const { return m_lastEnded; }

private:
    bool readRules();
    void trim();

    Terminal &m_terminal;
    RestrictionStore &m_store;
    programnames::ProgramList m_alwaysAllowed;
    restrictions::RuleTable m_rules;
    bool m_ends = true;
    QSet<qint64> m_reported; // logged once while only logging
    std::optional<quint64> m_rulesRevision;
    bool m_rulesFailed = false;
    int m_lastEnded = 0;
    size_t m_heapAfterTrim = 0;
};

class WindowSystem;

// One pass of the window watch over `windows`: for each caption (in lower case, in table order)
// the first window whose title holds it is asked to close, without waiting for it. Windows of
// process `self`, and windows asked less than `askAgainMsecs` before `now` (kept in `asked`,
// which forgets windows that have gone), are passed over. Returns the windows asked.
QList<quint64> closeCaptionedWindows(WindowSystem &windows, const QStringList &captions, QHash<quint64, qint64> &asked,
    qint64 now, qint64 self, qint64 askAgainMsecs);

// The window watch (TmTancaFinestres, every 200 ms): per Captions row, the first top-level
// window whose title holds the row's text is asked to close. The request is sent without
// waiting for the window; a window that has not gone is asked again at most once a second, and
// meanwhile the row moves on to the next matching window. The kiosk's own windows are never
// touched, whatever their titles.
class WindowWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMsecs = 200;
    static constexpr qint64 AskAgainMsecs = 1000;

    WindowWatch(Terminal &terminal, RestrictionStore &store, QObject *parent = nullptr);

    QTimer *TmTancaFinestres = nullptr;
    void TmTancaFinestresTimer();

    // The windows asked to close by the last pass.
    const QList<quint64> &lastAsked() const { return m_lastAsked; }

private:
    bool readCaptions();

    Terminal &m_terminal;
    RestrictionStore &m_store;
    QStringList m_captions;
    std::optional<quint64> m_captionsRevision;
    bool m_captionsFailed = false;
    QHash<quint64, qint64> m_asked; // window -> monotonic msecs of the last request
    QList<quint64> m_lastAsked;
};

} // namespace tavolin
