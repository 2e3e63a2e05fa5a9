// Time texts. A text that ParseTime accepts in one of the fixed formats, or
// in a format of the exactly handled directives taken from the input,
// formats in full precision to a text that parses to the same instant;
// any instant (any quarter nanosecond in the years "%Y" reads, which are
// those of a 32-bit year, and the two infinite ones) formats in UTC or a
// fixed offset of whole minutes (the offset directives show no seconds) to
// a text that parses back to it. Refused texts leave the output alone and
// say why.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <climits>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "base/time/duration.h"
#include "base/time/time.h"
#include "base/time/time_text.h"
#include "base/time/time_zone.h"

namespace {

// The formats with a full-precision, zone-independent text form.
const char* const kExact[] = {base::RFC3339_full, "%Y-%m-%d %H:%M:%E*S %z"};

// Directives handled exactly, without the C library, from which a format
// is built.
const char* const kDirectives[] = {"%Y", "%m", "%d", "%e", "%H", "%M", "%S", "%z",
                                   "%Z", "%s", "%Ez", "%E*S", "%E3S", "%E4Y", "%%", "-",
                                   ":", "T", " ", "."};

std::string FormatFrom(FuzzedDataProvider* provider) {
  std::string format;
  const int n = provider->ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < n; ++i) format += provider->PickValueInArray(kDirectives);
  return format;
}

// Seconds since the epoch of the instants whose years "%Y" reads back,
// with a day to spare for the zone's offset.
constexpr int64_t kMinSeconds = (int64_t{INT32_MIN} + 1900 - 1970) * 31556952 + 86400 * 366;
constexpr int64_t kMaxSeconds = (int64_t{INT32_MAX} - 1970) * 31556952 - 86400 * 366;

bool Readable(base::Time t) {
  if (t == base::InfiniteFuture() || t == base::InfinitePast()) return true;
  const int64_t s = base::ToUnixSeconds(t);
  return s >= kMinSeconds && s <= kMaxSeconds;
}

base::Time Reparsed(const base::Time t) {
  const std::string text = base::FormatTime(base::RFC3339_full, t, base::UTCTimeZone());
  base::Time back;
  std::string err;
  CHECK(base::ParseTime(base::RFC3339_full, text, &back, &err)) << text << ": " << err;
  return back;
}

void CheckText(const char* format, const std::string& text, base::TimeZone tz) {
  const base::Time sentinel = base::FromUnixSeconds(987654321);
  base::Time t = sentinel;
  std::string err;
  if (!base::ParseTime(format, text, tz, &t, &err)) {
    CHECK(t == sentinel);
    CHECK(err == "Failed to parse input" || err == "Illegal trailing data in input string" ||
          err == "Out-of-range field")
        << err;
    return;
  }
  if (Readable(t)) CHECK(Reparsed(t) == t) << format << " " << text;
}

void CheckInstant(base::Time t, base::TimeZone tz) {
  for (const char* format : kExact) {
    const std::string text = base::FormatTime(format, t, tz);
    base::Time back;
    std::string err;
    CHECK(base::ParseTime(format, text, tz, &back, &err)) << format << " " << text << ": " << err;
    CHECK(back == t) << format << " " << text << " -> "
                     << base::FormatTime(base::RFC3339_full, back, tz);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  FuzzedDataProvider provider(data, size);
  // Offsets within a day: the offset reader takes hours 0 to 23 only.
  const int offset = 60 * provider.ConsumeIntegralInRange(-24 * 60 + 1, 24 * 60 - 1);
  const base::TimeZone tz = provider.ConsumeBool() ? base::UTCTimeZone()
                                                   : base::FixedTimeZone(offset);
  const int64_t seconds = provider.ConsumeIntegralInRange(kMinSeconds, kMaxSeconds);
  const uint32_t ticks = provider.ConsumeIntegral<uint32_t>();
  const int kind = provider.ConsumeIntegralInRange(0, 3);
  const std::string built = FormatFrom(&provider);
  const std::string text = provider.ConsumeRemainingBytesAsString();

  base::Time t;
  if (kind == 0) {
    t = base::InfiniteFuture();
  } else if (kind == 1) {
    t = base::InfinitePast();
  } else {
    t = base::internal::FromUnixDuration(
        base::internal::MakeDuration(seconds, ticks % base::internal::kTicksPerSecond));
  }
  CheckInstant(t, tz);

  for (const char* format : {base::RFC3339_full, base::RFC3339_sec, base::RFC1123_full,
                             base::RFC1123_no_wday}) {
    CheckText(format, text, tz);
  }
  CheckText(built.c_str(), text, tz);
  return 0;
}
