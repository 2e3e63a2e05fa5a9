#include "crypto/rsa/padding.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/constant_time.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/rand/rand.h"

namespace {

// memcpy that accepts a null pointer with a zero length (an empty message).
void CopyBytes(uint8_t* to, const uint8_t* from, size_t len) {
  if (len != 0) memcpy(to, from, len);
}

// The start of the PSS message M': eight zero bytes.
const uint8_t kPssZeroes[8] = {0};

// The minimum PKCS#1 v1.5 overhead: 00, type, eight padding bytes, 00.
constexpr unsigned kPkcs1Overhead = 11;

// Whether flen bytes fit a PKCS#1 v1.5 block of tlen bytes (error queued
// when not).
bool Pkcs1Fits(unsigned tlen, unsigned flen) {
  if (tlen < kPkcs1Overhead) {
    TESSEL_PUT_ERROR(RSA, RSA_R_KEY_SIZE_TOO_SMALL);
    return false;
  }
  if (flen > tlen - kPkcs1Overhead) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int RSA_padding_add_PKCS1_type_1(uint8_t* to, unsigned tlen, const uint8_t* from,
                                 unsigned flen) {
  if (!Pkcs1Fits(tlen, flen)) return 0;
  to[0] = 0;
  to[1] = 1;
  memset(to + 2, 0xff, tlen - 3 - flen);
  to[tlen - flen - 1] = 0;
  CopyBytes(to + tlen - flen, from, flen);
  return 1;
}

// Signature blocks are public, so this check may branch on their bytes.
int RSA_padding_check_PKCS1_type_1(uint8_t* to, unsigned tlen, const uint8_t* from,
                                   unsigned flen) {
  if (flen < 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_SMALL);
    return -1;
  }
  if (from[0] != 0 || from[1] != 1) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BLOCK_TYPE_IS_NOT_01);
    return -1;
  }
  unsigned i = 2;
  while (i < flen && from[i] == 0xff) i++;
  if (i == flen) {
    TESSEL_PUT_ERROR(RSA, RSA_R_NULL_BEFORE_BLOCK_MISSING);
    return -1;
  }
  if (from[i] != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_FIXED_HEADER_DECRYPT);
    return -1;
  }
  if (i - 2 < 8) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_PAD_BYTE_COUNT);
    return -1;
  }
  i++;  // the zero separator
  const unsigned len = flen - i;
  if (len > tlen) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE);
    return -1;
  }
  CopyBytes(to, from + i, len);
  return static_cast<int>(len);
}

int RSA_padding_add_PKCS1_type_2(uint8_t* to, unsigned tlen, const uint8_t* from,
                                 unsigned flen) {
  if (!Pkcs1Fits(tlen, flen)) return 0;
  to[0] = 0;
  to[1] = 2;
  const unsigned padding_len = tlen - 3 - flen;
  uint8_t* padding = to + 2;
  if (!RAND_bytes(padding, padding_len)) return 0;
  for (unsigned i = 0; i < padding_len; i++) {
    while (padding[i] == 0) {
      if (!RAND_bytes(padding + i, 1)) return 0;
    }
  }
  to[2 + padding_len] = 0;
  CopyBytes(to + tlen - flen, from, flen);
  return 1;
}

int RSA_padding_check_PKCS1_type_2(uint8_t* to, unsigned tlen, const uint8_t* from,
                                   unsigned flen) {
  if (flen == 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_EMPTY_PUBLIC_KEY);
    return -1;
  }
  // The block is 00 02, at least eight non-zero bytes, 00, the message.
  if (flen < kPkcs1Overhead) {
    TESSEL_PUT_ERROR(RSA, RSA_R_KEY_SIZE_TOO_SMALL);
    return -1;
  }
  // Every byte is looked at whatever was seen before it, so the time does
  // not tell where the first zero is or whether there is one.
  const uint32_t first_byte_is_zero = constant_time_eq(from[0], 0);
  const uint32_t second_byte_is_two = constant_time_eq(from[1], 2);
  uint32_t zero_index = 0, looking_for_index = ~0u;
  for (unsigned i = 2; i < flen; i++) {
    const uint32_t equals0 = constant_time_is_zero(from[i]);
    zero_index = constant_time_select(looking_for_index & equals0, i, zero_index);
    looking_for_index = constant_time_select(equals0, 0, looking_for_index);
  }
  const uint32_t valid = first_byte_is_zero & second_byte_is_two & ~looking_for_index &
                         constant_time_ge(zero_index, 2 + 8);
  if (!valid) {
    TESSEL_PUT_ERROR(RSA, RSA_R_PKCS_DECODING_ERROR);
    return -1;
  }
  const unsigned msg_index = zero_index + 1;
  const unsigned msg_len = flen - msg_index;
  if (msg_len > tlen) {
    // The message length is no secret once the block is known to be valid.
    TESSEL_PUT_ERROR(RSA, RSA_R_PKCS_DECODING_ERROR);
    return -1;
  }
  if (msg_len > INT_MAX) {
    TESSEL_PUT_ERROR(RSA, ERR_R_OVERFLOW);
    return -1;
  }
  CopyBytes(to, from + msg_index, msg_len);
  return static_cast<int>(msg_len);
}

