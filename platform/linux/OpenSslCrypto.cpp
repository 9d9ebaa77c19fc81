#include "platform/Crypto.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <memory>

Q_LOGGING_CATEGORY(lcCrypto, "tavolin.crypto")

namespace tavolin::crypto {

namespace {

constexpr int Iterations = 200'000;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
const QLatin1String Scheme("pbkdf2-sha256");

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(HashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
            reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()), iterations,
            EVP_sha256(), HashBytes, reinterpret_cast<unsigned char *>(out.data())) != 1) {
        return {};
    }
    return out;
}

} // namespace

Status verifyEd25519(const QString &publicKeyPemFile, const QByteArray &data, const QByteArray &signature)
{
    QFile keyFile(publicKeyPemFile);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        return Status::failure(QStringLiteral("cannot read the public key %1").arg(publicKeyPemFile));
    }
    const QByteArray pem = keyFile.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        return Status::failure(QStringLiteral("%1 is not an Ed25519 public key").arg(publicKeyPemFile));
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return Status::failure(QStringLiteral("cannot start the signature check"));
    }
    const int verdict = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
        static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
        static_cast<size_t>(data.size()));
    if (verdict != 1) {
        return Status::failure(QStringLiteral("the signature does not match"));
    }
    return {};
}

QString hashPassword(const QString &password)
{
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1) {
        qCCritical(lcCrypto) << "no random bytes for a password salt";
        return {};
    }
    const QByteArray hash = pbkdf2(password, salt, Iterations);
    if (hash.isEmpty()) {
        return {};
    }
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(Scheme + QLatin1Char('$')) && stored.count(QLatin1Char('$')) == 3;
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (!isPasswordHash(stored)) {
        return password == stored;
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10'000'000) {
        return false;
    }
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    const QByteArray actual = pbkdf2(password, salt, iterations);
    return actual.size() == expected.size() && !actual.isEmpty() &&
        CRYPTO_memcmp(actual.constData(), expected.constData(), static_cast<size_t>(actual.size())) == 0;
}

} // namespace tavolin::crypto
