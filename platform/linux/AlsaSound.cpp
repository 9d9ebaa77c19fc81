#include "platform/linux/AlsaSound.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtEndian>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>

Q_LOGGING_CATEGORY(lcSound, "tavolin.sound")

namespace tavolin {

namespace {

constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
constexpr quint16 FormatPcm = 1;
constexpr quint16 FormatExtensible = 0xFFFE;
// Playback gives up when the device takes no data for this long.
constexpr int StallMsecs = 2000;

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

// ALSA reports configuration errors on stderr; a kiosk without a sound card would fill the log.
void quietAlsaErrors(const char *, int, const char *, int, const char *, ...) { }

struct PcmCloser
{
    snd_pcm_t *pcm = nullptr;
    ~PcmCloser()
    {
        if (pcm) {
            snd_pcm_close(pcm);
        }
    }
};

} // namespace

Result<WavSound> parseWav(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return Result<WavSound>::failure(QStringLiteral("not a RIFF/WAVE file"));
    }
    WavSound wav;
    bool haveFormat = false;
    bool haveData = false;
    qsizetype pos = 12;
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const char *chunk = data + pos;
        const qsizetype chunkSize = u32(chunk + 4);
        const qsizetype body = pos + 8;
        const qsizetype available = std::min<qsizetype>(chunkSize, size - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16) {
                return Result<WavSound>::failure(QStringLiteral("short format chunk"));
            }
            quint16 format = u16(data + body);
            if (format == FormatExtensible && available >= 26) {
                format = u16(data + body + 24); // the first bytes of the sub-format GUID
            }
            if (format != FormatPcm) {
                return Result<WavSound>::failure(QStringLiteral("not PCM (format %1)").arg(format));
            }
            wav.channels = u16(data + body + 2);
            wav.sampleRate = static_cast<int>(std::min<quint32>(u32(data + body + 4), 1000000));
            wav.bitsPerSample = u16(data + body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A file cut short still plays what it holds.
            wav.frames = bytes.mid(body, available);
            haveData = true;
        }
        // Chunks are padded to an even size.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat || !haveData) {
        return Result<WavSound>::failure(QStringLiteral("no %1 chunk").arg(haveFormat ? "data" : "format"));
    }
    if (wav.channels != 1 && wav.channels != 2) {
        return Result<WavSound>::failure(QStringLiteral("%1 channels").arg(wav.channels));
    }
    if (wav.bitsPerSample != 8 && wav.bitsPerSample != 16) {
        return Result<WavSound>::failure(QStringLiteral("%1-bit samples").arg(wav.bitsPerSample));
    }
    if (wav.sampleRate <= 0) {
        return Result<WavSound>::failure(QStringLiteral("no sample rate"));
    }
    const int frameBytes = wav.channels * wav.bitsPerSample / 8;
    wav.frames.truncate(wav.frames.size() - wav.frames.size() % frameBytes);
    return wav;
}

AlsaSound::AlsaSound(QString pcmDevice)
    : m_pcmDevice(pcmDevice.toLocal8Bit())
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        snd_lib_error_set_handler(quietAlsaErrors);
    });
    m_worker = std::thread([this] {
        run();
    });
}

AlsaSound::~AlsaSound()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_worker.join();
}

void AlsaSound::play(const QString &wavPath)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = wavPath;
        ++m_generation;
    }
    m_wake.notify_all();
}

void AlsaSound::setFinishedHandler(FinishedHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_finished = std::move(handler);
}

void AlsaSound::run()
{
    for (;;) {
        QString path;
        quint64 generation = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                return m_stopping || m_pending.has_value();
            });
            if (m_stopping) {
                return;
            }
            path = *m_pending;
            m_pending.reset();
            generation = m_generation;
        }
        const Status outcome = playFile(path, generation);
        FinishedHandler finished;
        {
            std::lock_guard lock(m_mutex);
            finished = m_finished;
        }
        if (finished) {
            finished(path, outcome);
        }
    }
}

