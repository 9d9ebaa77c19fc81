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

Result<QByteArray> signEd25519(const QString &privateKeyPemFile, const QByteArray &data)
{
    QFile keyFile(privateKeyPemFile);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        return Result<QByteArray>::failure(QStringLiteral("cannot read the private key %1").arg(privateKeyPemFile));
    }
    const QByteArray pem = keyFile.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        return Result<QByteArray>::failure(QStringLiteral("%1 is not an Ed25519 private key").arg(privateKeyPemFile));
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    const auto *tbs = reinterpret_cast<const unsigned char *>(data.constData());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, tbs, static_cast<size_t>(data.size())) != 1) {
        return Result<QByteArray>::failure(QStringLiteral("cannot start the signature"));
    }
    QByteArray signature(static_cast<qsizetype>(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length, tbs,
            static_cast<size_t>(data.size())) != 1) {
        return Result<QByteArray>::failure(QStringLiteral("the signature failed"));
    }
    signature.resize(static_cast<qsizetype>(length));
    return signature;
}

Status makeEd25519KeyPair(const QString &privateKeyPemFile, const QString &publicKeyPemFile)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!key) {
        return Status::failure(QStringLiteral("cannot make an Ed25519 key"));
    }
    auto pemOf = [&](bool privatePart) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        const int written = privatePart
            ? PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
            : PEM_write_bio_PUBKEY(bio.get(), key.get());
        char *bytes = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &bytes);
        return written == 1 && size > 0 ? QByteArray(bytes, size) : QByteArray();
    };
    const QByteArray privatePem = pemOf(true);
    const QByteArray publicPem = pemOf(false);
    QFile privateFile(privateKeyPemFile);
    QFile publicFile(publicKeyPemFile);
    // The private key is created readable by its owner alone (never widened afterwards), and an
    // existing key is never overwritten.
    if (privatePem.isEmpty() || publicPem.isEmpty() ||
        !privateFile.open(
            QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        privateFile.write(privatePem) != privatePem.size() || !privateFile.flush() ||
        !publicFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        publicFile.write(publicPem) != publicPem.size() || !publicFile.flush()) {
        return Status::failure(
            QStringLiteral("cannot write the key pair %1, %2").arg(privateKeyPemFile, publicKeyPemFile));
    }
    return {};
}

Result<QByteArray> sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<QByteArray>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return Result<QByteArray>::failure(QStringLiteral("cannot start a SHA-256 digest"));
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) {
            return Result<QByteArray>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        }
        if (n == 0) {
            break;
        }
        EVP_DigestUpdate(ctx.get(), block.constData(), static_cast<size_t>(n));
    }
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(digest.data()), &length);
    digest.resize(static_cast<qsizetype>(length));
    return digest;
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
