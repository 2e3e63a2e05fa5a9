// The AES key schedule record shared by the library's AES kernels: round
// keys in FIPS 197 byte order followed by a round count whose meaning
// belongs to the kernel family that built the schedule (the AES-NI kernels
// store Nr - 1). A schedule is used only by the family that built it; once
// built it is read-only and may serve any number of threads.
#ifndef CRYPTO_AES_AES_H_
#define CRYPTO_AES_AES_H_

#include <stdint.h>

extern "C" {

#define AES_BLOCK_SIZE 16
#define AES_MAXNR 14

struct aes_key_st {
  uint32_t round_keys[4 * (AES_MAXNR + 1)];  // round key i at bytes 16i..16i+15
  unsigned rounds;
};
typedef struct aes_key_st AES_KEY;

}  // extern "C"

#endif  // CRYPTO_AES_AES_H_