int RSA_padding_add_none(uint8_t* to, unsigned tlen, const uint8_t* from, unsigned flen) {
  if (flen > tlen) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  if (flen < tlen) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE);
    return 0;
  }
  CopyBytes(to, from, flen);
  return 1;
}

int PKCS1_MGF1(uint8_t* out, size_t len, const uint8_t* seed, size_t seed_len,
               const EVP_MD* md) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  const size_t md_len = EVP_MD_size(md);
  int ret = -1;
  for (uint32_t counter = 0, done = 0; done < len; counter++) {
    const uint8_t counter_bytes[4] = {
        static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
        static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    if (!EVP_DigestInit_ex(&ctx, md, nullptr) || !EVP_DigestUpdate(&ctx, seed, seed_len) ||
        !EVP_DigestUpdate(&ctx, counter_bytes, sizeof(counter_bytes))) {
      goto out;
    }
    if (done + md_len <= len) {
      if (!EVP_DigestFinal_ex(&ctx, out + done, nullptr)) goto out;
      done += md_len;
    } else {
      // The last digest goes through a local buffer; only its prefix is kept.
      uint8_t digest[EVP_MAX_MD_SIZE];
      if (!EVP_DigestFinal_ex(&ctx, digest, nullptr)) goto out;
      memcpy(out + done, digest, len - done);
      done = len;
    }
  }
  ret = 0;
out:
  EVP_MD_CTX_cleanup(&ctx);
  return ret;
}

