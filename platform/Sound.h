#pragma once

#include <QString>

namespace tavolin {

// Asynchronous playback of a WAV file. Never blocks the caller; a missing file or a missing
// sound device plays nothing.
class Sound
{
public:
    virtual ~Sound() = default;
    virtual void play(const QString &wavPath) = 0;
};

} // namespace tavolin
