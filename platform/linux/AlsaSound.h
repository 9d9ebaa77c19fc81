#pragma once

#include "common/Result.h"
#include "platform/Sound.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tavolin {

// The sample data of a PCM WAV file.
struct WavSound
{
    int channels = 0; // 1 or 2
    int sampleRate = 0;
    int bitsPerSample = 0; // 8 (unsigned) or 16 (signed, little-endian)
    QByteArray frames; // interleaved, whole frames only
};

// Reads a RIFF/WAVE file holding uncompressed PCM, 8 or 16 bits, mono or stereo, any rate.
Result<WavSound> parseWav(const QByteArray &bytes);

// Plays WAV files through ALSA on one worker thread. play() only hands the path over: the file
// is read and the device opened on the worker, so the caller never waits. A new sound stops
// the one playing and replaces one still waiting, as an asynchronous system sound does. With
// no device or no file nothing plays and nothing is shown.
class AlsaSound final : public Sound
{
public:
    explicit AlsaSound(QString pcmDevice = QStringLiteral("default"));
    ~AlsaSound() override;

    void play(const QString &wavPath) override;

    // Called on the worker thread after each sound with its outcome (for tests and diagnostics).
    using FinishedHandler = std::function<void(const QString &wavPath, const Status &outcome)>;
    void setFinishedHandler(FinishedHandler handler);

private:
    void run();
    Status playFile(const QString &wavPath, quint64 generation);
    bool interrupted(quint64 generation) const;
    // Waits up to `msecs`, returning early when a new sound or the end is due.
    void pause(int msecs, quint64 generation);

    const QByteArray m_pcmDevice;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<QString> m_pending;
    bool m_stopping = false;
    std::atomic<quint64> m_generation{0};
    FinishedHandler m_finished;
    bool m_reportedNoDevice = false;
    std::thread m_worker;
};

} // namespace tavolin
