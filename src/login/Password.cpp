#include "Password.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

// OWASP's minimum for Argon2id: 19 MiB of memory and two passes.
constexpr unsigned long long OpsLimit = 2;
constexpr size_t MemLimit = 19u * 1024u * 1024u;

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

namespace Password {

QString normalise(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (QChar ch : typed) {
        char16_t c = ch.unicode();
        if (c == 0x3000)
            c = u' ';
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c = char16_t(c - 0xFF01 + 0x21);
        if (c != u' ')
            out.append(QChar(c));
    }
    return out;
}

QString hash(const QString &password)
{
    if (!ready())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), OpsLimit, MemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(u"$argon2id$"_s);
}

bool matches(const QString &stored, const QString &normalisedPassword)
{
    if (stored.isEmpty())
        return normalisedPassword.isEmpty();
    if (!isHash(stored))
        return normalise(stored) == normalisedPassword;
    if (!ready())
        return false;
    const QByteArray hashed = stored.toLatin1();
    const QByteArray utf8 = normalisedPassword.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool needsRehash(const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (!isHash(stored) || !ready())
        return true;
    const QByteArray hashed = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(hashed.constData(), OpsLimit, MemLimit) != 0;
}

} // namespace Password
