#include "crypto/vmac/vmac.h"

#include <string.h>

#include "crypto/vmac/poly127.h"
#include "crypto/vmac/rijndael.h"

namespace {

using crypto_internal::AddFold;
using crypto_internal::Hi;
using crypto_internal::kPolyKeyMask;
using crypto_internal::Lo;
using crypto_internal::Make128;
using crypto_internal::MultiplyFold;
using crypto_internal::NhMask;
using crypto_internal::NhProduct;
using crypto_internal::Reduce127;
using crypto_internal::u128;

constexpr int kBlock = 128;
constexpr uint64_t kP64 = 0xfffffffffffffeffull;  // 2^64 - 257

static_assert(sizeof(vmac_ctx_t) == 392 && alignof(vmac_ctx_t) == 8,
              "callers copy contexts as 392 bytes");

uint64_t LoadBE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v = (v << 8) | p[i];
  return v;
}

inline uint64_t LoadLE64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

void Encrypt(const vmac_ctx_t* ctx, const uint8_t in[16], uint8_t out[16]) {
  rijndaelEncrypt(ctx->aes_key_schedule, 10, in, out);
}

// NH of the first 16 * pairs bytes of m, high word masked to 62 bits.
inline u128 Nh(const uint8_t* m, int pairs, const uint64_t* k) {
  u128 sum = 0;
  for (int i = 0; i < pairs; i++) {
    sum += NhProduct(LoadLE64(m + 16 * i), LoadLE64(m + 16 * i + 8), k[2 * i], k[2 * i + 1]);
  }
  return NhMask(sum);
}

inline u128 PolyKey(const vmac_ctx_t* ctx) { return Make128(ctx->poly_key[0], ctx->poly_key[1]); }

inline u128 Accumulator(const vmac_ctx_t* ctx) {
  return Make128(ctx->poly_accumulator[0], ctx->poly_accumulator[1]);
}

// The polynomial step of one block: the first block of a message is added
// to the key, every later one multiplies the accumulator first.
inline u128 PolyStep(u128 y, u128 key, u128 nh, bool first) {
  return first ? y + nh : AddFold(MultiplyFold(y, key), nh);
}

// NH of a 1-127 byte tail zero-padded to whole 16-byte pairs.
u128 TailNh(const uint8_t* m, unsigned int r, const uint64_t* k) {
  uint8_t padded[kBlock] = {};
  memcpy(padded, m, r);
  return Nh(padded, static_cast<int>((r + 15) / 16), k);
}

uint64_t L3Hash(const vmac_ctx_t* ctx, u128 y, unsigned int r) {
  const u128 reduced = Reduce127(y + (u128{8u * r} << 64));
  constexpr u128 kDivisor = (u128{1} << 64) - (u128{1} << 32);
  const u128 a = (reduced / kDivisor + ctx->l3_key[0]) % kP64;
  const u128 b = (reduced % kDivisor + ctx->l3_key[1]) % kP64;
  return static_cast<uint64_t>(a * b % kP64);
}

// Hashes n whole blocks into y. first: y is the key and no block of the
// message was absorbed yet.
u128 HashBlocks(const vmac_ctx_t* ctx, const uint8_t* m, unsigned int n, u128 y, bool first) {
  const u128 key = PolyKey(ctx);
  for (unsigned int i = 0; i < n; i++, m += kBlock) {
    __builtin_prefetch(m + kBlock / 2, 0, 0);
    __builtin_prefetch(m + kBlock, 0, 0);
    y = PolyStep(y, key, Nh(m, 8, ctx->nh_key), first && i == 0);
  }
  return y;
}

}  // namespace

