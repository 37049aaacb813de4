#pragma once
// Rnd and Randomize with the runtime's own generator (a 24-bit linear congruential
// sequence), so that a seeded sequence repeats the values the original program drew.

#include <optional>

namespace vb {

// Rnd(): the next number in [0, 1). Rnd(0): the last number again. Rnd(negative): the same
// number for the same argument (the sequence restarts from it).
float Rnd(std::optional<float> number = std::nullopt);
// Randomize(n) mixes n into the seed; Randomize() uses Timer.
void Randomize(std::optional<double> seed = std::nullopt);
// Back to the state of a fresh program (first Rnd() is 0.7055475).
void reset_random_for_testing();

}  // namespace vb
