// Regions of code compiled for an instruction set beyond the baseline, so
// that one source file holds a kernel for each set it supports:
//
//   TESSEL_TARGET_BEGIN("avx")
//   #include "crypto/sha/asm/sha1_vector.inc"
//   TESSEL_TARGET_END
//
// Every function declared in the region gets the target: through g++'s
// target pragmas, or clang's attribute pragma (clang has no target pragma).
#ifndef CRYPTO_TARGET_REGION_H_
#define CRYPTO_TARGET_REGION_H_

#define TESSEL_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define TESSEL_TARGET_BEGIN(isa) \
  TESSEL_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define TESSEL_TARGET_END TESSEL_PRAGMA(clang attribute pop)
#else
#define TESSEL_TARGET_BEGIN(isa) TESSEL_PRAGMA(GCC push_options) TESSEL_PRAGMA(GCC target(isa))
#define TESSEL_TARGET_END TESSEL_PRAGMA(GCC pop_options)
#endif

#endif  // CRYPTO_TARGET_REGION_H_
