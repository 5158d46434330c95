#include "Password.h"

#include <sodium.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// OWASP's minimum for Argon2id: 19 MiB of memory and two passes.
constexpr unsigned long long OpsLimit = 2;
constexpr size_t MemLimit = 19u * 1024u * 1024u;
// What crypto_pwhash_str writes besides: one lane, a 16-byte salt and a
// 32-byte hash, both in unpadded Base64.
constexpr quint64 Lanes = 1;
constexpr qsizetype SaltChars = 22;
constexpr qsizetype HashChars = 43;

bool takeLiteral(QStringView &rest, QStringView literal)
{
    if (!rest.startsWith(literal))
        return false;
    rest = rest.sliced(literal.size());
    return true;
}

// A cost as argon2 writes it: digits only, no leading zero. Ten digits hold
// every 32-bit value; more would be refused anyway and could overflow.
std::optional<quint64> takeNumber(QStringView &rest)
{
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    if (digits == 0 || digits > 10 || (digits > 1 && rest[0] == u'0'))
        return std::nullopt;
    quint64 value = 0;
    for (qsizetype i = 0; i < digits; ++i)
        value = value * 10 + (rest[i].unicode() - u'0');
    rest = rest.sliced(digits);
    return value;
}

bool isBase64(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
               c == u'/';
    });
}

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
    return stored.startsWith(u'$') || stored.contains(u"argon2"_s, Qt::CaseInsensitive) || stored.count(u'$') >= 3;
}

bool isCheckableHash(const QString &stored)
{
    QStringView rest(stored);
    if (!takeLiteral(rest, u"$argon2id$v=19$m="))
        return false;
    const std::optional<quint64> memoryKiB = takeNumber(rest);
    if (!memoryKiB || !takeLiteral(rest, u",t="))
        return false;
    const std::optional<quint64> passes = takeNumber(rest);
    if (!passes || !takeLiteral(rest, u",p="))
        return false;
    const std::optional<quint64> lanes = takeNumber(rest);
    if (!lanes || !takeLiteral(rest, u"$"))
        return false;
    if (*memoryKiB > MemLimit / 1024 || *passes > OpsLimit || *lanes > Lanes)
        return false;
    // Costs too small for argon2 are left to libsodium, which refuses them at once.
    return rest.size() == SaltChars + 1 + HashChars && rest[SaltChars] == u'$' && isBase64(rest.first(SaltChars)) &&
           isBase64(rest.sliced(SaltChars + 1));
}

bool matches(const QString &stored, const QString &normalisedPassword)
{
    if (stored.isEmpty())
        return normalisedPassword.isEmpty();
    if (!isHash(stored))
        return normalise(stored) == normalisedPassword;
    if (!isCheckableHash(stored) || !ready())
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
    if (!isHash(stored))
        return true;
    // No login succeeds against a hash that is refused, so there is nothing to replace it with.
    if (!isCheckableHash(stored))
        return false;
    if (!ready())
        return true;
    const QByteArray hashed = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(hashed.constData(), OpsLimit, MemLimit) != 0;
}

} // namespace Password
