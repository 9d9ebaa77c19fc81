#pragma once

#include "platform/CdBurner.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tavolin {

// The percentage of a libisoburn "Writing:" progress line ("xorriso : UPDATE : Writing:
// 8192s 31.8% fifo 100% buf 50%"), rounded down; nullopt for any other line.
std::optional<int> writingPercent(const QByteArray &line);

// A volume id as ISO 9660 accepts it: upper-case A-Z, digits and "_", at most 32 characters.
QByteArray isoVolumeId(const QString &text);

// The CD recorder through libisoburn's xorriso API, in process, on a worker thread per job.
//
// The target is either empty (the first drive a device scan finds), a drive address such as
// "/dev/sr1", or "stdio:PATH", an image file. An image is written to PATH + ".part", always a
// fresh file, and renamed over PATH once it is complete, so a failed burn never leaves a torn
// image behind and the previous one stays until a new one is whole. An image target has no
// medium of its own: it takes at most `imageCapacityBytes` (0: as much as the disk holds).
//
// libburn keeps global state, so jobs of every burner in the process take turns.
class LibisoburnCdBurner final : public CdBurner
{
    Q_OBJECT
public:
    struct Settings
    {
        QString stagingFolder;
        QString target;
        qint64 imageCapacityBytes = 0;
    };

    explicit LibisoburnCdBurner(Settings settings, QObject *parent = nullptr);
    // Stops a burn that has not begun writing; one that is writing is waited for, so that a
    // paid disc is not ruined by the program's end.
    ~LibisoburnCdBurner() override;

    QString stagingFolder() const override { return m_settings.stagingFolder; }
    bool isBurning() const override { return m_burning; }
    bool checkTarget() override;
    bool startBurn(const QString &volumeId) override;
    void proceed() override;
    void cancel() override;

private:
    enum class Answer { Waiting, Proceed, Cancel };
    struct Job
    {
        bool burn = false;
        QByteArray volumeId;
    };

    void launch(const Job &job);
    // On the owner's thread, once the worker has returned.
    void jobEnded(bool burn, const TargetReport &report, const BurnResult &result);

    // Worker side.
    void run(const Job &job);
    // Waits for proceed() or cancel(); true to write.
    bool waitForAnswer();
    void postProgress(int percent);

    const Settings m_settings;
    bool m_burning = false;
    bool m_checking = false;
    std::optional<QByteArray> m_pendingBurn; // a burn asked for while a check ran
    std::thread m_worker;

    std::mutex m_mutex;
    std::condition_variable m_answered;
    Answer m_answer = Answer::Waiting;
    std::atomic<int> m_lastPercent{-1};
};

} // namespace tavolin
