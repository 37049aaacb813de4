#pragma once
// User passwords: stored as salted slow hashes (Argon2id through libsodium, its interactive
// limits). A row of an older database still holds the password enciphered by the string
// cipher; it is checked once that way and then replaced by a hash.

#include <string>
#include <string_view>

namespace fintaro {

// The stored form of a password. Raises vb::Error 7 when memory for the hash runs out.
std::string HashSenha(std::string_view senha);

enum class ConferenciaSenha { Errada, Certa, CertaCifraAntiga };
// Checks a typed password against the stored text: a hash by its own rule, anything else as
// the old cipher (deciphered with an empty key and compared exactly).
ConferenciaSenha ConferirSenha(std::string_view armazenada, std::string_view digitada);

bool EhHashSenha(std::string_view armazenada);

}  // namespace fintaro
