// VMAC and VHASH for any key and message. After any absorbed prefix of
// whole blocks, xvhash gives vhash's value; a message absorbed through
// vhash_update in whole-block steps of the sizes the input chooses, then
// finished by vmac, has the tag of vmac over the whole message at once;
// and a nonce served from the pad cache (the odd partner of the even one
// before it) gives the tag a fresh context gives.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "crypto/test_util.h"
#include "crypto/vmac/vmac.h"

using crypto_test::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  FuzzedDataProvider p(data, size);
  std::string key = p.ConsumeBytesAsString(16);
  key.resize(16, '\0');
  std::string nonce = p.ConsumeBytesAsString(16);
  nonce.resize(16, '\0');
  nonce[0] &= 0x7f;  // never the cache's empty mark
  const size_t prefix_blocks = p.ConsumeIntegralInRange(0, 4);
  const std::string steps = p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 8));
  const std::string m = p.ConsumeRemainingBytesAsString();
  const unsigned len = static_cast<unsigned>(m.size());

  vmac_ctx_t keyed;
  vmac_set_key(Bytes(key), &keyed);

  // vhash = xvhash after a prefix.
  const unsigned prefix =
      static_cast<unsigned>(std::min<size_t>(prefix_blocks * 128, len / 128 * 128));
  {
    vmac_ctx_t a = keyed, b = keyed;
    vhash_update(Bytes(m), prefix, &a);
    vhash_update(Bytes(m), prefix, &b);
    const uint64_t h = vhash(Bytes(m) + prefix, len - prefix, nullptr, &a);
    CHECK_EQ(xvhash(Bytes(m) + prefix, len - prefix, nullptr, &b), h);
    // Both contexts end alike (the padding after the last member aside).
    CHECK(memcmp(&a, &b, offsetof(vmac_ctx_t, first_block_done) + sizeof a.first_block_done) == 0);
  }

  // Absorbed in steps, then vmac over the rest, against one call.
  vmac_ctx_t whole = keyed;
  const uint64_t tag = vmac(Bytes(m), len, Bytes(nonce), nullptr, &whole);
  vmac_ctx_t split = keyed;
  unsigned at = 0;
  for (size_t i = 0; !steps.empty(); ++i) {
    const unsigned blocks = 1 + static_cast<unsigned char>(steps[i % steps.size()]) % 4;
    if (len - at < blocks * 128) break;
    vhash_update(Bytes(m) + at, blocks * 128, &split);
    at += blocks * 128;
  }
  CHECK_EQ(vmac(Bytes(m) + at, len - at, Bytes(nonce), nullptr, &split), tag);

  // The odd partner of an even nonce comes from the cache.
  std::string even = nonce, odd = nonce;
  even[15] &= ~1;
  odd[15] |= 1;
  vmac_ctx_t cached = keyed, fresh = keyed;
  vmac(Bytes(m), len, Bytes(even), nullptr, &cached);
  CHECK_EQ(vmac(Bytes(m), len, Bytes(odd), nullptr, &cached),
           vmac(Bytes(m), len, Bytes(odd), nullptr, &fresh));
  return 0;
}
