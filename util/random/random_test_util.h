// A generator for tests whose 32-bit draws are scripted and counted.
#ifndef UTIL_RANDOM_RANDOM_TEST_UTIL_H_
#define UTIL_RANDOM_RANDOM_TEST_UTIL_H_

#include <deque>

#include "util/random/random_base.h"

class ScriptedRandom : public RandomBase {
 public:
  explicit ScriptedRandom(std::deque<uint32> words) : words_(words) {}

  ScriptedRandom* Clone() const override { return nullptr; }
  uint8 Rand8() override { return static_cast<uint8>(Rand32()); }
  uint16 Rand16() override { return static_cast<uint16>(Rand32()); }
  uint32 Rand32() override {
    ++draws_;
    if (words_.empty()) return 0;
    const uint32 w = words_.front();
    words_.pop_front();
    return w;
  }
  uint64 Rand64() override {
    const uint64 high = Rand32();
    return (high << 32) | Rand32();
  }

  int draws() const { return draws_; }

 private:
  std::deque<uint32> words_;
  int draws_ = 0;
};

#endif  // UTIL_RANDOM_RANDOM_TEST_UTIL_H_
