// The shared message-state routines, the portable implementation on the
// table-driven AES, the table selection and the public entry points.
#include "crypto/vmac/moo/aes128_vcm.h"

#include <string.h>

#include "crypto/cpu.h"
#include "crypto/vmac/moo/aes128_vcm_internal.h"
#include "crypto/vmac/poly127.h"
#include "crypto/vmac/rijndael.h"

namespace crypto_internal {
namespace {

inline u128 NhSum(const aes128_vcm_state* state) {
  return Make128(state->nh_sum[1], state->nh_sum[0]);
}

// Whether a chunk starting at chunk_start of its part is the first one
// absorbed since reset: text chunks follow every associated-data chunk.
inline bool FirstChunk(const aes128_vcm_state* state, bool text, uint64_t chunk_start) {
  return chunk_start == 0 && (!text || state->aad_length == 0);
}

// Adds one completed block at block_start of its part into the NH sum of
// its chunk (the first block starts the sum afresh); the eighth block
// closes the chunk and absorbs it.
void NhBlock(const aes128_vcm_key* key, aes128_vcm_state* state, bool text, uint64_t block_start,
             const uint8_t* block) {
  const int j = static_cast<int>((block_start >> 4) & 7);
  const u128 product =
      NhProduct(LoadLE64(block), LoadLE64(block + 8), key->nh_key[2 * j], key->nh_key[2 * j + 1]);
  const u128 sum = j == 0 ? product : NhSum(state) + product;
  state->nh_sum[0] = Lo(sum);
  state->nh_sum[1] = Hi(sum);
  if (j == 7) AbsorbChunk(key, state, NhMask(sum), FirstChunk(state, text, block_start - 112));
}

// Closes a part of count bytes: a partial block is zero-padded into the
// sum, then an open chunk of one or more blocks is absorbed.
void SharedFinalize(const aes128_vcm_key* key, aes128_vcm_state* state, uint64_t count, bool text) {
  const int b = static_cast<int>(count % 16);
  int blocks = static_cast<int>((count >> 4) & 7);
  if (b > 0) {
    memset(state->partial + b, 0, 16 - b);
    NhBlock(key, state, text, count - b, state->partial);
    if (blocks == 7) return;  // the padded block closed the chunk
    blocks++;
  }
  if (blocks > 0) {
    AbsorbChunk(key, state, NhMask(NhSum(state)), FirstChunk(state, text, count & ~uint64_t{127}));
  }
}

// The closing of the hash shared by the tag and the derived counter.
u128 CloseHash(const aes128_vcm_key* key, u128 acc, u128 lengths) {
  const u128 x = AddFold(acc, lengths);
  const u128 y = MultiplyFold(x, PolyKey1(key));
  const u128 z = MultiplyFold(y, PolyKey2(key));
  return AddFold(z, y);
}

void Store128(uint8_t out[16], u128 v) {
  const uint64_t lo = Lo(v), hi = Hi(v);
  memcpy(out, &lo, 8);
  memcpy(out + 8, &hi, 8);
}

template <bool kEncrypt>
void CryptUpdate(const VcmPrimitives& p, const aes128_vcm_key* key, aes128_vcm_state* state,
                 const uint8_t* in, int length, uint8_t* out) {
  int done = 0;
  const int a = static_cast<int>(state->data_length % 16);
  if (a > 0 && length > 0) {
    // Continue the open block with the kept keystream.
    done = length < 16 - a ? length : 16 - a;
    uint8_t* ciphertext = state->partial + a;
    if (!kEncrypt) memcpy(ciphertext, in, done);  // before out, which may be in
    for (int i = 0; i < done; i++) out[i] = in[i] ^ state->keystream[a + i];
    if (kEncrypt) memcpy(ciphertext, out, done);
    state->data_length += done;
    if (a + done == 16) NhBlock(key, state, true, state->data_length - 16, state->partial);
  }
  while (length - done >= 16) {
    if (state->data_length % 128 == 0 && length - done >= 128) {
      done += (kEncrypt ? p.encrypt_full_blocks : p.decrypt_full_blocks)(key, state, in + done,
                                                                         length - done, out + done);
      continue;
    }
    uint8_t block[16], keystream[16];
    memcpy(block, in + done, 16);
    p.next_keystream(key, state, keystream);
    for (int i = 0; i < 16; i++) out[done + i] = block[i] ^ keystream[i];
    NhBlock(key, state, true, state->data_length, kEncrypt ? out + done : block);
    state->data_length += 16;
    done += 16;
  }
  if (done < length) {
    // Start a block with the last bytes; its keystream is kept.
    const int r = length - done;
    uint8_t block[16];
    memcpy(block, in + done, r);
    p.next_keystream(key, state, state->keystream);
    for (int i = 0; i < r; i++) out[done + i] = block[i] ^ state->keystream[i];
    memcpy(state->partial, kEncrypt ? out + done : block, r);
    state->data_length += r;
  }
}

}  // namespace

void VcmDeriveKeys(aes128_vcm_key* key,
                   void (*encrypt_blocks)(const aes128_vcm_key* key, const uint8_t* in, int blocks,
                                          uint8_t* out)) {
  uint8_t nh_blocks[128] = {};
  for (int i = 0; i < 8; i++) nh_blocks[16 * i + 12] = static_cast<uint8_t>(i);
  encrypt_blocks(key, nh_blocks, 8, nh_blocks);
  for (int i = 0; i < 16; i++) key->nh_key[i] = LoadLE64(nh_blocks + 8 * i);
  uint8_t poly[16] = {};
  for (int k = 0; k < 2; k++) {
    memset(poly, 0, sizeof(poly));
    poly[8] = 1;
    if (k == 1) poly[12] = 1;
    encrypt_blocks(key, poly, 1, poly);
    key->poly_key[2 * k] = LoadLE64(poly) & kPolyKeyMask;
    key->poly_key[2 * k + 1] = LoadLE64(poly + 8) & kPolyKeyMask;
  }
}

void VcmSetCounter(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* nonce,
                   int length) {
  if (length == 12) {
    aes128_vcm_set_counter12(state, nonce);
    return;
  }
  aes128_vcm_state scratch;
  aes128_vcm_reset(key, &scratch);
  VcmAadUpdate(key, &scratch, nonce, length);
  VcmAadFinalize(key, &scratch);
  const u128 h = CloseHash(key, Make128(scratch.poly_acc[1], scratch.poly_acc[0]),
                           Make128(static_cast<uint64_t>(length % 128) * 8, 0));
  Store128(state->counter, h);
}

void VcmAadUpdate(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* data,
                  int length) {
  int done = 0;
  const int a = static_cast<int>(state->aad_length % 16);
  if (a > 0 && length > 0) {
    done = length < 16 - a ? length : 16 - a;
    memcpy(state->partial + a, data, done);
    state->aad_length += done;
    if (a + done == 16) NhBlock(key, state, false, state->aad_length - 16, state->partial);
  }
  while (length - done >= 16) {
    if (state->aad_length % 128 == 0 && length - done >= 128) {
      // A whole chunk at a chunk boundary, hashed in one step.
      AbsorbChunk(key, state, NhChunk(key, data + done), state->aad_length == 0);
      state->aad_length += 128;
      done += 128;
      continue;
    }
    NhBlock(key, state, false, state->aad_length, data + done);
    state->aad_length += 16;
    done += 16;
  }
  if (done < length) {
    memcpy(state->partial, data + done, length - done);
    state->aad_length += length - done;
  }
}

void VcmAadFinalize(const aes128_vcm_key* key, aes128_vcm_state* state) {
  SharedFinalize(key, state, state->aad_length, false);
}

void VcmEncryptUpdate(const VcmPrimitives& p, const aes128_vcm_key* key, aes128_vcm_state* state,
                      const uint8_t* in, int length, uint8_t* out) {
  CryptUpdate<true>(p, key, state, in, length, out);
}

void VcmDecryptUpdate(const VcmPrimitives& p, const aes128_vcm_key* key, aes128_vcm_state* state,
                      const uint8_t* in, int length, uint8_t* out) {
  CryptUpdate<false>(p, key, state, in, length, out);
}

void VcmFinalize(const VcmPrimitives& p, const aes128_vcm_key* key, aes128_vcm_state* state,
                 uint8_t tag[16]) {
  SharedFinalize(key, state, state->data_length, true);
  // The text counts only with the bits of its last chunk.
  const u128 h = CloseHash(key, Make128(state->poly_acc[1], state->poly_acc[0]),
                           Make128((state->data_length % 128) * 8, state->aad_length * 8));
  uint8_t mask[16];
  p.next_keystream(key, state, mask);
  uint64_t lo, hi;
  memcpy(&lo, mask, 8);
  memcpy(&hi, mask + 8, 8);
  Store128(tag, h + Make128(hi, lo));
}

}  // namespace crypto_internal

