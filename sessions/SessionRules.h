#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tavolin::sessions {

// The rules every saved-session store and dialog shares, whatever keeps the sessions.

inline constexpr int UserNameMaxLength = 8;
inline constexpr int PasswordMaxLength = 15;

// A session's working folder is the sessions folder + this + the stored user name, with no
// separator between them ("Carpeta de trabajoANA").
inline const QString FolderPrefix = QStringLiteral("Carpeta de trabajo");

// The characters the user-name fields drop as they are typed: \ / * : ? " < > | and the blank.
bool isDroppedUserNameCharacter(QChar c);

// A user name becomes part of a folder name, so it must be one plain name: not empty, at most
// UserNameMaxLength characters, none of the dropped characters, no other white space or control
// characters, and not "..". Checked again at Accept, since a paste passes the key filter by.
bool isValidUserName(const QString &name);

// The form in which names are compared: two names are one when their folded forms are equal,
// without regard to case, accented letters included ("ANA" and "ana", "Ñu" and "ñu"). The same
// folding as the database's tavolin_lower().
QString foldName(const QString &name);

// The folder of the session saved under `storedName` (the name as the store holds it, never as
// typed at recovery: folder names are case-sensitive here). `sessionsFolder` ends in '/'.
QString sessionFolder(const QString &sessionsFolder, const QString &storedName);

// The stored password of a session that lost it (a hand-edited list without the password key):
// no typed password opens it. A line break, which no stored value can hold.
inline const QString NoPassword = QStringLiteral("\n");

// Blanks around a password are never part of it, at save and at recovery alike.
QString normalisedPassword(const QString &typed);

// The validity setting ("dies") as a whole number of days; nullopt when it is not one.
std::optional<int> parseValidityDays(const QString &text);

// The last day on which a session saved `today` may be recovered: today + days, or the
// never-expiring date when days is zero or negative.
QDate expiryDate(const QDate &today, int validityDays);

// A saved time as the stores keep it: "hh:mm:ss" with the seconds truncated and hours beyond 23
// as they are ("25:10:00").
QString formatSavedTime(qint64 msecs);

// Reads "h:mm:ss" with any number of hour digits, minutes and seconds below 60; blanks around
// it are ignored. nullopt for anything else.
std::optional<qint64> parseSavedTime(const QString &text);

} // namespace tavolin::sessions
