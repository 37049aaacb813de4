#pragma once
// The string cipher: a text enciphered under a key text into upper-case hexadecimal digits
// and back. It is a stored-data format (the settings file keeps its database password in
// it, and older user records their passwords), so both directions follow the original
// exactly: six Windows-1252 bytes per 64-bit block, a Skipjack-shaped block cipher whose
// four key bytes enter every round, 16 hexadecimal digits per block.

#include <cstdint>
#include <string>
#include <string_view>

namespace pelisk {

// 16 upper-case hexadecimal characters per started group of six characters; empty for an
// empty text.
std::string EncryptString(std::string_view text, std::string_view key);
// The plain text, without leading and trailing blanks. Never fails: ill-formed cipher text
// deciphers to whatever the algorithm gives.
std::string DecryptString(std::string_view cipher, std::string_view key);

// The block pieces, for tests: G and its inverse under a key, and one block each way.
struct CipherKey {
    std::uint8_t k[4] = {0, 0, 0, 0};
};
CipherKey CipherKeySchedule(std::string_view key);
std::uint16_t CipherG(std::uint16_t w, const CipherKey& key);
std::uint16_t CipherGInverse(std::uint16_t w, const CipherKey& key);
void encrypt_block(std::uint16_t w[4], const CipherKey& key);
void decrypt_block(std::uint16_t w[4], const CipherKey& key);

}  // namespace pelisk
