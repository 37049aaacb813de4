/*
 * Keeps one process-wide 24-bit seed, which Rnd steps and scales to a fraction and Randomize
 * partly replaces. The seed is a plain global without a lock.
 */
#include "platform/base/random.h"

#include <cstdint>
#include <cstring>

#include "platform/base/datetime.h"

namespace vb {

namespace {
constexpr std::uint32_t initial_seed = 0x50000;
std::uint32_t g_seed = initial_seed;

// From 0x50000 the first step gives 0xB49EC3, and 11837123 / 16777216 is 0.7055475.
void advance() { g_seed = (g_seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu; }
float current() { return static_cast<float>(g_seed) / 16777216.0f; }
}  // namespace

float Rnd(std::optional<float> number) {
    if (number && *number == 0) return current();
    if (number && *number < 0) {
        std::uint32_t bits;
        float f = *number;
        std::memcpy(&bits, &f, sizeof bits);
        g_seed = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
    advance();
    return current();
}

void Randomize(std::optional<double> seed) {
    double v = seed ? *seed : Timer();
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    auto hi = static_cast<std::uint32_t>(bits >> 32);
    std::uint32_t mixed = ((hi ^ (hi >> 16)) & 0xFFFFu) << 8;
    // The old low byte survives, so the same argument repeats a sequence only from the same
    // earlier low byte.
    g_seed = (g_seed & 0xFFu) | mixed;
}

void reset_random_for_testing() { g_seed = initial_seed; }

}  // namespace vb