namespace {

using crypto_internal::AbsorbChunk;
using crypto_internal::NhChunk;
using crypto_internal::u128;
using crypto_internal::VcmPrimitives;

// --- The portable implementation --------------------------------------------

void IncrementCounter(aes128_vcm_state* state) {
  uint32_t block_counter;
  memcpy(&block_counter, state->counter, 4);
  block_counter++;
  memcpy(state->counter, &block_counter, 4);
}

void PortableNextKeystream(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t out[16]) {
  rijndaelEncrypt(key->round_keys, 10, state->counter, out);
  IncrementCounter(state);
}

void PortableEncryptBlocks(const aes128_vcm_key* key, const uint8_t* in, int blocks, uint8_t* out) {
  for (int i = 0; i < blocks; i++) rijndaelEncrypt(key->round_keys, 10, in + 16 * i, out + 16 * i);
}

// Whole chunks: decryption hashes each chunk from the input before it is
// decrypted, encryption from the output after.
template <bool kEncrypt>
int PortableFullBlocks(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                       int length, uint8_t* out) {
  int done = 0;
  for (; length - done >= 128; done += 128) {
    const bool first = state->aad_length == 0 && state->data_length == 0;
    const u128 input_nh = kEncrypt ? 0 : NhChunk(key, in + done);
    for (int j = 0; j < 8; j++) {
      uint8_t keystream[16];
      PortableNextKeystream(key, state, keystream);
      for (int i = 0; i < 16; i++) out[done + 16 * j + i] = in[done + 16 * j + i] ^ keystream[i];
    }
    AbsorbChunk(key, state, kEncrypt ? NhChunk(key, out + done) : input_nh, first);
    state->data_length += 128;
  }
  return done;
}

constexpr VcmPrimitives kPortable = {PortableNextKeystream, PortableFullBlocks<true>,
                                     PortableFullBlocks<false>};

void PortableSetKey(aes128_vcm_key* key, const uint8_t* key_bytes) {
  rijndaelKeySetupEnc(key->round_keys, key_bytes, 128);
  crypto_internal::VcmDeriveKeys(key, PortableEncryptBlocks);
}

void PortableSetCounter(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* nonce,
                        int length) {
  crypto_internal::VcmSetCounter(key, state, nonce, length);
}

void PortableEncryptUpdate(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                           int length, uint8_t* out) {
  crypto_internal::VcmEncryptUpdate(kPortable, key, state, in, length, out);
}

void PortableDecryptUpdate(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                           int length, uint8_t* out) {
  crypto_internal::VcmDecryptUpdate(kPortable, key, state, in, length, out);
}

void PortableFinalize(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t tag[16]) {
  crypto_internal::VcmFinalize(kPortable, key, state, tag);
}

// --- Selection ----------------------------------------------------------------

// Written once by the load-time initialiser, which runs after the
// capability vector is filled (priority 101) and before any caller.
const aes128_vcm_vtable* selected = &aes128_vcm_vtable_default;

__attribute__((constructor(102))) void initialize() {
  const uint32_t f = TESSEL_ia32cap_P[1] & kTesselCap1Aesni;
  aes128_vcm_vtable_aesni.is_supported = static_cast<int32_t>(f);
  if (f != 0) selected = &aes128_vcm_vtable_aesni;
}

}  // namespace

