// Inputs for codec and scanner tests: literal byte strings, and generated
// ones for which the same seed gives the same bytes on every run and machine.
#ifndef TESTING_SAMPLE_DATA_H_
#define TESTING_SAMPLE_DATA_H_

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace testing {

// The bytes with the given values, for fixtures written byte by byte:
// Bytes({0x80, 0x01}).
std::string Bytes(std::initializer_list<int> values);

// n bytes of a pseudo-random sequence: input nothing can compress.
std::string RandomBytes(size_t n, uint32_t seed);

// n bytes drawn at random from alphabet, which must not be empty.
std::string RandomLetters(size_t n, std::string_view alphabet, uint32_t seed);

// Words drawn at random from words and run together, cut to n bytes:
// text-like input with many repeats.
std::string RandomWords(size_t n, std::span<const char* const> words, uint32_t seed);

}  // namespace testing

#endif  // TESTING_SAMPLE_DATA_H_
