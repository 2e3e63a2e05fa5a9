// The RC4 stream cipher: key setup and keystream XOR. Kept for the legacy
// cipher method and for connections handed over with their key state, so
// the layout of RC4_KEY is a contract (see below). A key state belongs to
// one caller at a time; the kernels read only the capability vector.
//
//   RC4_KEY key;
//   RC4_set_key(&key, 16, key_bytes);
//   RC4(&key, len, in, out);
#ifndef CRYPTO_RC4_RC4_H_
#define CRYPTO_RC4_RC4_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// x and y are RC4's indices i and j (0 after key setup; x is the index of
// the last keystream byte). The permutation S is held in one of two
// layouts, chosen at key setup by bit 20 of capability word 0:
//   word layout: word k of state holds S[k] in its low byte;
//   byte layout: S as 256 bytes over words 0-63, and word 64 holding
//     0xFFFFFFFF as the layout's marker (impossible in the word layout).
// Readers of a key state tell the layouts apart by the marker alone.
struct rc4_key_st {
  uint32_t x, y;
  uint32_t state[256];
};
typedef struct rc4_key_st RC4_KEY;

// Sets up key from len key bytes. An empty key schedules as the one-byte
// key 0x00.
void RC4_set_key(RC4_KEY* key, unsigned len, const uint8_t* key_bytes);

// out = in XOR the next len keystream bytes; out may equal in, other
// overlaps are not supported.
void RC4(RC4_KEY* key, size_t len, const uint8_t* in, uint8_t* out);

// The x86-64 kernels behind the two functions above.
void asm_RC4_set_key(RC4_KEY* key, uint64_t len, const uint8_t* key_bytes);
void asm_RC4(RC4_KEY* key, size_t len, const uint8_t* in, uint8_t* out);

}  // extern "C"

#endif  // CRYPTO_RC4_RC4_H_
