// Elliptic-curve point decoding: the first byte picks a built-in curve, the
// rest is a point octet string. An accepted point is on the curve and
// encodes back, in the form it came in, to exactly the input; in the other
// form it decodes to the same point. Keys on that curve take it as their
// public key and pass the key check.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/ec/ec.h"
#include "crypto/ec/ec_key.h"
#include "crypto/err/err.h"

namespace {

constexpr int kNids[] = {NID_X9_62_prime256v1, NID_secp384r1, NID_secp521r1, NID_secp224r1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static EC_GROUP* groups[4] = {
      EC_GROUP_new_by_curve_name(kNids[0]), EC_GROUP_new_by_curve_name(kNids[1]),
      EC_GROUP_new_by_curve_name(kNids[2]), EC_GROUP_new_by_curve_name(kNids[3])};
  const size_t index = data[0] % 4;
  const EC_GROUP* group = groups[index];
  data++;
  size--;
  EC_POINT* point = EC_POINT_new(group);
  if (EC_POINT_oct2point(group, point, data, size, nullptr)) {
    CHECK_EQ(EC_POINT_is_on_curve(group, point, nullptr), 1);
    const point_conversion_form_t form =
        (data[0] & ~1) == 2 ? POINT_CONVERSION_COMPRESSED : POINT_CONVERSION_UNCOMPRESSED;
    uint8_t buf[133];
    CHECK_EQ(EC_POINT_point2oct(group, point, form, buf, sizeof(buf), nullptr), size);
    CHECK_EQ(memcmp(buf, data, size), 0);
    const point_conversion_form_t other = form == POINT_CONVERSION_COMPRESSED
                                              ? POINT_CONVERSION_UNCOMPRESSED
                                              : POINT_CONVERSION_COMPRESSED;
    const size_t other_len = EC_POINT_point2oct(group, point, other, buf, sizeof(buf), nullptr);
    CHECK_NE(other_len, 0u);
    EC_POINT* back = EC_POINT_new(group);
    CHECK(EC_POINT_oct2point(group, back, buf, other_len, nullptr));
    CHECK_EQ(EC_POINT_cmp(group, point, back, nullptr), 0);
    EC_POINT_free(back);
    EC_KEY* key = EC_KEY_new_by_curve_name(kNids[index]);
    CHECK(EC_KEY_set_public_key(key, point));
    CHECK(EC_KEY_check_key(key));
    EC_KEY_free(key);
  }
  EC_POINT_free(point);
  ERR_clear_error();
  return 0;
}
