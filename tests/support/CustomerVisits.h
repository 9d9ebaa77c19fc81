#pragma once

// Customers' visits to a terminal installed as an operator installs it, on the display of the
// process: the coin comes down a pseudo-terminal, the link and the program start through the
// real shell (stand-ins for the browser and the program), the print goes through a private
// cupsd, the session is saved and recovered in the delivered store, and the session end ends
// the program through the process table and empties the customer's folders.
//
// The end-to-end test runs a visit or two; the sessions benchmark runs a hundred on one
// terminal. Every check of a visit is made here: a failure comes back as its text.

#include "support/CupsServer.h"
#include "support/Doubles.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include <QList>
#include <QString>

#include <memory>

namespace tavolin {
class Terminal;
class WindowSystem;
} // namespace tavolin

namespace tavolin::test {

class CustomerVisits
{
public:
    // `cmake` installs the build; `windowClient` is an X client that shows one window titled
    // by its "polite:TITLE" argument (the customer's program).
    CustomerVisits(QString cmake, QString windowClient);
    ~CustomerVisits();
    CustomerVisits(const CustomerVisits &) = delete;
    CustomerVisits &operator=(const CustomerVisits &) = delete;

    // Installs the build into the folder, starts the print server and the terminal on it. An
    // empty text when it is running, else what failed.
    QString start();

    // One visit of an hour: a coin, a link from the background menu, a print of three pages, a
    // save and a recovery, a program from the applications menu, and the time running out.
    // The clock moves in ticks of `tickMsecs` (the rest of the hour at once when 0), and the
    // event loop runs after each. An empty text when every check held, else the first that
    // failed.
    QString visit(qint64 tickMsecs = 0);

    int visits() const { return m_visits; }

private:
    QString prepareInstalledFolder();
    void tick(qint64 msecs);
    void spend(qint64 msecs, qint64 tickMsecs);

    const QString m_cmake;
    const QString m_windowClient;
    TestFolder m_folder;
    CupsServer m_cups;
    PseudoTerminal m_acceptor;
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<Terminal> m_terminal;
    WindowSystem *m_windows = nullptr;
    QString m_sessionsFolder;
    QList<int> m_jobs;
    qint64 m_programPid = 0;
    int m_visits = 0;
};

} // namespace tavolin::test