const aes128_vcm_vtable aes128_vcm_vtable_default = {PortableSetKey,
                                                     PortableSetCounter,
                                                     aes128_vcm_reset,
                                                     PortableEncryptUpdate,
                                                     PortableDecryptUpdate,
                                                     crypto_internal::VcmAadUpdate,
                                                     crypto_internal::VcmAadFinalize,
                                                     PortableFinalize,
                                                     1};

void aes128_vcm_set_key(aes128_vcm_key* key, const uint8_t key_bytes[16]) {
  selected->set_key(key, key_bytes);
}

void aes128_vcm_reset(const aes128_vcm_key* key, aes128_vcm_state* state) {
  state->poly_acc[0] = key->poly_key[0];
  state->poly_acc[1] = key->poly_key[1];
  state->aad_length = 0;
  state->data_length = 0;
}

void aes128_vcm_set_counter12(aes128_vcm_state* state, const uint8_t nonce[12]) {
  state->counter[0] = 1;
  state->counter[1] = state->counter[2] = state->counter[3] = 0;
  memcpy(state->counter + 4, nonce, 12);
}

void aes128_vcm_set_counter(const aes128_vcm_key* key, aes128_vcm_state* state,
                            const uint8_t* nonce, int length) {
  selected->set_counter(key, state, nonce, length);
}

void aes128_vcm_aad_update(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* data,
                           int length) {
  selected->aad_update(key, state, data, length);
}

void aes128_vcm_aad_finalize(const aes128_vcm_key* key, aes128_vcm_state* state) {
  selected->aad_finalize(key, state);
}

void aes128_vcm_encrypt_update(const aes128_vcm_key* key, aes128_vcm_state* state,
                               const uint8_t* in, int length, uint8_t* out) {
  selected->encrypt_update(key, state, in, length, out);
}

void aes128_vcm_decrypt_update(const aes128_vcm_key* key, aes128_vcm_state* state,
                               const uint8_t* in, int length, uint8_t* out) {
  selected->decrypt_update(key, state, in, length, out);
}

void aes128_vcm_finalize(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t tag[16]) {
  selected->finalize(key, state, tag);
}

int aes128_vcm_is_supported(void) { return selected->is_supported; }

const aes128_vcm_vtable* aes128_vcm_impl(void) { return selected; }