int RSA_padding_add_PKCS1_OAEP_mgf1(uint8_t* to, size_t tlen, const uint8_t* from, size_t flen,
                                    const uint8_t* param, size_t param_len, const EVP_MD* md,
                                    const EVP_MD* mgf1md) {
  if (md == nullptr) md = EVP_sha1();
  if (mgf1md == nullptr) mgf1md = md;
  const size_t mdlen = EVP_MD_size(md);
  if (tlen < 2 * mdlen + 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_KEY_SIZE_TOO_SMALL);
    return 0;
  }
  if (flen > tlen - 2 * mdlen - 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  to[0] = 0;
  uint8_t* seed = to + 1;
  uint8_t* db = to + mdlen + 1;
  const size_t db_len = tlen - mdlen - 1;
  if (!EVP_Digest(param, param_len, db, nullptr, md, nullptr)) return 0;
  memset(db + mdlen, 0, db_len - flen - mdlen - 1);
  db[db_len - flen - 1] = 1;
  CopyBytes(db + db_len - flen, from, flen);
  if (!RAND_bytes(seed, mdlen)) return 0;

  auto* db_mask = static_cast<uint8_t*>(malloc(db_len));
  if (db_mask == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  uint8_t seed_mask[EVP_MAX_MD_SIZE];
  if (PKCS1_MGF1(db_mask, db_len, seed, mdlen, mgf1md) < 0) goto out;
  for (size_t i = 0; i < db_len; i++) db[i] ^= db_mask[i];
  if (PKCS1_MGF1(seed_mask, mdlen, db, db_len, mgf1md) < 0) goto out;
  for (size_t i = 0; i < mdlen; i++) seed[i] ^= seed_mask[i];
  ret = 1;
out:
  TESSEL_cleanse(db_mask, db_len);
  free(db_mask);
  return ret;
}

int RSA_padding_check_PKCS1_OAEP_mgf1(uint8_t* to, size_t tlen, const uint8_t* from,
                                      size_t flen, const uint8_t* param, size_t param_len,
                                      const EVP_MD* md, const EVP_MD* mgf1md) {
  if (md == nullptr) md = EVP_sha1();
  if (mgf1md == nullptr) mgf1md = md;
  const size_t mdlen = EVP_MD_size(md);
  // The block must hold 00, the seed, the label hash and the 01 separator.
  // Whether it does depends on the key size alone, not on secret data.
  if (flen < 2 * mdlen + 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_OAEP_DECODING_ERROR);
    return -1;
  }
  const size_t db_len = flen - mdlen - 1;
  auto* db = static_cast<uint8_t*>(malloc(db_len));
  if (db == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  int ret = -1;
  const uint8_t* masked_seed = from + 1;
  const uint8_t* masked_db = from + 1 + mdlen;
  uint8_t seed[EVP_MAX_MD_SIZE], phash[EVP_MAX_MD_SIZE];
  uint32_t bad, looking_for_one_byte, one_index;
  if (PKCS1_MGF1(seed, mdlen, masked_db, db_len, mgf1md) < 0) goto out;
  for (size_t i = 0; i < mdlen; i++) seed[i] ^= masked_seed[i];
  if (PKCS1_MGF1(db, db_len, seed, mdlen, mgf1md) < 0) goto out;
  for (size_t i = 0; i < db_len; i++) db[i] ^= masked_db[i];
  if (!EVP_Digest(param, param_len, phash, nullptr, md, nullptr)) goto out;

  bad = ~constant_time_is_zero(static_cast<uint32_t>(CRYPTO_memcmp(db, phash, mdlen)));
  bad |= ~constant_time_is_zero(from[0]);
  // After the label hash: zero bytes, then 01, then the message. Every
  // byte is looked at, so the time does not tell where the 01 is.
  looking_for_one_byte = ~0u;
  one_index = 0;
  for (size_t i = mdlen; i < db_len; i++) {
    const uint32_t equals1 = constant_time_eq(db[i], 1);
    const uint32_t equals0 = constant_time_eq(db[i], 0);
    one_index =
        constant_time_select(looking_for_one_byte & equals1, static_cast<uint32_t>(i), one_index);
    looking_for_one_byte = constant_time_select(equals1, 0, looking_for_one_byte);
    bad |= looking_for_one_byte & ~equals0;
  }
  bad |= looking_for_one_byte;
  if (bad) {
    TESSEL_PUT_ERROR(RSA, RSA_R_OAEP_DECODING_ERROR);
    goto out;
  }
  {
    const size_t msg_index = one_index + 1;
    const size_t msg_len = db_len - msg_index;
    if (msg_len > tlen) {
      TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE);
      goto out;
    }
    CopyBytes(to, db + msg_index, msg_len);
    ret = static_cast<int>(msg_len);
  }
out:
  TESSEL_cleanse(db, db_len);
  free(db);
  TESSEL_cleanse(seed, sizeof(seed));
  return ret;
}

