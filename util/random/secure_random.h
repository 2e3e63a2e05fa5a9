// SecureRandom: the interface of generators whose output must be
// unpredictable (keys, nonces, tokens). Beyond RandomBase it has a traits
// record, explicit seeding and saving and restoring of the whole state.
// Seeding reads seed_size bytes from a kernel random device, pads them with
// time, host name and process id up to max_seed_size, hands them to
// SeedGenerator and wipes every copy. Generators are not thread-safe; share
// one through SecureRandomThreadsafeWrapper.
#ifndef UTIL_RANDOM_SECURE_RANDOM_H_
#define UTIL_RANDOM_SECURE_RANDOM_H_

#include "base/integral_types.h"
#include "util/random/random_base.h"

class RandFile;

class SecureRandom : public RandomBase {
 public:
  // One constant record per class.
  struct Traits {
    uint32 object_size;    // the generator object's size; informational
    uint32 seed_size;      // bytes of fresh entropy a seeding reads
    uint32 max_seed_size;  // the largest seed SeedGenerator accepts
    uint64 state_size;     // bytes of the GetState/SetState buffer
  };

  // Constructor tags of the implementations: how to seed.
  struct SeedNone {};
  struct SeedURandom {};
  struct SeedRandom {};
  struct SeedString {};
  struct SeedWeakRandomSources {};

  ~SecureRandom() override = 0;

  SecureRandom* Clone() const override = 0;

  virtual const Traits* GetTraits() const = 0;
  // Replaces the state by one derived from len bytes of seed.
  virtual void SeedGenerator(const uint8* seed, int len) = 0;
  // Writes / reads the full state, GetTraits()->state_size bytes.
  virtual void GetState(uint8* out) const = 0;
  virtual void SetState(const uint8* in) = 0;

  uint32 SeedSize() const { return GetTraits()->seed_size; }
  uint32 MaxSeedSize() const { return GetTraits()->max_seed_size; }

  // Seed from /dev/urandom or /dev/random. Seeding always happens; false
  // means fewer than 8 bytes of kernel entropy went into it.
  bool SeedWithURandom();
  bool SeedWithRandom();
  // Seeds from time and process id only, with a warning. seed_size >= 8.
  void SeedWithWeakRandomSources();
  bool SeedFromRandFile(RandFile* file);
};

// A SecureRandom that can also fold more material into its running state.
class SecureRandomMixable : public SecureRandom {
 public:
  virtual void AddSeedToGenerator(const uint8* seed, int len) = 0;
};

namespace random_internal {
// Zeroes a stretch of stack below the caller, where seeding left secrets.
void WipeStack();
}  // namespace random_internal

#endif  // UTIL_RANDOM_SECURE_RANDOM_H_
