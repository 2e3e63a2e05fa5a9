// AES-128-VCM: the AES-NI table against the portable one, for any key,
// nonce length, associated data and payload. Each table, fed in pieces of
// the sizes the input chooses (in place or not), seals to the ciphertext,
// tag and final counter of the portable table fed whole, and opens that
// ciphertext, cut otherwise, to the payload with the same tag. Without
// AES-NI the portable table is checked against itself.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "crypto/cpu.h"
#include "crypto/test_util.h"
#include "crypto/vmac/moo/aes128_vcm.h"
#include "fuzz/pieces.h"

namespace {

using crypto_test::Bytes;
using fuzzing::Pieces;

struct Run {
  std::string text;
  std::string tag;
  std::string counter;  // after finalize
};

Run Crypt(const aes128_vcm_vtable* t, const std::string& key, const std::string& nonce,
          const std::string& aad, const std::string& text, bool decrypt, bool in_place,
          Pieces* pieces) {
  aes128_vcm_key k;
  t->set_key(&k, Bytes(key));
  aes128_vcm_state st;
  t->reset(&k, &st);
  t->set_counter(&k, &st, Bytes(nonce), static_cast<int>(nonce.size()));
  for (size_t at = 0; at < aad.size();) {
    const size_t n = pieces->Take(aad.size() - at);
    t->aad_update(&k, &st, Bytes(aad) + at, static_cast<int>(n));
    at += n;
  }
  t->aad_finalize(&k, &st);
  std::string out = in_place ? text : std::string(text.size(), '\0');
  uint8_t* const o = reinterpret_cast<uint8_t*>(&out[0]);
  const uint8_t* const in = in_place ? o : Bytes(text);
  for (size_t at = 0; at < text.size();) {
    const size_t n = pieces->Take(text.size() - at);
    (decrypt ? t->decrypt_update : t->encrypt_update)(&k, &st, in + at, static_cast<int>(n),
                                                      o + at);
    at += n;
  }
  uint8_t tag[16];
  t->finalize(&k, &st, tag);
  return {out, std::string(reinterpret_cast<char*>(tag), 16),
          std::string(reinterpret_cast<char*>(st.counter), 16)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  FuzzedDataProvider p(data, size);
  std::string key = p.ConsumeBytesAsString(16);
  key.resize(16, '\0');
  const std::string nonce = p.ConsumeBool()
                                ? p.ConsumeBytesAsString(12)
                                : p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 80));
  const std::string aad = p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 600));
  const bool in_place = p.ConsumeBool();
  Pieces seal_pieces{p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 16)), 160};
  Pieces open_pieces{p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 16)), 160};
  const std::string text = p.ConsumeRemainingBytesAsString();

  std::vector<const aes128_vcm_vtable*> tables = {&aes128_vcm_vtable_default};
  if ((TESSEL_ia32cap_P[1] & kTesselCap1Aesni) != 0) tables.push_back(&aes128_vcm_vtable_aesni);

  Pieces whole{"", 160};
  const Run want =
      Crypt(&aes128_vcm_vtable_default, key, nonce, aad, text, false, false, &whole);
  for (const aes128_vcm_vtable* t : tables) {
    seal_pieces.Restart();
    open_pieces.Restart();
    const Run sealed = Crypt(t, key, nonce, aad, text, false, in_place, &seal_pieces);
    CHECK(sealed.text == want.text);
    CHECK(sealed.tag == want.tag);
    CHECK(sealed.counter == want.counter);
    const Run opened = Crypt(t, key, nonce, aad, sealed.text, true, !in_place, &open_pieces);
    CHECK(opened.text == text);
    CHECK(opened.tag == want.tag);
  }
  return 0;
}
