// Duration texts: any text ParseDuration accepts formats to a text that
// parses to the same duration, and leaves the output alone when refused;
// any duration (every second and quarter-nanosecond count, and the
// infinities) formats to a text that parses back to it, also through the
// flag hooks. Each term of a text is scaled in double precision, so the
// trip is exact below 2^53 seconds and within a double's precision above.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cmath>
#include <string>

#include "base/logging.h"
#include "base/time/duration.h"
#include "base/time/duration_text.h"

namespace {

// back is d, exactly while d's terms scale exactly in a double.
void CheckSame(base::Duration back, base::Duration d, const std::string& text) {
  if (back == d) return;
  const base::Duration limit = base::Seconds(int64_t{1} << 53);
  CHECK(d > limit || d < -limit) << text << " reads back as " << base::FormatDuration(back);
  const double size = std::fabs(base::FDivDuration(d, base::Seconds(1)));
  if (base::internal::IsInfiniteDuration(back)) {
    // Rounding up at the end of the range.
    CHECK_GE(size, 0x1p63 * (1 - 0x1p-49)) << text;
    return;
  }
  const double error = std::fabs(base::FDivDuration(back - d, base::Seconds(1)));
  CHECK_LE(error, size * 0x1p-50) << text << " reads back as " << base::FormatDuration(back);
}

void CheckText(const std::string& text) {
  const base::Duration sentinel = base::Nanoseconds(12345);
  base::Duration d = sentinel;
  if (!base::ParseDuration(text, &d)) {
    CHECK(d == sentinel);
    return;
  }
  const std::string formatted = base::FormatDuration(d);
  base::Duration again;
  CHECK(base::ParseDuration(formatted, &again)) << formatted;
  CheckSame(again, d, text + " -> " + formatted);
}

void CheckValue(base::Duration d) {
  const std::string formatted = base::FormatDuration(d);
  base::Duration back;
  CHECK(base::ParseDuration(formatted, &back)) << formatted;
  CheckSame(back, d, formatted);
  base::Duration flag;
  CHECK(base::ParseFlag(base::UnparseFlag(d), &flag, nullptr));
  CHECK(flag == back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  CheckText(std::string(reinterpret_cast<const char*>(data), size));
  if (size >= 12) {
    int64_t seconds;
    uint32_t ticks;
    memcpy(&seconds, data, 8);
    memcpy(&ticks, data + 8, 4);
    // Ticks of a finite duration are below 4e9; the all-ones value marks
    // an infinite one.
    if (ticks != base::internal::kInfiniteRepLo) ticks %= base::internal::kTicksPerSecond;
    const base::Duration d = ticks == base::internal::kInfiniteRepLo
                                 ? (seconds < 0 ? -base::InfiniteDuration()
                                                : base::InfiniteDuration())
                                 : base::internal::MakeDuration(seconds, ticks);
    CheckValue(d);
  }
  return 0;
}
