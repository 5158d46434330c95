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
bool isHash(const QString &stored);
// An empty stored value means no password; only the empty text matches it.
bool matches(const QString &stored, const QString &normalisedPassword);
// True when a successful login should store a fresh hash in place of `stored`.
bool needsRehash(const QString &stored);

} // namespace Password
