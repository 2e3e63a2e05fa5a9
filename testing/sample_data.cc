#include "testing/sample_data.h"

#include <random>

namespace testing {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int b : values) s.push_back(static_cast<char>(b));
  return s;
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::string RandomLetters(size_t n, std::string_view alphabet, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

std::string RandomWords(size_t n, std::span<const char* const> words, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % words.size()];
  s.resize(n);
  return s;
}

}  // namespace testing
