// Variates of other distributions drawn from any generator's uniform
// doubles: Zipf and Yule-Simon (0-based), Poisson, and random strings over
// an alphabet. Stateless; the generator passed in is used by one thread at
// a time. Exponential variates are RandomBase::RandExponential.
#ifndef UTIL_RANDOM_DISTRIBUTIONS_H_
#define UTIL_RANDOM_DISTRIBUTIONS_H_

#include <string>

#include "strings/stringpiece.h"

class RandomBase;

namespace util {
namespace random {

// Zipf of exponent 2, and of exponent a > 1.
int Zipf(RandomBase* rng);
int ZipfA(RandomBase* rng, double a);
// Yule-Simon variates, and those of parameter a > 1.
int Yule(RandomBase* rng);
int YuleA(RandomBase* rng, double a);
// lambda >= 0. Products of uniforms below 50, ratio of uniforms above.
int Poisson(RandomBase* rng, double lambda);
// len characters, each at UnbiasedUniform(alphabet size); len >= 0 and a
// non-empty alphabet when len > 0.
std::string RandomString(RandomBase* rng, int len, StringPiece alphabet);

namespace internal {
// log n!: exact below 20, Stirling's formula from 20 up. n >= 0.
double LogFactorial(int n);
}  // namespace internal

}  // namespace random
}  // namespace util

#endif  // UTIL_RANDOM_DISTRIBUTIONS_H_
