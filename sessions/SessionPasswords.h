#pragma once

#include <QString>

namespace tavolin::sessions {

// The stored form of a customer's new password: a salted hash of the password without the blanks
// around it. Empty when no hash could be made (no random source); such a password is never saved.
QString storedPassword(const QString &typed);

// Whether a typed password opens a saved session. Blanks around the typed and around an old
// plain-text stored password are ignored; a hash was made without them.
bool passwordMatches(const QString &typed, const QString &stored);

} // namespace tavolin::sessions
