// Table-driven AES (FIPS 197) for 128-, 192- and 256-bit keys, on 32-bit
// words: the block cipher that keys VMAC and runs the portable AES-128-VCM.
// A schedule is 4 * (rounds + 1) words, each packing four schedule bytes
// big-endian; blocks are read and written as four big-endian columns.
//
//   uint32_t rk[60];
//   int rounds = rijndaelKeySetupEnc(rk, key, 128);  // 0: bad key length
//   rijndaelEncrypt(rk, rounds, in, out);
//
// Nothing is allocated and there is no state besides the constant tables:
// a schedule, once built, may serve any number of threads.
#ifndef CRYPTO_VMAC_RIJNDAEL_H_
#define CRYPTO_VMAC_RIJNDAEL_H_

#include <stdint.h>

extern "C" {

// Return the number of rounds (10, 12 or 14), or 0 when key_bits is not
// 128, 192 or 256, in which case the schedule is not usable.
int rijndaelKeySetupEnc(uint32_t* rk, const uint8_t* key, int key_bits);
// The schedule of the equivalent inverse cipher.
int rijndaelKeySetupDec(uint32_t* rk, const uint8_t* key, int key_bits);

// in and out may be the same block.
void rijndaelEncrypt(const uint32_t* rk, int rounds, const uint8_t in[16], uint8_t out[16]);
void rijndaelDecrypt(const uint32_t* rk, int rounds, const uint8_t in[16], uint8_t out[16]);

}  // extern "C"

namespace crypto_internal {

// The round tables, exposed for their tests. Te0[x] packs (02*S[x], S[x],
// S[x], 03*S[x]) and Td0[x] (0E*Si[x], 09*Si[x], 0D*Si[x], 0B*Si[x]) from
// the most significant byte down; table n is table 0 rotated right by 8n
// bits; Te4 and Td4 hold the (inverse) S-box in all four bytes.
struct RijndaelTables {
  uint32_t Te[5][256];
  uint32_t Td[5][256];
  uint32_t rcon[10];
};
extern const RijndaelTables kRijndaelTables;

}  // namespace crypto_internal

#endif  // CRYPTO_VMAC_RIJNDAEL_H_