bool AlsaSound::interrupted(quint64 generation) const
{
    return m_generation.load() != generation;
}

void AlsaSound::pause(int msecs, quint64 generation)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(msecs), [&] {
        return interrupted(generation);
    });
}

Status AlsaSound::playFile(const QString &wavPath, quint64 generation)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes) {
        qCDebug(lcSound) << "no sound file" << wavPath;
        return Status::failure(QStringLiteral("cannot read %1").arg(wavPath));
    }
    const auto wav = parseWav(file.readAll());
    file.close();
    if (!wav) {
        qCWarning(lcSound) << "cannot play" << wavPath << ":" << wav.error();
        return Status::failure(wav.error());
    }

    PcmCloser device;
    // Non-blocking open: a missing or busy device fails at once instead of waiting.
    int err = snd_pcm_open(&device.pcm, m_pcmDevice.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        device.pcm = nullptr;
        const QString error = QStringLiteral("no sound device %1: %2")
                                  .arg(QString::fromLocal8Bit(m_pcmDevice), QString::fromLocal8Bit(snd_strerror(err)));
        if (!m_reportedNoDevice) {
            qCInfo(lcSound).noquote() << error << "- sounds stay silent";
            m_reportedNoDevice = true;
        }
        return Status::failure(error);
    }
    const WavSound &sound = wav.value();
    const snd_pcm_format_t format = sound.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    err = snd_pcm_set_params(device.pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(sound.channels),
        static_cast<unsigned>(sound.sampleRate), 1, 200000);
    if (err < 0) {
        const QString error =
            QStringLiteral("cannot set up the sound device: %1").arg(QString::fromLocal8Bit(snd_strerror(err)));
        qCWarning(lcSound).noquote() << error;
        return Status::failure(error);
    }

    const int frameBytes = sound.channels * sound.bitsPerSample / 8;
    const snd_pcm_uframes_t totalFrames = static_cast<snd_pcm_uframes_t>(sound.frames.size() / frameBytes);
    const snd_pcm_uframes_t chunkFrames = std::max(sound.sampleRate / 20, 1);
    snd_pcm_uframes_t done = 0;
    int stalledMsecs = 0;
    while (done < totalFrames) {
        if (interrupted(generation)) {
            snd_pcm_drop(device.pcm);
            return {};
        }
        const snd_pcm_sframes_t n = snd_pcm_writei(
            device.pcm, sound.frames.constData() + done * frameBytes, std::min(chunkFrames, totalFrames - done));
        if (n == -EAGAIN) {
            // The device is full: wait for room in short steps so that a new sound is not held up.
            const int ready = snd_pcm_wait(device.pcm, 50);
            stalledMsecs = ready == 0 ? stalledMsecs + 50 : 0;
            if (stalledMsecs >= StallMsecs) {
                qCWarning(lcSound) << "the sound device takes no data; giving up" << wavPath;
                return Status::failure(QStringLiteral("sound device stalled"));
            }
            if (ready < 0 && snd_pcm_recover(device.pcm, ready, 1) < 0) {
                return Status::failure(QStringLiteral("sound device failed"));
            }
            continue;
        }
        if (n < 0) {
            err = snd_pcm_recover(device.pcm, static_cast<int>(n), 1);
            if (err < 0) {
                const QString error =
                    QStringLiteral("sound device failed: %1").arg(QString::fromLocal8Bit(snd_strerror(err)));
                qCWarning(lcSound).noquote() << error;
                return Status::failure(error);
            }
            continue;
        }
        stalledMsecs = 0;
        done += static_cast<snd_pcm_uframes_t>(n);
    }

    // Let the queued samples play out, unless a new sound wants the device first.
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(device.pcm, &delay) == 0 && delay > 0) {
        pause(static_cast<int>(delay * 1000 / sound.sampleRate) + 20, generation);
    }
    snd_pcm_drop(device.pcm);
    qCDebug(lcSound) << "played" << wavPath;
    return {};
}

} // namespace tavolin
