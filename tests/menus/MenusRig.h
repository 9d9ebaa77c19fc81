#pragma once

// A started terminal over the delivered files, for the customer menus and their console pages.

#include "app/Terminal.h"
#include "data/CreaCampsiTaules.h"
#include "data/Database.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"

#include <QAbstractButton>
#include <QLabel>

#include <memory>

namespace tavolin::test {

struct MenusRig
{
    TestFolder folder;
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<Terminal> terminal;

    // `settings` is the initial infoTavolin.ini; `prepare` may change data.mdb before the start.
    bool start(
        const QByteArray &settings = "[settings]\r\ndura=30\r\n", const std::function<void(Database &)> &prepare = {})
    {
        if (!installDeliveredFiles(folder) || !folder.write(QStringLiteral("controller/infoTavolin.ini"), settings)) {
            return false;
        }
        if (prepare) {
            Database db;
            if (!db.open(dataMdb())) {
                return false;
            }
            // The tables as the start-up upgrade leaves them (it finds nothing more to do then).
            CreaCampsiTaules(db);
            prepare(db);
        }
        test = std::make_unique<TestPlatform>(folder);
        terminal = std::make_unique<Terminal>(folder.controllerFolder(), *test->platform);
        clickModalButton(QStringLiteral("btnOk")); // the coin acceptor of this rig has no device
        return terminal->start() == Terminal::StartOutcome::Running;
    }
    QString dataMdb() const { return folder.controllerFolder() + QStringLiteral("/BD/data.mdb"); }
    RecordingShell &shell() { return *test->shell; }

    ~MenusRig()
    {
        if (terminal) {
            terminal->endProgram();
        }
    }
};

// Answers the next balloon with `button`, keeping its text.
inline void answerBalloon(const QString &button, QString *text = nullptr)
{
    whenModal([button, text](QWidget *modal) {
        if (auto *label = modal->findChild<QLabel *>(QStringLiteral("balloonText")); label && text) {
            *text = label->text();
        }
        if (auto *b = modal->findChild<QAbstractButton *>(button)) {
            b->click();
        }
    });
}

} // namespace tavolin::test
