// DES (FIPS 46-3) and triple-DES (SP 800-67, E-D-E): the key schedule, the
// block functions on two 32-bit words, ECB and CBC drivers and the two
// triple-DES CFB modes. Blocks are held as two words, word 0 read
// little-endian from bytes 0-3 and word 1 from bytes 4-7; every caller
// loads and stores them that way. Nothing allocates, fails or keeps state
// outside its arguments: a schedule may be read by any number of threads,
// an IV (and CFB position) belongs to one stream at a time.
//
//   DES_key_schedule ks;
//   DES_set_key(&key, &ks);
//   DES_ncbc_encrypt(in, out, len, &ks, &iv, DES_ENCRYPT);
#ifndef CRYPTO_DES_DES_H_
#define CRYPTO_DES_DES_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// An 8-byte key or block. The low bit of each key byte is its parity bit
// and takes no part in the schedule.
typedef uint8_t DES_cblock[8];

// The 16 round keys in round order. Round key i is FIPS 46-3's K(i+1) as
// eight 6-bit groups G1..G8, each group's first bit lowest: deslong[0]
// holds G1, G3, G5, G7 at bits 2-7, 10-15, 18-23, 26-31; deslong[1] holds
// G2, G4, G6 at bits 6-11, 14-19, 22-27 and G8 split with its first two
// bits at 30-31 and its last four at 0-3. All other bits are zero.
struct DES_key_schedule {
  struct {
    uint32_t deslong[2];
  } ks[16];
};

#define DES_ENCRYPT 1
#define DES_DECRYPT 0

// Fills schedule from key. Parity is ignored; neither parity nor weak keys
// are tested.
void DES_set_key(const DES_cblock* key, DES_key_schedule* schedule);
// The same as DES_set_key.
void DES_set_key_unchecked(const DES_cblock* key, DES_key_schedule* schedule);

// Sets the low bit of each key byte so the byte has odd parity.
void DES_set_odd_parity(DES_cblock* key);

// One full DES operation in place: initial permutation, 16 rounds with the
// round keys in order (enc non-zero) or reverse order, final permutation.
void DES_encrypt1(uint32_t data[2], const DES_key_schedule* schedule, int enc);
// The 16 rounds alone, on a block already through the initial permutation
// (word 0 the right half, word 1 the left); the block is left ready for the
// final permutation, which undoes the initial one.
void DES_encrypt2(uint32_t data[2], const DES_key_schedule* schedule, int enc);
// Triple-DES E-D-E in place: data = E(ks3, D(ks2, E(ks1, data))).
void DES_encrypt3(uint32_t data[2], const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                  const DES_key_schedule* ks3);
// The inverse of DES_encrypt3: data = D(ks1, E(ks2, D(ks3, data))).
void DES_decrypt3(uint32_t data[2], const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                  const DES_key_schedule* ks3);

// One block of single DES; in may equal out.
void DES_ecb_encrypt(const DES_cblock* in, DES_cblock* out, const DES_key_schedule* schedule,
                     int enc);
// One block of triple DES (DES_encrypt3 or DES_decrypt3); in may equal out.
void DES_ecb3_encrypt(const DES_cblock* in, DES_cblock* out, const DES_key_schedule* ks1,
                      const DES_key_schedule* ks2, const DES_key_schedule* ks3, int enc);

// CBC over length bytes, ivec updated to the last ciphertext block. In
// encryption a final partial block is padded with zeros and written whole
// (the output holds length rounded up to 8); in decryption the input holds
// whole blocks and only length bytes are written. in may equal out.
void DES_ncbc_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                      const DES_key_schedule* schedule, DES_cblock* ivec, int enc);
void DES_ede3_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                          const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                          const DES_key_schedule* ks3, DES_cblock* ivec, int enc);
// Two-key triple DES: DES_ede3_cbc_encrypt with ks3 = ks1.
void DES_ede2_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                          const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                          DES_cblock* ivec, int enc);

// Triple-DES CFB with a 64-bit feedback register, byte by byte; *num is
// the position in the current keystream block (0 starts a new one) and,
// with ivec, carries a stream across calls. A negative length does
// nothing. in may equal out.
void DES_ede3_cfb64_encrypt(const uint8_t* in, uint8_t* out, long length,
                            const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                            const DES_key_schedule* ks3, DES_cblock* ivec, int* num, int enc);
// Triple-DES CFB with numbits (1-64) of feedback per step. Each step
// consumes and produces (numbits + 7) / 8 whole bytes; input left over
// that is shorter than a step is not processed. numbits outside 1-64 does
// nothing. in may equal out.
void DES_ede3_cfb_encrypt(const uint8_t* in, uint8_t* out, int numbits, long length,
                          const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                          const DES_key_schedule* ks3, DES_cblock* ivec, int enc);

}  // extern "C"

#endif  // CRYPTO_DES_DES_H_
