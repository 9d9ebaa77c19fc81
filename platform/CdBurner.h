#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

namespace tavolin {

// How a burn ended. Only Written and Failed have written to the target; the others stopped
// before anything was written.
enum class BurnOutcome {
    Written, // the image is complete on the target
    NoTarget, // no recordable drive was found, or the configured target cannot be opened
    NoWritableMedium, // the drive holds no blank disc
    TooBig, // the staged files do not fit on the disc
    Cancelled, // stopped before writing began
    Failed, // writing began and did not complete
};

struct BurnResult
{
    BurnOutcome outcome = BurnOutcome::Failed;
    QString detail; // the library's own explanation, for the log
    qint64 imageBytes = 0; // size of the image that was (or would have been) written

    bool wroteToTarget() const { return outcome == BurnOutcome::Written || outcome == BurnOutcome::Failed; }
};

// The outcome's name, for the log.
QString burnOutcomeName(BurnOutcome outcome);

// What a look at the target found.
struct TargetReport
{
    bool present = false; // a drive or an image target can be opened
    bool blankMedium = false; // it holds a medium that can be written
    qint64 freeBytes = 0; // room on that medium
    QString address; // the drive or image file that a burn would use
    QString detail; // why it is not present or not writable, for the log
};

// The CD recorder and its staging folder: whatever is in the staging folder is burned as an
// ISO 9660 image with Joliet and Rock Ridge names. Work runs on a worker thread, one job at a
// time; the signals arrive on the thread that owns the burner.
//
// A burn stops before writing and emits readyToWrite() once the target, its medium and the
// image size have been checked. Nothing is written until proceed() is called, so a caller can
// take the price exactly when, and only if, the writing begins; cancel() ends it there instead.
// Writing itself cannot be interrupted: once it has begun, the burn runs to its end.
class CdBurner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The folder whose tree a burn writes.
    virtual QString stagingFolder() const = 0;

    // From startBurn() until finished() has been emitted.
    virtual bool isBurning() const = 0;

    // Looks for the target (the first recordable drive, or the configured one) and its medium;
    // answers with targetChecked(). Returns false, and checks nothing, while a burn runs.
    virtual bool checkTarget() = 0;

    // Starts a burn of the staging folder under `volumeId` (A-Z, 0-9 and "_"). Returns false
    // when a burn is already under way. A look at the target that is still running is let
    // finish first.
    virtual bool startBurn(const QString &volumeId) = 0;

    // Answers readyToWrite(): write, or stop without writing.
    virtual void proceed() = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    void targetChecked(const tavolin::TargetReport &report);
    void readyToWrite(qint64 imageBytes);
    void progress(int percent);
    void finished(const tavolin::BurnResult &result);
};

} // namespace tavolin

Q_DECLARE_METATYPE(tavolin::BurnResult)
Q_DECLARE_METATYPE(tavolin::TargetReport)
