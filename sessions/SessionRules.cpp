/*
 * Pure helpers for the rules that saved-session stores and dialogs share: user-name checks and
 * case folding, folder and password normalisation, validity days and expiry dates, and the
 * "hh:mm:ss" text of a saved time. Each is a free function called on its own, and none keeps state
 * between calls.
 */
#include "sessions/SessionRules.h"

#include "common/DateTime.h"
#include "data/Storage.h"

#include <QRegularExpression>

namespace tavolin::sessions {

bool isDroppedUserNameCharacter(QChar c)
{
    static const QString dropped = QStringLiteral("\\/*:?\"<>| ");
    return dropped.contains(c);
}

bool isValidUserName(const QString &name)
{
    if (name.isEmpty() || name.size() > UserNameMaxLength || name == QLatin1String("..")) {
        return false;
    }
    // Surrogate halves are refused, so every accepted name lies in the Basic Multilingual Plane
    // and size() above counts its characters.
    for (const QChar c : name) {
        if (isDroppedUserNameCharacter(c) || c.isSpace() || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format || c.isSurrogate()) {
            return false;
        }
    }
    return true;
}

QString foldName(const QString &name)
{
    return name.toLower();
}

QString sessionFolder(const QString &sessionsFolder, const QString &storedName)
{
    // The stored name is trimmed, so a name kept with blanks around it still maps to the same
    // folder.
    return sessionsFolder + FolderPrefix + storedName.trimmed();
}

QString normalisedPassword(const QString &typed)
{
    return typed.trimmed();
}

std::optional<int> parseValidityDays(const QString &text)
{
    bool ok = false;
    // toInt accepts a sign, so "-3" parses as -3, which expiryDate() treats as never expiring.
    const int days = text.trimmed().toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return days;
}

QDate expiryDate(const QDate &today, int validityDays)
{
    if (validityDays <= 0) {
        return storage::neverExpires();
    }
    return today.addDays(validityDays);
}

QString formatSavedTime(qint64 msecs)
{
    return datetime::formatHms(msecs);
}

std::optional<qint64> parseSavedTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6}):([0-5][0-9]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const qint64 hours = match.captured(1).toLongLong();
    const qint64 minutes = match.captured(2).toLongLong();
    const qint64 seconds = match.captured(3).toLongLong();
    // "25:10:05" gives ((25*60+10)*60+5)*1000 = 90605000 ms; at most six hour digits keep the
    // product far inside qint64.
    return ((hours * 60 + minutes) * 60 + seconds) * 1000;
}

} // namespace tavolin::sessions
