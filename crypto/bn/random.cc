// Random numbers: of a bit length, below a limit, and the hashed nonce of
// DSA and ECDSA signatures.
#include <stdlib.h>
#include <string.h>

#include "crypto/bn/bn.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/rand/rand.h"
#include "crypto/sha/sha.h"

namespace {

// A draw that fails this many times in a row is refused.
constexpr int kMaxRangeDraws = 100;
// The private key's bytes in the nonce hash: at most 12 words.
constexpr size_t kNonceKeyBytes = 96;

void PutLittleEndian64(uint8_t out[8], uint64_t v) {
  for (int i = 0; i < 8; i++) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" {

int BN_rand(BIGNUM* rnd, int bits, int top, int bottom) {
  if (rnd == nullptr) return 0;
  if (bits <= 0) {
    // No caller asks for a negative length; it draws nothing, like 0.
    BN_zero(rnd);
    return 1;
  }
  const size_t bytes = (static_cast<size_t>(bits) + 7) / 8;
  const int bit = (bits - 1) % 8;
  const uint8_t mask = static_cast<uint8_t>(0xff << (bit + 1));
  auto* buf = static_cast<uint8_t*>(malloc(bytes));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ok = 0;
  if (RAND_bytes(buf, bytes)) {
    if (top != -1) {
      if (top != 0 && bits > 1) {
        if (bit == 0) {
          buf[0] = 1;
          buf[1] |= 0x80;
        } else {
          buf[0] |= static_cast<uint8_t>(3 << (bit - 1));
        }
      } else {
        buf[0] |= static_cast<uint8_t>(1 << bit);
      }
    }
    buf[0] &= static_cast<uint8_t>(~mask);
    if (bottom) buf[bytes - 1] |= 1;
    ok = BN_bin2bn(buf, bytes, rnd) != nullptr;
  }
  TESSEL_cleanse(buf, bytes);
  free(buf);
  return ok;
}

int BN_pseudo_rand(BIGNUM* rnd, int bits, int top, int bottom) {
  return BN_rand(rnd, bits, top, bottom);
}

int BN_rand_range(BIGNUM* r, const BIGNUM* range) {
  if (range->negative || BN_is_zero(range)) {
    TESSEL_PUT_ERROR(BN, BN_R_INVALID_RANGE);
    return 0;
  }
  const int n = static_cast<int>(BN_num_bits(range));
  if (n == 1) {
    BN_zero(r);
    return 1;
  }
  // For a range of the form 100..., draw one bit more and fold twice: each
  // draw then succeeds with probability above 3/4.
  const bool fold = !BN_is_bit_set(range, n - 2) && !BN_is_bit_set(range, n - 3);
  int count = kMaxRangeDraws;
  do {
    if (!--count) {
      TESSEL_PUT_ERROR(BN, BN_R_TOO_MANY_ITERATIONS);
      return 0;
    }
    if (fold) {
      if (!BN_rand(r, n + 1, -1, 0)) return 0;
      if (BN_cmp(r, range) >= 0) {
        if (!BN_sub(r, r, range)) return 0;
        if (BN_cmp(r, range) >= 0 && !BN_sub(r, r, range)) return 0;
      }
    } else if (!BN_rand(r, n, -1, 0)) {
      return 0;
    }
  } while (BN_cmp(r, range) >= 0);
  return 1;
}

int BN_pseudo_rand_range(BIGNUM* r, const BIGNUM* range) { return BN_rand_range(r, range); }

int BN_generate_dsa_nonce(BIGNUM* out, const BIGNUM* range, const BIGNUM* priv,
                          const uint8_t* message, size_t message_len, BN_CTX* ctx) {
  (void)ctx;
  if (out == nullptr) return 0;
  if (BN_is_zero(range)) {
    TESSEL_PUT_ERROR(BN, BN_R_DIV_BY_ZERO);
    return 0;
  }
  const size_t num_k_bytes = BN_num_bytes(range);
  const unsigned mask = (8 - BN_num_bits(range) % 8) % 8;
  if (static_cast<size_t>(priv->used) * sizeof(BN_ULONG) > kNonceKeyBytes) {
    TESSEL_PUT_ERROR(BN, BN_R_PRIVATE_KEY_TOO_LARGE);
    return 0;
  }
  auto* k_bytes = static_cast<uint8_t*>(malloc(num_k_bytes));
  if (k_bytes == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  uint8_t private_bytes[kNonceKeyBytes] = {0};
  if (priv->used > 0) {
    memcpy(private_bytes, priv->words, static_cast<size_t>(priv->used) * sizeof(BN_ULONG));
  }
  int ok = 0;
  for (uint64_t attempt = 0;; attempt++) {
    for (size_t done = 0; done < num_k_bytes;) {
      uint8_t random_bytes[64];
      RAND_bytes(random_bytes, sizeof(random_bytes));
      uint8_t counters[16];
      PutLittleEndian64(counters, attempt);
      PutLittleEndian64(counters + 8, done);
      SHA512_CTX sha;
      uint8_t digest[SHA512_DIGEST_LENGTH];
      SHA512_Init(&sha);
      SHA512_Update(&sha, counters, sizeof(counters));
      SHA512_Update(&sha, private_bytes, sizeof(private_bytes));
      SHA512_Update(&sha, message, message_len);
      SHA512_Update(&sha, random_bytes, sizeof(random_bytes));
      SHA512_Final(digest, &sha);
      size_t todo = num_k_bytes - done;
      if (todo > SHA512_DIGEST_LENGTH) todo = SHA512_DIGEST_LENGTH;
      memcpy(k_bytes + done, digest, todo);
      done += todo;
      TESSEL_cleanse(digest, sizeof(digest));
    }
    k_bytes[0] &= static_cast<uint8_t>(0xff >> mask);
    if (BN_bin2bn(k_bytes, num_k_bytes, out) == nullptr) break;
    if (BN_cmp(out, range) < 0) {
      ok = 1;
      break;
    }
  }
  TESSEL_cleanse(private_bytes, sizeof(private_bytes));
  TESSEL_cleanse(k_bytes, num_k_bytes);
  free(k_bytes);
  return ok;
}

}  // extern "C"
