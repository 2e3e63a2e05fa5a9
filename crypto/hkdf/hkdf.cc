#include "crypto/hkdf/hkdf.h"

#include <string.h>

#include "crypto/err/err.h"
#include "crypto/hmac/hmac.h"
#include "crypto/mem.h"

extern "C" {

int HKDF(uint8_t* out, size_t out_len, const EVP_MD* digest, const uint8_t* secret,
         size_t secret_len, const uint8_t* salt, size_t salt_len, const uint8_t* info,
         size_t info_len) {
  const size_t digest_len = EVP_MD_size(digest);
  if (out_len + digest_len < out_len) {
    TESSEL_PUT_ERROR(HKDF, HKDF_R_OUTPUT_TOO_LARGE);
    return 0;
  }
  const size_t n = (out_len + digest_len - 1) / digest_len;
  if (n > 255) {
    TESSEL_PUT_ERROR(HKDF, HKDF_R_OUTPUT_TOO_LARGE);
    return 0;
  }

  // Extract.
  uint8_t prk[EVP_MAX_MD_SIZE];
  unsigned prk_len;
  HMAC_CTX hmac;
  HMAC_CTX_init(&hmac);
  uint8_t previous[EVP_MAX_MD_SIZE];
  bool ok = HMAC(digest, salt, salt_len, secret, secret_len, prk, &prk_len) != nullptr &&
            HMAC_Init_ex(&hmac, prk, prk_len, digest, nullptr);

  // Expand: T(i) = HMAC(PRK, T(i-1) | info | i).
  size_t done = 0;
  for (size_t i = 0; ok && i < n; i++) {
    const uint8_t ctr = static_cast<uint8_t>(i + 1);
    if (i != 0 && (!HMAC_Init_ex(&hmac, nullptr, 0, nullptr, nullptr) ||
                   !HMAC_Update(&hmac, previous, digest_len))) {
      ok = false;
      break;
    }
    if (!HMAC_Update(&hmac, info, info_len) || !HMAC_Update(&hmac, &ctr, 1) ||
        !HMAC_Final(&hmac, previous, nullptr)) {
      ok = false;
      break;
    }
    const size_t todo = out_len - done < digest_len ? out_len - done : digest_len;
    memcpy(out + done, previous, todo);
    done += todo;
  }

  HMAC_CTX_cleanup(&hmac);
  TESSEL_cleanse(prk, sizeof(prk));
  TESSEL_cleanse(previous, sizeof(previous));
  if (!ok) {
    TESSEL_PUT_ERROR(HKDF, ERR_LIB_HMAC);
    return 0;
  }
  return 1;
}

}  // extern "C"
