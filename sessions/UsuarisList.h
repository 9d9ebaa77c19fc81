#pragma once

#include "common/IniFile.h"
#include "common/Regional.h"
#include "sessions/SessionStore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavolin::usuaris {

// The saved-sessions list that the terminals of a fleet share, "usuaris.ini": one section
// "settings" in which every session is four keys written one after the other,
//   <user>_1 = the user name, <user>_2 = the password (a salted hash, or plain text written by an
//   older terminal), <user>_3 = the time "hh:mm:ss", <user>_4 = the expiry as a short date
//   (dd/MM/yyyy), "31/12/1899" for never.
// Older terminals and the operator's hand edits read and write the same file, so new entries are
// appended at the end of the section and every line nobody changes stays as it was.

inline const QString FileName = QStringLiteral("usuaris.ini");
inline const QString Section = QStringLiteral("settings");
inline const QString NeverText = QStringLiteral("31/12/1899");

// The key of one of the four parts (1 to 4) of `user`'s entry.
QString key(const QString &user, int part);

// Whether `user` can be part of the list's key names (besides being a valid user name).
bool isListableName(const QString &user);

// Whether a save under `user` would touch another entry: any of its four keys exists, in any case.
bool nameTaken(const IniDocument &list, const QString &user);

// The entry whose "_1" key matches `user` without regard to case. Its user is the name as the key
// is written; a missing "_2" gives a password that never matches, a time that cannot be read gives
// remainingMsecs -1, an expiry that cannot be read an invalid date.
std::optional<SavedSession> find(const IniDocument &list, const QString &user, const Regional &regional);

// Every entry that has a "_1" key, in file order.
QList<SavedSession> entries(const IniDocument &list, const Regional &regional);

// Appends the four keys of `session` at the end of the section. The caller checked nameTaken().
void append(IniDocument &list, const SavedSession &session, const Regional &regional);

// Removes the four keys of the entry stored as `user`; false when it has no "_1" key.
bool remove(IniDocument &list, const QString &user);

// Whether the entry of `session.user` still holds exactly the texts that were read.
bool holdsUnchanged(const IniDocument &list, const SavedSession &session, const Regional &regional);

// The expiry text as the terminals write it, and read back: the regional short date first, then
// day/month/year with any of the separators / - . and ISO dates. nullopt when it does not read.
QString formatExpiry(const QDate &date, const Regional &regional);
std::optional<QDate> parseExpiry(const QString &text, const Regional &regional);

struct PurgeReport
{
    QStringList removed; // users whose entries expired and went
    QStringList kept; // entries kept because a key is missing or repeated, or the date does not read
};

// Removes the entries that expired before `today`, all four keys of each, grouping the keys by
// the user name before "_1" ... "_4" (never by position, which a hand edit may shift). An entry
// expiring today or never stays; an entry that is incomplete or whose date cannot be read stays
// and is reported.
PurgeReport purgeExpired(IniDocument &list, const QDate &today, const Regional &regional);

} // namespace tavolin::usuaris
