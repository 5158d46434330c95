#pragma once

#include <QString>

// The shared login password. The stored form is a salted Argon2id hash
// (libsodium's crypto_pwhash_str); a stored value that is not such a hash is
// taken as a password kept in the clear by an older system and compared as one.
namespace Password {

// Typed text as compared: full-width ASCII and the ideographic space made
// half-width, then every space removed.
QString normalise(const QString &typed);

// Slow by design (about 30 ms): call it off the user-interface thread where typing waits on it.
QString hash(const QString &password);
// True for a value in hash form, and for one that looks like a damaged hash
// (it begins with "$", names argon2, or keeps the hash's "$" separators): such
// a value is never compared as clear text, so damage cannot turn it into a
// password anyone can read from the file.
bool isHash(const QString &stored);
// True for a hash this program checks: Argon2id as crypto_pwhash_str writes it,
// asking no more memory, passes, lanes, salt or output than hash() uses. Any
// other hash-like value matches nothing, so a hostile settings file cannot make
// one check last seconds or hours.
bool isCheckableHash(const QString &stored);
// An empty stored value means no password; only the empty text matches it.
bool matches(const QString &stored, const QString &normalisedPassword);
// True when a successful login should store a fresh hash in place of `stored`.
bool needsRehash(const QString &stored);

} // namespace Password
