#pragma once

#include "common/Result.h"

#include <QString>

namespace tavolin {

// Version information in the shape the operating-system name table expects.
struct OsVersionInfo
{
    enum Platform { Win32s, Windows9x, WindowsNT, Other };
    Platform platform = Other;
    int major = 0;
    int minor = 0;
    QString servicePack;
    QString description; // the running system's own name, for the log
};

class System
{
public:
    virtual ~System() = default;
    virtual QString computerName() const = 0; // empty when unknown
    virtual QString userName() const = 0;
    virtual OsVersionInfo versionInfo() const = 0;
    // Runs the configured restart command; never waits for it.
    virtual Status restart() = 0;
    // Connects a network share (configured command; %1 drive or mount point, %2 share).
    virtual Status mapShare(const QString &mountPoint, const QString &share) = 0;
    virtual Status unmapShare(const QString &mountPoint) = 0;
};

} // namespace tavolin
