#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>

namespace tavolin::crypto {

// Checks a detached Ed25519 signature (as `openssl pkeyutl -sign -rawin` makes it) of `data`
// against a PEM public key file.
Status verifyEd25519(const QString &publicKeyPemFile, const QByteArray &data, const QByteArray &signature);
// The detached Ed25519 signature of `data` by a PEM private key file.
Result<QByteArray> signEd25519(const QString &privateKeyPemFile, const QByteArray &data);
// A new Ed25519 key pair as PEM files; the private one is readable by its owner alone.
Status makeEd25519KeyPair(const QString &privateKeyPemFile, const QString &publicKeyPemFile);

// The SHA-256 digest (32 bytes) of a file's contents, read in blocks.
Result<QByteArray> sha256OfFile(const QString &path);

// Salted, slow password hashes: "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
QString hashPassword(const QString &password);
bool isPasswordHash(const QString &stored);
// True when `password` matches `stored`. A stored text that is not a hash is an old plain-text
// password: it matches when equal (exactly, case-sensitive), so an upgrade keeps it working.
bool verifyPassword(const QString &password, const QString &stored);

} // namespace tavolin::crypto
