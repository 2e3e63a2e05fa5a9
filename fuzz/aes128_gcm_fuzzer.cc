// The AES-128-GCM kernel against the library's GCM over the portable AES,
// for any key, IV length, associated data and payload: the kernel, fed in
// pieces of the sizes the input chooses (in place or not), seals to the
// library's ciphertext and tag, and opens that ciphertext, cut otherwise,
// to the payload with the same tag.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "crypto/modes/modes.h"
#include "crypto/test_util.h"
#include "crypto/vmac/moo/aes128_gcm.h"
#include "crypto/vmac/rijndael.h"
#include "fuzz/pieces.h"

namespace {

using crypto_test::Bytes;
using fuzzing::Pieces;

void PortableBlock(const uint8_t in[16], uint8_t out[16], const void* key) {
  rijndaelEncrypt(static_cast<const uint32_t*>(key), 10, in, out);
}

struct Sealed {
  std::string text;
  std::string tag;
};

Sealed Reference(const std::string& key, const std::string& iv, const std::string& aad,
                 const std::string& text) {
  uint32_t rk[44];
  CHECK_EQ(rijndaelKeySetupEnc(rk, Bytes(key), 128), 10);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, rk, PortableBlock);
  CRYPTO_gcm128_setiv(&gcm, rk, Bytes(iv), iv.size());
  CHECK_EQ(CRYPTO_gcm128_aad(&gcm, Bytes(aad), aad.size()), 1);
  std::string out(text.size(), '\0');
  CHECK_EQ(CRYPTO_gcm128_encrypt(&gcm, rk, Bytes(text), reinterpret_cast<uint8_t*>(&out[0]),
                                 text.size()),
           1);
  uint8_t tag[16];
  CRYPTO_gcm128_tag(&gcm, tag, 16);
  return {out, std::string(reinterpret_cast<char*>(tag), 16)};
}

Sealed Kernel(const std::string& key, const std::string& iv, const std::string& aad,
              const std::string& text, bool decrypt, bool in_place, Pieces* pieces) {
  aes128_gcm_key k;
  aes128_gcm_set_key(&k, Bytes(key));
  aes128_gcm_state st;
  aes128_gcm_reset(&st);
  aes128_gcm_set_counter(&k, &st, Bytes(iv), static_cast<int>(iv.size()));
  for (size_t at = 0; at < aad.size();) {
    const size_t n = pieces->Take(aad.size() - at);
    aes128_gcm_aad_update(&k, &st, Bytes(aad) + at, static_cast<int>(n));
    at += n;
  }
  aes128_gcm_aad_finalize(&k, &st);
  std::string out = in_place ? text : std::string(text.size(), '\0');
  uint8_t* const o = reinterpret_cast<uint8_t*>(&out[0]);
  const uint8_t* const in = in_place ? o : Bytes(text);
  for (size_t at = 0; at < text.size();) {
    const size_t n = pieces->Take(text.size() - at);
    (decrypt ? aes128_gcm_decrypt_update : aes128_gcm_encrypt_update)(
        &k, &st, in + at, static_cast<int>(n), o + at);
    at += n;
  }
  uint8_t tag[16];
  aes128_gcm_finalize(&k, &st, tag);
  return {out, std::string(reinterpret_cast<char*>(tag), 16)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The kernel runs only where the processor has its instructions.
  if (aes128_gcm_is_supported() == 0 || size > 8192) return 0;
  FuzzedDataProvider p(data, size);
  std::string key = p.ConsumeBytesAsString(16);
  key.resize(16, '\0');
  const std::string iv = p.ConsumeBool() ? p.ConsumeBytesAsString(12)
                                         : p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 80));
  const std::string aad = p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 600));
  const bool in_place = p.ConsumeBool();
  Pieces seal_pieces{p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 16)), 80};
  Pieces open_pieces{p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 16)), 80};
  const std::string text = p.ConsumeRemainingBytesAsString();

  const Sealed want = Reference(key, iv, aad, text);
  const Sealed sealed = Kernel(key, iv, aad, text, false, in_place, &seal_pieces);
  CHECK(sealed.text == want.text);
  CHECK(sealed.tag == want.tag);
  const Sealed opened = Kernel(key, iv, aad, sealed.text, true, !in_place, &open_pieces);
  CHECK(opened.text == text);
  CHECK(opened.tag == want.tag);
  return 0;
}
