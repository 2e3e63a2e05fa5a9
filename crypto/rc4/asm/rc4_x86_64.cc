// The RC4 kernels for x86-64. The keystream has a path per layout and
// processor: bytes eight at a time for the byte layout; for the word
// layout, sixteen at a time gathered in vector registers on processors
// marked Intel and eight at a time in a 64-bit word elsewhere. All paths
// give the bytes of single RC4 steps.
#include <emmintrin.h>
#include <string.h>

#include "crypto/cpu.h"
#include "crypto/rc4/rc4.h"

namespace {

constexpr uint32_t kByteLayoutMarker = 0xffffffff;
constexpr uint32_t kTesselCap0ByteLayout = 1u << 20;

// One RC4 step over the word layout: advances i and j and returns the
// keystream byte.
inline uint32_t WordStep(uint32_t* s, uint32_t& i, uint32_t& j) {
  i = (i + 1) & 0xff;
  const uint32_t si = s[i];
  j = (j + si) & 0xff;
  const uint32_t sj = s[j];
  s[i] = sj;
  s[j] = si;
  return s[(si + sj) & 0xff];
}

inline uint32_t ByteStep(uint8_t* s, uint32_t& i, uint32_t& j) {
  i = (i + 1) & 0xff;
  const uint8_t si = s[i];
  j = (j + si) & 0xff;
  const uint8_t sj = s[j];
  s[i] = sj;
  s[j] = si;
  return s[(si + sj) & 0xff];
}

void ByteLayout(RC4_KEY* key, size_t len, const uint8_t* in, uint8_t* out, uint32_t& i,
                uint32_t& j) {
  uint8_t* s = reinterpret_cast<uint8_t*>(key->state);
  for (; len >= 8; len -= 8, in += 8, out += 8) {
    uint64_t stream = 0;
    for (int k = 0; k < 8; k++) stream |= static_cast<uint64_t>(ByteStep(s, i, j)) << (8 * k);
    uint64_t data;
    memcpy(&data, in, 8);
    data ^= stream;
    memcpy(out, &data, 8);
  }
  for (size_t k = 0; k < len; k++) out[k] = static_cast<uint8_t>(in[k] ^ ByteStep(s, i, j));
}

// Single steps until the next i is a multiple of group (the group's table
// entries then never wrap past S[255]); returns the bytes taken.
size_t AlignSteps(uint32_t* s, size_t len, const uint8_t* in, uint8_t* out, uint32_t& i,
                  uint32_t& j, uint32_t group) {
  size_t k = 0;
  for (; k < len && ((i + 1) & (group - 1)) != 0; k++) {
    out[k] = static_cast<uint8_t>(in[k] ^ WordStep(s, i, j));
  }
  return k;
}

void WordLayout16(uint32_t* s, size_t len, const uint8_t* in, uint8_t* out, uint32_t& i,
                  uint32_t& j) {
  size_t k = AlignSteps(s, len, in, out, i, j, 16);
  for (; len - k >= 16; k += 16) {
    __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
#define RC4_PAIR(n)                                                     \
  even = _mm_insert_epi16(even, static_cast<int>(WordStep(s, i, j)), n); \
  odd = _mm_insert_epi16(odd, static_cast<int>(WordStep(s, i, j)), n)
    RC4_PAIR(0);
    RC4_PAIR(1);
    RC4_PAIR(2);
    RC4_PAIR(3);
    RC4_PAIR(4);
    RC4_PAIR(5);
    RC4_PAIR(6);
    RC4_PAIR(7);
#undef RC4_PAIR
    const __m128i stream = _mm_or_si128(even, _mm_slli_epi16(odd, 8));
    const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_xor_si128(data, stream));
  }
  for (; k < len; k++) out[k] = static_cast<uint8_t>(in[k] ^ WordStep(s, i, j));
}

void WordLayout8(uint32_t* s, size_t len, const uint8_t* in, uint8_t* out, uint32_t& i,
                 uint32_t& j) {
  size_t k = AlignSteps(s, len, in, out, i, j, 8);
  for (; len - k >= 8; k += 8) {
    uint64_t stream = 0;
    for (int b = 0; b < 8; b++) stream |= static_cast<uint64_t>(WordStep(s, i, j)) << (8 * b);
    uint64_t data;
    memcpy(&data, in + k, 8);
    data ^= stream;
    memcpy(out + k, &data, 8);
  }
  for (; k < len; k++) out[k] = static_cast<uint8_t>(in[k] ^ WordStep(s, i, j));
}

}  // namespace

extern "C" {

void asm_RC4_set_key(RC4_KEY* key, uint64_t len, const uint8_t* key_bytes) {
  const bool byte_layout = (TESSEL_ia32cap_P[0] & kTesselCap0ByteLayout) != 0;
  // An empty key contributes zero bytes rather than dividing by its length.
  const uint8_t zero = 0;
  if (len == 0) {
    key_bytes = &zero;
    len = 1;
  }
  uint8_t s[256];
  for (int k = 0; k < 256; k++) s[k] = static_cast<uint8_t>(k);
  uint32_t j = 0;
  uint64_t pos = 0;
  for (int k = 0; k < 256; k++) {
    j = (j + s[k] + key_bytes[pos]) & 0xff;
    if (++pos == len) pos = 0;
    const uint8_t t = s[k];
    s[k] = s[j];
    s[j] = t;
  }
  if (byte_layout) {
    memcpy(key->state, s, 256);
    key->state[64] = kByteLayoutMarker;
  } else {
    for (int k = 0; k < 256; k++) key->state[k] = s[k];
  }
  key->x = 0;
  key->y = 0;
}

void asm_RC4(RC4_KEY* key, size_t len, const uint8_t* in, uint8_t* out) {
  if (len == 0) return;
  uint32_t i = key->x & 0xff, j = key->y & 0xff;
  uint32_t* s = key->state;
  if (s[64] == kByteLayoutMarker) {
    ByteLayout(key, len, in, out, i, j);
  } else if (len < 16 || ((TESSEL_ia32cap_P[0] & kTesselCap0Intel) != 0 && len < 32)) {
    for (size_t k = 0; k < len; k++) out[k] = static_cast<uint8_t>(in[k] ^ WordStep(s, i, j));
  } else if ((TESSEL_ia32cap_P[0] & kTesselCap0Intel) != 0) {
    WordLayout16(s, len, in, out, i, j);
  } else {
    WordLayout8(s, len, in, out, i, j);
  }
  key->x = i;
  key->y = j;
}

}  // extern "C"