void vmac_set_key(const uint8_t user_key[16], vmac_ctx_t* ctx) {
  rijndaelKeySetupEnc(ctx->aes_key_schedule, user_key, 128);
  uint8_t in[16] = {}, out[16];
  in[0] = 0x80;
  for (int k = 0; k < 8; k++) {
    in[15] = static_cast<uint8_t>(k);
    Encrypt(ctx, in, out);
    ctx->nh_key[2 * k] = LoadBE64(out);
    ctx->nh_key[2 * k + 1] = LoadBE64(out + 8);
  }
  in[0] = 0xc0;
  in[15] = 0;
  Encrypt(ctx, in, out);
  ctx->poly_key[0] = ctx->poly_accumulator[0] = LoadBE64(out) & kPolyKeyMask;
  ctx->poly_key[1] = ctx->poly_accumulator[1] = LoadBE64(out + 8) & kPolyKeyMask;
  in[0] = 0xe0;
  for (uint8_t k = 0;; k++) {
    in[15] = k;
    Encrypt(ctx, in, out);
    const uint64_t k0 = LoadBE64(out), k1 = LoadBE64(out + 8);
    if (k0 < kP64 && k1 < kP64) {
      ctx->l3_key[0] = k0;
      ctx->l3_key[1] = k1;
      break;
    }
  }
  memset(ctx->pad_nonce, 0xff, 8);
  memset(ctx->pad_nonce + 8, 0, 8);
  ctx->first_block_done = 0;
}

void vhash_update(const uint8_t* m, unsigned int mbytes, vmac_ctx_t* ctx) {
  const unsigned int n = mbytes / kBlock;
  if (n == 0) return;
  const u128 y = HashBlocks(ctx, m, n, Accumulator(ctx), ctx->first_block_done == 0);
  ctx->first_block_done = 1;
  ctx->poly_accumulator[0] = Hi(y);
  ctx->poly_accumulator[1] = Lo(y);
}

uint64_t vhash(const uint8_t* m, unsigned int mbytes, uint64_t* /*spare*/, vmac_ctx_t* ctx) {
  const unsigned int n = mbytes / kBlock, r = mbytes % kBlock;
  bool first = ctx->first_block_done == 0;
  u128 y = HashBlocks(ctx, m, n, Accumulator(ctx), first);
  first = first && n == 0;
  if (r != 0) y = PolyStep(y, PolyKey(ctx), TailNh(m + n * kBlock, r, ctx->nh_key), first);
  vhash_abort(ctx);
  return L3Hash(ctx, y, r);
}

uint64_t xvhash(const uint8_t* m, unsigned int mbytes, uint64_t* /*spare*/, vmac_ctx_t* ctx) {
  const unsigned int n = mbytes / kBlock, r = mbytes % kBlock;
  vhash_update(m, n * kBlock, ctx);
  u128 y = Accumulator(ctx);
  if (r != 0) {
    y = PolyStep(y, PolyKey(ctx), TailNh(m + n * kBlock, r, ctx->nh_key),
                 ctx->first_block_done == 0);
  }
  vhash_abort(ctx);
  return L3Hash(ctx, y, r);
}

uint64_t vmac(const uint8_t* m, unsigned int mbytes, const uint8_t nonce[16], uint64_t* spare,
              vmac_ctx_t* ctx) {
  const int i = nonce[15] & 1;
  if (LoadLE64(nonce) != LoadLE64(ctx->pad_nonce) ||
      LoadLE64(nonce + 8) != LoadLE64(ctx->pad_nonce + 8)) {
    memcpy(ctx->pad_nonce, nonce, 16);
    ctx->pad_nonce[15] &= 0xfe;
    Encrypt(ctx, ctx->pad_nonce, ctx->pad_block);
    // The cache now names the partner nonce, which differs in the last bit.
    ctx->pad_nonce[15] |= static_cast<uint8_t>(1 - i);
  }
  const uint64_t pad = LoadBE64(ctx->pad_block + 8 * i);
  return pad + vhash(m, mbytes, spare, ctx);
}

void vhash_abort(vmac_ctx_t* ctx) {
  ctx->poly_accumulator[0] = ctx->poly_key[0];
  ctx->poly_accumulator[1] = ctx->poly_key[1];
  ctx->first_block_done = 0;
}

int get_vmac_tag_len(void) { return 64; }

int get_use_sse(void) { return 0; }
