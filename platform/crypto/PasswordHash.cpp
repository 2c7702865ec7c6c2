#include "PasswordHash.h"

#include <sodium.h>

#include <new>
#include <stdexcept>

namespace crypto {

namespace {

// About 20 ms per hash on a small counter PC: slow enough to make guessing expensive, fast
// enough for a login and for hashing an older file's passwords once at its upgrade.
constexpr unsigned long long kOpsLimit = 3;
constexpr size_t kMemLimit = 16u * 1024 * 1024;

void Init()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

QString HashPassword(const QString &password)
{
    if (password.isEmpty())
        return {};
    Init();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), size_t(utf8.size()), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::bad_alloc();
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    if (!IsPasswordHash(stored))
        return stored.trimmed() == typed;
    Init();
    const QByteArray hash = stored.trimmed().toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

} // namespace crypto
