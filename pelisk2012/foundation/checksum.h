#pragma once
// Checksums of texts, as the utility class computes them: the standard CRC-32 (reflected
// polynomial 0xEDB88320) and MD5 (RFC 1321), both over the Windows-1252 codes of the text's
// characters, so the values agree with those the original program stored.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelisk {

// The CRC routines in their published order of calls: build the table, update from all
// ones, finish by complementing.
std::uint32_t CRC32BuildTable(std::uint32_t polynomial, std::uint32_t initial);
std::uint32_t CRC32Update(std::span<const std::uint8_t> bytes, std::uint32_t reg);
std::int32_t CRC32Finish(std::uint32_t reg);

// CRC-32 of a text's Windows-1252 bytes as a signed value ("123456789" gives -873187034).
std::int32_t crc32_of_text(std::string_view utf8);

// MD5 of bytes, and of a text's Windows-1252 bytes, as 32 lower-case hexadecimal digits.
std::string md5_hex(std::span<const std::uint8_t> bytes);
std::string MD5String(std::string_view utf8);

}  // namespace pelisk
