// The zoneinfo loader and the POSIX TZ rules it extends zones with. The
// input is either a whole file or, more often, the parts of one (times,
// types, abbreviations, the rule line) that are encoded into a well-formed
// file, so that the checks behind the header are reached. A zone that
// loads answers consistently: the civil time of any instant converts back
// to that instant, transitions found around an instant lie on the right
// sides of it and of each other, and offsets stay within a day. A rule
// that parses has its fields within their ranges.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/commandlineflags_declare.h"
#include "base/logging.h"
#include "base/time/posix_time_zone.h"
#include "base/time/time.h"
#include "base/time/time_zone_impl.h"
#include "base/time/zoneinfo_test/tzif_writer.h"
#include "fuzz/memory_file.h"

DECLARE_int32(minloglevel);

namespace {

using base::internal::TimeZoneInfo;

const char* const kRules[] = {"EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                              "<+0330>-3:30", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                              "XXX3EDT4,0/0,J365/25", "IST-2IDT,M3.4.4/26,M10.5.0",
                              "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "UTC0"};

std::string BuildFile(FuzzedDataProvider* p) {
  base::testing_tzif::TzFile f;
  f.version = p->PickValueInArray({'2', '3', '4'});
  const size_t ntypes = p->ConsumeIntegralInRange(1, 6);
  for (size_t i = 0; i < ntypes; ++i) {
    f.types.push_back({p->ConsumeIntegralInRange(-90000, 90000), p->ConsumeBool(),
                       p->ConsumeIntegralInRange<uint8>(0, 12)});
  }
  f.abbrevs = p->ConsumeBool() ? std::string("LMT\0STD\0DST\0", 12)
                               : p->ConsumeRandomLengthString(16);
  const size_t ntimes = p->ConsumeIntegralInRange(0, 12);
  // Increasing times: a start anywhere, then positive steps.
  int64_t t = p->ConsumeIntegral<int64_t>();
  for (size_t i = 0; i < ntimes; ++i) {
    f.times.push_back(t);
    f.type_indices.push_back(p->ConsumeIntegralInRange<uint8>(0, static_cast<uint8>(ntypes)));
    const int64_t step = p->ConsumeIntegralInRange<int64_t>(1, int64_t{1} << 40);
    if (t > INT64_MAX - step) break;
    t += step;
  }
  f.type_indices.resize(f.times.size());
  if (p->ConsumeBool()) {
    f.isstdcnt = static_cast<int32>(ntypes);
    f.isutcnt = p->ConsumeBool() ? static_cast<int32>(ntypes) : 0;
  }
  f.footer = p->ConsumeProbability<double>() < 0.9;
  f.rule = p->ConsumeBool() ? std::string(p->PickValueInArray(kRules))
                            : p->ConsumeRandomLengthString(40);
  return base::testing_tzif::Encode(f);
}

void CheckRule(const std::string& spec) {
  base::internal::PosixTimeZone tz;
  if (!base::internal::ParsePosixSpec(spec, &tz)) return;
  CHECK(!tz.std_abbr.empty());
  CHECK_LT(std::abs(tz.std_offset), 25 * 3600);
  if (tz.dst_abbr.empty()) return;
  CHECK_LT(std::abs(tz.dst_offset), 25 * 3600);
  for (const base::internal::PosixTransition* r : {&tz.dst_start, &tz.dst_end}) {
    switch (r->date_format) {
      case base::internal::PosixTransition::J:
        CHECK(r->day >= 1 && r->day <= 365);
        break;
      case base::internal::PosixTransition::N:
        CHECK(r->day >= 0 && r->day <= 365);
        break;
      case base::internal::PosixTransition::M:
        CHECK(r->month >= 1 && r->month <= 12);
        CHECK(r->week >= 1 && r->week <= 5);
        CHECK(r->weekday >= 0 && r->weekday <= 6);
        break;
    }
    CHECK_LE(std::abs(r->time_offset), 167 * 3600);
  }
}

// The instant's civil time in the zone converts back to the instant. Near
// the ends of 64-bit seconds the civil time may not convert back (it is
// clamped to an infinite instant), so the instants checked stay within
// 2^62 seconds.
void CheckInstant(const TimeZoneInfo& zone, base::Time t) {
  const int64_t s = base::ToUnixSeconds(t);
  if (s > (int64_t{1} << 62) || s < -(int64_t{1} << 62)) return;
  const base::Time::Breakdown b = zone.LocalTime(t);
  CHECK_LT(std::abs(b.offset), 86400);
  const base::TimeConversion c =
      zone.TimeLocal(b.year, b.month, b.day, b.hour, b.minute, b.second);
  CHECK(!c.normalized) << b.year << "-" << b.month << "-" << b.day << " " << b.hour << ":"
                       << b.minute << ":" << b.second << " offset " << b.offset << " of "
                       << base::ToUnixSeconds(t);
  CHECK(c.kind != base::TimeConversion::SKIPPED);
  const base::Time whole = t - b.subsecond;
  CHECK(c.pre == whole || c.post == whole);

  const base::Time next = zone.NextTransition(t);
  const base::Time prev = zone.PrevTransition(t);
  CHECK(next > t);
  CHECK(prev < t);
  if (next != base::InfiniteFuture()) CHECK(zone.PrevTransition(next) <= t);
  if (prev != base::InfinitePast()) CHECK(zone.NextTransition(prev) >= t);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad files are logged as they are refused.
  FLAGS_minloglevel = 3;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static fuzzing::MemoryFile* const file = new fuzzing::MemoryFile;
  FuzzedDataProvider p(data, size);
  const bool raw = p.ConsumeProbability<double>() < 0.2;
  const std::string contents = raw ? p.ConsumeRemainingBytesAsString() : BuildFile(&p);
  CheckRule(p.ConsumeRandomLengthString(64));
  file->Set(contents);
  std::unique_ptr<TimeZoneInfo> zone(TimeZoneInfo::Load(file->path()));
  if (zone == nullptr) return 0;
  for (int i = 0; i < 8 && p.remaining_bytes() >= 8; ++i) {
    // Instants within a few thousand years, where rules and transitions lie.
    const int64_t s = p.ConsumeIntegralInRange<int64_t>(-int64_t{1} << 37, int64_t{1} << 37);
    const base::Time t = base::FromUnixSeconds(s) + base::Milliseconds(p.ConsumeIntegralInRange(0, 999));
    CheckInstant(*zone, t);
    // And both sides of the next transition.
    const base::Time next = zone->NextTransition(t);
    if (next != base::InfiniteFuture()) {
      CheckInstant(*zone, next);
      CheckInstant(*zone, next - base::Seconds(1));
    }
  }
  return 0;
}
