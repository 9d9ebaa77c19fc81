#include "sessions/SessionPasswords.h"

#include "platform/Crypto.h"
#include "sessions/SessionRules.h"

namespace tavolin::sessions {

QString storedPassword(const QString &typed)
{
    return crypto::hashPassword(normalisedPassword(typed));
}

bool passwordMatches(const QString &typed, const QString &stored)
{
    if (stored == NoPassword) {
        return false;
    }
    const QString password = normalisedPassword(typed);
    if (crypto::isPasswordHash(stored)) {
        return crypto::verifyPassword(password, stored);
    }
    // A store written before passwords were hashed kept them as typed, blanks included.
    return crypto::verifyPassword(password, stored.trimmed());
}

} // namespace tavolin::sessions