int RSA_padding_add_PKCS1_PSS_mgf1(const RSA* rsa, uint8_t* em, const uint8_t* m_hash,
                                   const EVP_MD* hash, const EVP_MD* mgf1_hash, int salt_len) {
  if (mgf1_hash == nullptr) mgf1_hash = hash;
  const size_t hlen = EVP_MD_size(hash);
  if (salt_len == -1) {
    salt_len = static_cast<int>(hlen);
  } else if (salt_len < -2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_SLEN_CHECK_FAILED);
    return 0;
  }
  if (rsa->n == nullptr || BN_is_zero(rsa->n)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_EMPTY_PUBLIC_KEY);
    return 0;
  }
  const unsigned ms_bits = (BN_num_bits(rsa->n) - 1) & 7;
  size_t em_len = RSA_size(rsa);
  if (ms_bits == 0) {
    // The encoded message is one byte shorter than the modulus.
    *em++ = 0;
    em_len--;
  }
  if (salt_len == -2) {
    if (em_len < hlen + 2) {
      TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
      return 0;
    }
    salt_len = static_cast<int>(em_len - hlen - 2);
  } else if (em_len < hlen + static_cast<size_t>(salt_len) + 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  const size_t slen = static_cast<size_t>(salt_len);
  uint8_t* salt = nullptr;
  if (slen > 0) {
    salt = static_cast<uint8_t*>(malloc(slen));
    if (salt == nullptr) {
      TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    if (!RAND_bytes(salt, slen)) {
      free(salt);
      return 0;
    }
  }
  int ret = 0;
  const size_t masked_db_len = em_len - hlen - 1;
  uint8_t* h = em + masked_db_len;
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  if (!EVP_DigestInit_ex(&ctx, hash, nullptr) ||
      !EVP_DigestUpdate(&ctx, kPssZeroes, sizeof(kPssZeroes)) ||
      !EVP_DigestUpdate(&ctx, m_hash, hlen) || (slen > 0 && !EVP_DigestUpdate(&ctx, salt, slen)) ||
      !EVP_DigestFinal_ex(&ctx, h, nullptr)) {
    goto out;
  }
  // DB = zeros, 01, salt; masked in place: the mask is written first.
  if (PKCS1_MGF1(em, masked_db_len, h, hlen, mgf1_hash) < 0) goto out;
  {
    uint8_t* p = em + em_len - slen - hlen - 2;
    *p++ ^= 1;
    for (size_t i = 0; i < slen; i++) *p++ ^= salt[i];
  }
  if (ms_bits != 0) em[0] &= 0xff >> (8 - ms_bits);
  em[em_len - 1] = 0xbc;
  ret = 1;
out:
  EVP_MD_CTX_cleanup(&ctx);
  free(salt);
  return ret;
}

// Signatures are public, so this check may branch on their bytes.
int RSA_verify_PKCS1_PSS_mgf1(const RSA* rsa, const uint8_t* m_hash, const EVP_MD* hash,
                              const EVP_MD* mgf1_hash, const uint8_t* em, int salt_len) {
  if (mgf1_hash == nullptr) mgf1_hash = hash;
  const size_t hlen = EVP_MD_size(hash);
  // -2: the salt length is whatever the encoding holds.
  if (salt_len == -1) {
    salt_len = static_cast<int>(hlen);
  } else if (salt_len < -2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_SLEN_CHECK_FAILED);
    return 0;
  }
  const unsigned ms_bits = (BN_num_bits(rsa->n) - 1) & 7;
  size_t em_len = RSA_size(rsa);
  if ((em[0] & (0xff << ms_bits)) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_FIRST_OCTET_INVALID);
    return 0;
  }
  if (ms_bits == 0) {
    em++;
    em_len--;
  }
  const size_t min_salt = salt_len >= 0 ? static_cast<size_t>(salt_len) : 0;
  if (em_len < hlen + min_salt + 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE);
    return 0;
  }
  if (em[em_len - 1] != 0xbc) {
    TESSEL_PUT_ERROR(RSA, RSA_R_LAST_OCTET_INVALID);
    return 0;
  }
  const size_t masked_db_len = em_len - hlen - 1;
  const uint8_t* h = em + masked_db_len;
  auto* db = static_cast<uint8_t*>(malloc(masked_db_len));
  if (db == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  size_t i = 0;
  uint8_t h_prime[EVP_MAX_MD_SIZE];
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  if (PKCS1_MGF1(db, masked_db_len, h, hlen, mgf1_hash) < 0) goto out;
  for (size_t j = 0; j < masked_db_len; j++) db[j] ^= em[j];
  if (ms_bits != 0) db[0] &= 0xff >> (8 - ms_bits);
  while (i < masked_db_len - 1 && db[i] == 0) i++;
  if (db[i++] != 1) {
    TESSEL_PUT_ERROR(RSA, RSA_R_SLEN_RECOVERY_FAILED);
    goto out;
  }
  if (salt_len >= 0 && masked_db_len - i != static_cast<size_t>(salt_len)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_SLEN_CHECK_FAILED);
    goto out;
  }
  if (!EVP_DigestInit_ex(&ctx, hash, nullptr) ||
      !EVP_DigestUpdate(&ctx, kPssZeroes, sizeof(kPssZeroes)) ||
      !EVP_DigestUpdate(&ctx, m_hash, hlen) ||
      !EVP_DigestUpdate(&ctx, db + i, masked_db_len - i) ||
      !EVP_DigestFinal_ex(&ctx, h_prime, nullptr)) {
    goto out;
  }
  if (memcmp(h_prime, h, hlen) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_SIGNATURE);
    goto out;
  }
  ret = 1;
out:
  EVP_MD_CTX_cleanup(&ctx);
  free(db);
  return ret;
}

}  // extern "C"
