#pragma once
// Passwords kept as salted Argon2id hashes (libsodium), never as their text.

#include <QString>

namespace crypto {

// Whether a stored value is one of our hashes (anything else is a password kept as text by
// an older file).
bool IsPasswordHash(const QString &stored);
// A fresh salted hash of `password`; an empty password stays empty (no password). Throws
// std::bad_alloc when the memory the hash needs cannot be had.
QString HashPassword(const QString &password);
// Whether `typed` is the password `stored` keeps: a hash is verified, a value an older file
// kept as text is compared trimmed, as the program always did.
bool PasswordMatches(const QString &stored, const QString &typed);

} // namespace crypto
