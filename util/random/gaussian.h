// Standard normal variates. RandomGaussian uses the polar method over a
// generator it does not own: one accepted pair of uniforms gives two
// variates, the second kept for the next call. ZGaussian is the ziggurat
// method over 128 levels, with a constant table: its fast path needs one
// 32-bit draw, one look-up and one multiplication. Not thread-safe (the
// table is constant and shared).
#ifndef UTIL_RANDOM_GAUSSIAN_H_
#define UTIL_RANDOM_GAUSSIAN_H_

#include "base/integral_types.h"

class ACMRandom;
class RandomBase;
class SecureRandom;

class RandomGaussian {
 public:
  RandomGaussian() : has_saved_(false), saved_(0) {}
  RandomGaussian(const RandomGaussian&) = delete;
  RandomGaussian& operator=(const RandomGaussian&) = delete;
  virtual ~RandomGaussian();

  // Mean 0, variance 1.
  virtual double RndGaussian();
  // A uniform in [0, 1) from the underlying generator.
  virtual double GetRandomDouble() = 0;

 private:
  bool has_saved_;  // saved_ waits for the next call
  double saved_;
};

// Uniforms from ACMRandom::RndFloat.
class ACMRandomGaussian : public RandomGaussian {
 public:
  explicit ACMRandomGaussian(ACMRandom* random) : random_(random) {}
  double GetRandomDouble() override;

 private:
  ACMRandom* random_;  // not owned
};

// Uniforms from RandDouble of a secure generator.
class SecureRandomGaussian : public RandomGaussian {
 public:
  explicit SecureRandomGaussian(SecureRandom* random) : random_(random) {}
  double GetRandomDouble() override;

 private:
  SecureRandom* random_;  // not owned
};

// Uniforms from RandFloat of any generator.
class BaseRandomGaussian : public RandomGaussian {
 public:
  explicit BaseRandomGaussian(RandomBase* random) : random_(random) {}
  double GetRandomDouble() override;

 private:
  RandomBase* random_;  // not owned
};

class ZGaussian {
 public:
  // Three 128-entry arrays of the ziggurat set-up (r = 3.442619855899,
  // v = 9.91256303526217e-3, scale 2^31).
  struct Table {
    int32 kn[128];  // acceptance thresholds
    float wn[128];  // widths
    float fn[128];  // density values
  };

  // A standard normal variate: the fast test, then Fallback.
  static double Normal(RandomBase* rng);
  // Completes a draw at level iz with signed value hz whose fast test
  // failed.
  static double Fallback(int iz, int hz, RandomBase* rng);

  // Computes the table in double; the generator under tools/ writes it.
  static void GenerateTable(Table* out);

  static const Table zg_;
};

#endif  // UTIL_RANDOM_GAUSSIAN_H_
