/*
 * Supplies the saved-sessions tests with a started terminal whose sessions folder is "BD/" under
 * the controller folder, plus helpers that answer the "Asistent" balloons by polling for the
 * active modal. Once the rig is ready, its tests give the clock credit, then write or read stored
 * sessions. They can do this through the terminal's SavedSessions or straight through a
 * LocalSessionStore on the same folder.
 */
#pragma once

// A started terminal for the saved-sessions tests: the started-terminal rig (its coin acceptor a
// pseudo-terminal) with the delivered sessions store in the controller's BD folder.

#include "admin/Configuracio.h"
#include "admin/console/GeneralPage.h"
#include "data/Storage.h"
#include "sessions/LocalSessionStore.h"
#include "sessions/SavedSessions.h"
#include "sessions/SessionPasswords.h"
#include "support/ModalHelper.h"
#include "support/StartedTerminal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavolin::test {

// Milliseconds, like the remaining-time values of the terminal.
inline constexpr qint64 Minute = 60'000;
inline constexpr qint64 Hour = 60 * Minute;

// Runs `action` once a modal widget named `name` is the active one.
inline void whenModalNamed(const QString &name, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QElapsedTimer clock;
    clock.start();
    // The clock is copied into the lambda, so elapsed time keeps counting from when the helper was
    // called; the helper gives up silently after ProcessWaitMsecs.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, name, action]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (clock.elapsed() > ProcessWaitMsecs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

inline QString balloonText(QWidget *balloon)
{
    auto *label = balloon->findChild<QLabel *>(QStringLiteral("balloonText"));
    // An empty string when the widget has no balloon label.
    return label ? label->text() : QString();
}

inline void pressOk(QWidget *balloon)
{
    if (auto *ok = balloon->findChild<QPushButton *>(QStringLiteral("btnOk"))) {
        ok->click();
    }
}

// Answers the next balloon with OK and keeps its text.
inline void answerBalloon(QString *text, std::function<void(QWidget *)> before = {})
{
    // Balloons are matched by their object name; `before` runs while the balloon is still open,
    // before OK closes it.
    whenModalNamed(QStringLiteral("Asistent"), [text, before](QWidget *balloon) {
        *text = balloonText(balloon);
        if (before) {
            before(balloon);
        }
        pressOk(balloon);
    });
}

struct SessionsRig : StartedTerminal
{
    explicit SessionsRig(const std::function<void(TestPlatform &)> &adjust = {})
        : StartedTerminal(Options{.beforeStart = [adjust](StartedTerminal &rig) {
            if (adjust) {
                adjust(*rig.test);
            }
        }})
    {
        // A rig that failed to start leaves the folders empty and `sessions` null.
        if (!ready) {
            return;
        }
        sessionsFolder = folder.controllerFolder() + QStringLiteral("/BD/");
        // Set on the configuration page before savedSessions() is read, so the terminal uses this
        // folder.
        terminal->configuracio()->general().dirSesionsGuardades->setText(sessionsFolder);
        sessions = terminal->savedSessions();
        working = terminal->configuracio()->documentsFolder();
    }

    QString text(const QString &section, const QString &key) const { return terminal->languageText(section, key); }

    void giveCredit(qint64 msecs)
    {
        bar->setRemainingTime(msecs);
        // Set before ControlaMenus runs, so the menus are refreshed with this value; the clock is
        // started last.
        bar->SesioOberta = -1;
        bar->ControlaMenus();
        bar->startClock();
    }

    bool writeFile(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QList<SavedSession> stored()
    {
        LocalSessionStore store(sessionsFolder);
        // A failed listing also gives an empty list, the same as an empty store.
        return store.list().valueOr({});
    }

    bool saveDirectly(const QString &user, const QString &password, qint64 msecs)
    {
        // Bypasses the terminal: the session gets a hashed password, no expiry and a staging
        // folder holding "kept.txt", and nothing is saved if that folder or file cannot be made.
        LocalSessionStore store(sessionsFolder);
        SavedSession session;
        session.user = user;
        session.password = sessions::storedPassword(password);
        session.remainingMsecs = msecs;
        session.expiry = storage::neverExpires();
        const Result<QString> staging = store.createStagingFolder();
        return staging && writeFile(staging.value() + QStringLiteral("/kept.txt"), "kept") &&
            store.save(session, staging.value()).ok();
    }

    // Settings counters, with 0 for a key that is missing.
    int counter(const QString &key) const { return settings().readInteger(keys::settings, key, 0); }

    QString sessionsFolder;
    QString working;
    SavedSessions *sessions = nullptr;
};

} // namespace tavolin::test
