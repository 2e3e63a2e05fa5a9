// The rules behind every loaded zone: a compiled zoneinfo file (TZif
// version 2 or later), checked, and extended 400 years past its last
// transition from its POSIX footer rule; or a fixed offset. Later instants
// are folded back by whole 400-year cycles, in which the Gregorian calendar
// and the weekdays repeat exactly.

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/int128.h"
#include "base/raw_logging.h"
#include "base/time/date_time.h"
#include "base/time/posix_time_zone.h"
#include "base/time/time_zone_impl.h"
#include "base/time/zone_info_source.h"

namespace base {
namespace internal {

void DateTime::Assign(const Time::Breakdown& breakdown) {
  const bool normalized =
      Normalize(breakdown.year, breakdown.month, breakdown.day, breakdown.hour,
                breakdown.minute, breakdown.second);
  RAW_CHECK(!normalized, "LocalTime() result is already normal");
}

namespace {

constexpr int64 kSecsPer400Years = 12622780800;  // 146097 days
constexpr int64 kSentinelTime = -(int64{1} << 59);

// Days before each month (index 1-12) and, at index 13, in the year.
constexpr int kMonthOffsets[2][14] = {
    {-1, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {-1, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

int64 FloorDiv(int64 a, int64 b) {
  const int64 q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int32 Decode32(const char* p) {
  const unsigned char* const u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int32>((uint32{u[0]} << 24) | (uint32{u[1]} << 16) |
                            (uint32{u[2]} << 8) | uint32{u[3]});
}

int64 Decode64(const char* p) {
  const uint64 hi = static_cast<uint32>(Decode32(p));
  const uint64 lo = static_cast<uint32>(Decode32(p + 4));
  return static_cast<int64>((hi << 32) | lo);
}

// The counts of a TZif header.
struct Header {
  static constexpr size_t kSize = 44;  // magic, version, 15 reserved, counts
  int32 ttisutcnt;
  int32 ttisstdcnt;
  int32 leapcnt;
  int32 timecnt;
  int32 typecnt;
  int32 charcnt;

  // Reads and checks a header from src; false on a short read, bad magic,
  // version-1-only data or a negative count.
  bool Build(ZoneInfoSource* src, char* version) {
    char buf[kSize];
    if (src->Read(buf, kSize) != kSize) return false;
    if (memcmp(buf, "TZif", 4) != 0 || buf[4] == '\0') return false;
    *version = buf[4];
    ttisutcnt = Decode32(buf + 20);
    ttisstdcnt = Decode32(buf + 24);
    leapcnt = Decode32(buf + 28);
    timecnt = Decode32(buf + 32);
    typecnt = Decode32(buf + 36);
    charcnt = Decode32(buf + 40);
    return ttisutcnt >= 0 && ttisstdcnt >= 0 && leapcnt >= 0 && timecnt >= 0 &&
           typecnt >= 0 && charcnt >= 0;
  }

  // The length of the data block after this header, with time_len-byte
  // transition times.
  size_t DataLength(size_t time_len) const {
    return static_cast<size_t>(timecnt) * (time_len + 1) +
           static_cast<size_t>(typecnt) * 6 + static_cast<size_t>(charcnt) +
           static_cast<size_t>(leapcnt) * (time_len + 4) +
           static_cast<size_t>(ttisstdcnt) + static_cast<size_t>(ttisutcnt);
  }
};

// Reads exactly n bytes, growing the buffer only as data arrives, so that a
// lying header cannot make us allocate more than the file holds.
bool ReadExactly(ZoneInfoSource* src, size_t n, std::string* out) {
  out->clear();
  char chunk[16384];
  while (out->size() < n) {
    const size_t want = std::min(sizeof(chunk), n - out->size());
    const size_t got = src->Read(chunk, want);
    out->append(chunk, got);
    if (got != want) return false;
  }
  return true;
}

struct TransitionType {
  int32 utc_offset;
  bool is_dst;
  uint8 abbr_index;
};

struct Transition {
  int64 unix_time;
  uint8 type_index;
  DateTime civil_time;       // at unix_time under the new type
  DateTime prev_civil_time;  // at unix_time under the old type, minus 1 s
};

// Civil fields of s seconds after the epoch shifted by offset seconds; no
// intermediate overflow for any s and |offset| < 2^31.
void BreakDown(int64 s, int32 offset, Time::Breakdown* b) {
  int64 days = s / 86400;
  int64 secs = s % 86400;
  if (secs < 0) {
    secs += 86400;
    days -= 1;
  }
  secs += offset;  // offsets are within a day or so
  while (secs < 0) {
    secs += 86400;
    days -= 1;
  }
  while (secs >= 86400) {
    secs -= 86400;
    days += 1;
  }
  // Civil date of a day count, with years beginning in March: whole
  // 400-year eras in 64 bits, the rest in 32.
  const int64 z = days + 719468;
  int64 era = z / 146097;
  int64 rest = z % 146097;
  if (rest < 0) {
    rest += 146097;
    era -= 1;
  }
  const uint32 doe = static_cast<uint32>(rest);                      // 0..146096
  const uint32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
  const uint32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);        // 0..365
  const uint32 mp = (5 * doy + 2) / 153;                             // 0..11
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const bool jan_feb = mp >= 10;
  const int month = static_cast<int>(jan_feb ? mp - 9 : mp + 3);
  // The calendar year within its era decides leap years.
  const uint32 cy = yoe + (jan_feb ? 1 : 0);
  const bool leap = cy % 4 == 0 && (cy % 100 != 0 || cy % 400 == 0);
  b->year = era * 400 + cy;
  b->month = month;
  b->day = day;
  const int sec_of_day = static_cast<int>(secs);
  b->hour = sec_of_day / 3600;
  b->minute = sec_of_day / 60 % 60;
  b->second = sec_of_day % 60;
  int64 weekday = (days + 3) % 7;  // 1970-01-01 was a Thursday
  if (weekday < 0) weekday += 7;
  b->weekday = static_cast<int>(weekday) + 1;
  // doy counts from 1 March.
  b->yearday = static_cast<int>(jan_feb ? doy - 305 : doy + 60 + (leap ? 1 : 0));
}

class ZoneInfo : public TimeZoneInfo {
 public:
  ZoneInfo() = default;

  bool Load(const std::string& name, ZoneInfoSource* src);
  void ResetToBuiltinUTC(int offset);

  std::string Description() const override;
  Time PrevTransition(Time t) const override;
  Time NextTransition(Time t) const override;
  Time::Breakdown LocalTime(Time t) const override;
  TimeConversion TimeLocal(int64 year, int month, int day, int hour,
                           int minute, int second) const override;

 private:
  void ExtendTransitions(const std::string& name, const PosixTimeZone& posix);
  void CheckTransition(const std::string& name, const TransitionType& type,
                       int32 offset, bool is_dst, const std::string& abbr) const;
  static int64 TransOffset(bool leap_year, int jan1_weekday,
                           const PosixTransition& rule);
  bool EquivTransitions(uint8 a, uint8 b) const;
  // The type in force before transitions_[i].
  uint8 PrevType(size_t i) const {
    return i == 0 ? static_cast<uint8>(initial_type_)
                  : transitions_[i - 1].type_index;
  }
  Time::Breakdown LocalTimeOfType(int64 s, Duration subsecond,
                                  const TransitionType& type) const;
  DateTime CivilTime(int64 unix_time, const TransitionType& type) const;
  // Sets civil_time and prev_civil_time of every transition; false when the
  // civil times do not increase.
  bool ComputeCivilTimes();
  void BuildIndex();
  // The index of the first transition after s, for
  // transition_times_[0] <= s < transition_times_.back().
  size_t FindTransition(int64 s) const;

  std::vector<Transition> transitions_;  // strictly increasing unix_time
  // transitions_[i].unix_time, contiguous, for the local-time search.
  std::vector<int64> transition_times_;
  // A coarse index into transition_times_: bucket b covers the 2^23 s
  // (about 97 days) from index_base_ + b * 2^23, and holds the number of
  // transitions before that start, so a search scans at most the few
  // transitions of one bucket. Empty (bisect instead) for lists that span
  // too many buckets.
  static constexpr int kBucketShift = 23;
  static constexpr size_t kMaxBuckets = 1 << 16;
  std::vector<uint32> bucket_index_;
  int64 index_base_ = 0;
  size_t index_first_ = 0;  // the first transition the index covers
  std::vector<TransitionType> types_;
  int initial_type_ = 0;
  std::string abbrevs_;  // NUL-terminated abbreviations
  std::string footer_rule_;
  bool rule_extended_ = false;
  // The years and the first transition of the rule's extension, when made.
  int64 extension_last_year_ = 0;
  int64 extension_start_ = 0;
  // Indexes of the transitions found last; relaxed, checked before use.
  mutable std::atomic<int32> local_hint_{0};
  mutable std::atomic<int32> civil_hint_{0};
};

// The index of the first of times[0, n) greater than s (n when none is),
// for n >= 1. Branch-free: the comparisons of a search over instants that
// arrive in no order would be mispredicted half the time.
size_t UpperBound(const int64* times, size_t n, int64 s) {
  const int64* base = times;
  while (n > 1) {
    const size_t half = n / 2;
    base += base[half] <= s ? half : 0;
    n -= half;
  }
  return static_cast<size_t>(base - times) + (*base <= s ? 1 : 0);
}

// Seconds to an instant; beyond the int64 range of seconds clamps to an
// infinite instant and sets *clamped.
Time FromTimeT128(const uint128& s, bool* clamped) {
  const uint64 hi = Uint128High64(s);
  const uint64 lo = Uint128Low64(s);
  const bool fits = (hi == 0 && (lo >> 63) == 0) ||
                    (hi == ~uint64{0} && (lo >> 63) == 1);
  if (fits) return FromUnixSeconds(static_cast<int64>(lo));
  *clamped = true;
  return (hi >> 63) != 0 ? InfinitePast() : InfiniteFuture();
}

Time ShiftTime(Time t, const uint128& d, bool* clamped) {
  return FromTimeT128(Encode128(ToUnixSeconds(t)) + d, clamped);
}

TimeConversion MakeUnique(const uint128& u, bool* clamped) {
  TimeConversion tc;
  tc.pre = tc.trans = tc.post = FromTimeT128(u, clamped);
  tc.kind = TimeConversion::UNIQUE;
  return tc;
}

TimeConversion MakeSkipped(const Transition& tr, const DateTime& dt,
                           bool* clamped) {
  TimeConversion tc;
  const uint128 unix_time = Encode128(tr.unix_time);
  tc.pre = FromTimeT128(unix_time + (dt - tr.prev_civil_time) - uint128(1),
                        clamped);
  tc.trans = FromUnixSeconds(tr.unix_time);
  tc.post = FromTimeT128(unix_time - (tr.civil_time - dt), clamped);
  tc.kind = TimeConversion::SKIPPED;
  return tc;
}

TimeConversion MakeRepeated(const Transition& tr, const DateTime& dt,
                            bool* clamped) {
  TimeConversion tc;
  const uint128 unix_time = Encode128(tr.unix_time);
  tc.pre = FromTimeT128(unix_time - (tr.prev_civil_time - dt) - uint128(1),
                        clamped);
  tc.trans = FromUnixSeconds(tr.unix_time);
  tc.post = FromTimeT128(unix_time + (dt - tr.civil_time), clamped);
  tc.kind = TimeConversion::REPEATED;
  return tc;
}

void ZoneInfo::ResetToBuiltinUTC(int offset) {
  types_.assign(1, TransitionType{offset, false, 0});
  transitions_.assign(1, Transition{kSentinelTime, 0, DateTime(), DateTime()});
  initial_type_ = 0;
  abbrevs_ = FixedOffsetToAbbr(offset);
  abbrevs_.push_back('\0');
  footer_rule_.clear();
  rule_extended_ = false;
  extension_last_year_ = 0;
  extension_start_ = 0;
  ComputeCivilTimes();
  local_hint_.store(0, std::memory_order_relaxed);
  civil_hint_.store(0, std::memory_order_relaxed);
}

Time::Breakdown ZoneInfo::LocalTimeOfType(int64 s, Duration subsecond,
                                          const TransitionType& type) const {
  Time::Breakdown b;
  BreakDown(s, type.utc_offset, &b);
  b.subsecond = subsecond;
  b.offset = type.utc_offset;
  b.is_dst = type.is_dst;
  b.zone_abbr = abbrevs_.c_str() + type.abbr_index;
  return b;
}

DateTime ZoneInfo::CivilTime(int64 unix_time, const TransitionType& type) const {
  DateTime dt;
  dt.Assign(LocalTimeOfType(unix_time, ZeroDuration(), type));
  return dt;
}

bool ZoneInfo::ComputeCivilTimes() {
  transition_times_.clear();
  for (const Transition& tr : transitions_) {
    transition_times_.push_back(tr.unix_time);
  }
  BuildIndex();
  for (size_t i = 0; i < transitions_.size(); ++i) {
    Transition& tr = transitions_[i];
    const Time::Breakdown before =
        LocalTimeOfType(tr.unix_time, ZeroDuration(), types_[PrevType(i)]);
    tr.prev_civil_time.Normalize(before.year, before.month, before.day,
                                 before.hour, before.minute, before.second - 1);
    tr.civil_time = CivilTime(tr.unix_time, types_[tr.type_index]);
    if (i > 0 && !(transitions_[i - 1].civil_time < tr.civil_time)) {
      return false;
    }
    // Nor may a transition fall among the civil times the one before it
    // repeats (come sooner than that one stepped back): a civil time there
    // would have more instants than a conversion tells.
    if (i > 0 && !(transitions_[i - 1].prev_civil_time < tr.civil_time)) {
      return false;
    }
    // Nor may it come before the civil times the one before it repeats
    // have all come round again: the rest of them, which happen once,
    // would be taken for skipped.
    if (i > 0 && tr.prev_civil_time < transitions_[i - 1].prev_civil_time) {
      return false;
    }
  }
  return true;
}

void ZoneInfo::BuildIndex() {
  bucket_index_.clear();
  const size_t n = transition_times_.size();
  // A leading sentinel (fixed zones and many files start with one at
  // -2^59) would stretch the index over all of time.
  index_first_ = n > 1 && transition_times_[0] <= kSentinelTime ? 1 : 0;
  if (n - index_first_ < 2) return;
  index_base_ = transition_times_[index_first_];
  const uint64 span =
      static_cast<uint64>(transition_times_[n - 1]) - static_cast<uint64>(index_base_);
  const uint64 buckets = (span >> kBucketShift) + 1;
  if (buckets > kMaxBuckets) return;
  bucket_index_.resize(buckets);
  size_t i = index_first_;
  for (uint64 b = 0; b < buckets; ++b) {
    const int64 start = index_base_ + static_cast<int64>(b << kBucketShift);
    while (i < n && transition_times_[i] < start) ++i;
    bucket_index_[b] = static_cast<uint32>(i);
  }
}

size_t ZoneInfo::FindTransition(int64 s) const {
  if (!bucket_index_.empty()) {
    if (s < index_base_) return index_first_;
    size_t i = bucket_index_[static_cast<uint64>(s - index_base_) >> kBucketShift];
    while (transition_times_[i] <= s) ++i;  // ends before the last one
    return i;
  }
  return UpperBound(transition_times_.data(), transition_times_.size(), s);
}

bool ZoneInfo::Load(const std::string& name, ZoneInfoSource* src) {
  // The version 1 block (32-bit times) is skipped; the data are read from
  // the version 2+ block that follows it.
  Header hdr;
  char version = 0;
  if (!hdr.Build(src, &version)) return false;
  if (src->Skip(hdr.DataLength(4)) != 0) return false;
  if (!hdr.Build(src, &version)) return false;
  if (hdr.timecnt < 0 || hdr.typecnt < 1) return false;
  if (hdr.leapcnt != 0) return false;  // leap seconds are not supported
  if (hdr.ttisstdcnt != 0 && hdr.ttisstdcnt != hdr.typecnt) return false;
  if (hdr.ttisutcnt != 0 && hdr.ttisutcnt != hdr.typecnt) return false;

  std::string data;
  if (!ReadExactly(src, hdr.DataLength(8), &data)) return false;
  const char* bp = data.data();

  transitions_.clear();
  transitions_.reserve(static_cast<size_t>(hdr.timecnt) + 800);
  for (int32 i = 0; i < hdr.timecnt; ++i) {
    const int64 unix_time = Decode64(bp);
    bp += 8;
    if (i > 0 && unix_time <= transitions_.back().unix_time) return false;
    transitions_.push_back(Transition{unix_time, 0, DateTime(), DateTime()});
  }
  bool seen_type_0 = false;
  for (int32 i = 0; i < hdr.timecnt; ++i) {
    const uint8 type_index = static_cast<uint8>(*bp++);
    if (type_index >= hdr.typecnt) return false;
    if (type_index == 0) seen_type_0 = true;
    transitions_[i].type_index = type_index;
  }

  types_.clear();
  types_.reserve(static_cast<size_t>(hdr.typecnt));
  for (int32 i = 0; i < hdr.typecnt; ++i) {
    TransitionType type;
    type.utc_offset = Decode32(bp);
    type.is_dst = bp[4] != '\0';
    type.abbr_index = static_cast<uint8>(bp[5]);
    bp += 6;
    if (type.utc_offset <= -86400 || type.utc_offset >= 86400) return false;
    if (type.abbr_index >= hdr.charcnt) return false;
    types_.push_back(type);
  }

  // Before the first transition: type 0, unless type 0 is used later; then
  // the first standard-time type found from there.
  initial_type_ = 0;
  if (seen_type_0 && hdr.timecnt != 0) {
    int i = 0;
    if (types_[0].is_dst) {
      i = transitions_[0].type_index;
      while (i > 0 && types_[i].is_dst) --i;
    }
    while (i < hdr.typecnt && types_[i].is_dst) ++i;
    if (i != hdr.typecnt) initial_type_ = i;
  }

  abbrevs_.assign(bp, static_cast<size_t>(hdr.charcnt));
  abbrevs_.push_back('\0');  // every abbreviation ends, whatever the file
  // Leap records, standard/wall and UT/local indicators are not used.

  footer_rule_.clear();
  int c = src->GetChar();
  if (c == '\n') {
    while ((c = src->GetChar()) != '\n' && c != -1) {
      footer_rule_.push_back(static_cast<char>(c));
    }
    if (c == '\n' && src->GetChar() != -1) {
      RAW_LOG(WARNING, "%s: Extra data in version %c zoneinfo", name.c_str(),
              version);
    }
  }

  rule_extended_ = false;
  if (!footer_rule_.empty()) {
    PosixTimeZone posix;
    if (!ParsePosixSpec(footer_rule_, &posix)) {
      RAW_LOG(ERROR, "%s: Failed to parse '%s'", name.c_str(),
              footer_rule_.c_str());
    } else {
      ExtendTransitions(name, posix);
    }
  }

  if (!ComputeCivilTimes()) return false;
  local_hint_.store(0, std::memory_order_relaxed);
  civil_hint_.store(0, std::memory_order_relaxed);
  return true;
}

void ZoneInfo::CheckTransition(const std::string& name,
                               const TransitionType& type, int32 offset,
                               bool is_dst, const std::string& abbr) const {
  const char* const type_abbr = abbrevs_.c_str() + type.abbr_index;
  if (type.utc_offset == offset && type.is_dst == is_dst && abbr == type_abbr) {
    return;
  }
  RAW_LOG(ERROR, "%s: Transition offset=%d/%s/abbr=%s does not match POSIX spec '%s'",
          name.c_str(), type.utc_offset, type.is_dst ? "DST" : "STD", type_abbr,
          footer_rule_.c_str());
}

int64 ZoneInfo::TransOffset(bool leap_year, int jan1_weekday,
                            const PosixTransition& rule) {
  int day = 0;
  switch (rule.date_format) {
    case PosixTransition::J:
      day = rule.day - 1;
      if (leap_year && rule.day > 59) day = rule.day;
      break;
    case PosixTransition::N:
      day = rule.day;
      break;
    case PosixTransition::M: {
      const bool last_week = rule.week == 5;
      day = kMonthOffsets[leap_year][rule.month + (last_week ? 1 : 0)];
      const int weekday = (jan1_weekday + day) % 7;
      if (last_week) {
        day -= (weekday - rule.weekday + 6) % 7 + 1;
      } else {
        day += 7 * rule.week + (rule.weekday - weekday + 7) % 7 - 7;
      }
      break;
    }
  }
  return int64{day} * 86400 + rule.time_offset;
}

void ZoneInfo::ExtendTransitions(const std::string& name,
                                 const PosixTimeZone& posix) {
  if (posix.dst_abbr.empty()) {
    // No daylight-saving time: the last type stays in force for ever.
    const uint8 last = transitions_.empty()
                           ? static_cast<uint8>(initial_type_)
                           : transitions_.back().type_index;
    CheckTransition(name, types_[last], posix.std_offset, false,
                    posix.std_abbr);
    return;
  }
  if (transitions_.size() < 2) {
    RAW_LOG(ERROR, "%s: Too few transitions for POSIX spec", name.c_str());
    return;
  }
  if (transitions_.back().unix_time < 0) {
    RAW_LOG(ERROR, "%s: Old transitions for POSIX spec", name.c_str());
    return;
  }
  // The rule's 400 years after the last transition, with any offset, must
  // stay within the seconds an int64 holds.
  if (transitions_.back().unix_time > int64{1} << 62) {
    RAW_LOG(ERROR, "%s: Transitions too late for POSIX spec", name.c_str());
    return;
  }
  const Transition& last = transitions_.back();
  const Transition& second_last = transitions_[transitions_.size() - 2];
  const uint8 last_type_index = last.type_index;
  const uint8 second_last_type_index = second_last.type_index;
  const TransitionType& t = types_[last_type_index];
  const TransitionType& t2 = types_[second_last_type_index];
  const TransitionType& dst_type = t.is_dst ? t : t2;
  const TransitionType& std_type = t.is_dst ? t2 : t;
  CheckTransition(name, dst_type, posix.dst_offset, true, posix.dst_abbr);
  CheckTransition(name, std_type, posix.std_offset, false, posix.std_abbr);

  Time::Breakdown b;
  BreakDown(last.unix_time, t.utc_offset, &b);
  extension_last_year_ = b.year;
  Time::Breakdown b2;
  BreakDown(second_last.unix_time, t2.utc_offset, &b2);
  if (b2.year != extension_last_year_) {
    RAW_LOG(ERROR, "%s: Final transitions not in same year", name.c_str());
  }

  const PosixTransition& leave_t = t.is_dst ? posix.dst_end : posix.dst_start;
  const PosixTransition& leave_t2 = t.is_dst ? posix.dst_start : posix.dst_end;
  const int32 t_offset = t.utc_offset;
  const int32 t2_offset = t2.utc_offset;
  const size_t file_transitions = transitions_.size();

  int64 year = extension_last_year_ + 1;
  int64 jan1 = ConvertUTC(year, 1, 1, 0, 0, 0);
  int jan1_weekday = static_cast<int>((FloorDiv(jan1, 86400) + 4) % 7);  // 0 = Sunday
  if (jan1_weekday < 0) jan1_weekday += 7;
  bool ordered = true;
  for (int i = 0; i < 400; ++i, ++year) {
    const bool leap = IsLeap(year);
    const int64 first =
        jan1 + TransOffset(leap, jan1_weekday, leave_t) - t_offset;
    const int64 second =
        jan1 + TransOffset(leap, jan1_weekday, leave_t2) - t2_offset;
    if (first <= transitions_.back().unix_time || second <= first) {
      ordered = false;
      break;
    }
    transitions_.push_back(Transition{first, second_last_type_index, DateTime(), DateTime()});
    transitions_.push_back(Transition{second, last_type_index, DateTime(), DateTime()});
    jan1 += leap ? 31622400 : 31536000;
    jan1_weekday = (jan1_weekday + (leap ? 2 : 1)) % 7;
  }
  if (!ordered) {
    // The rule's dates do not follow the file's last transitions in time
    // order; searching such a list would give wrong answers.
    RAW_LOG(ERROR, "%s: POSIX spec '%s' gives transitions out of order",
            name.c_str(), footer_rule_.c_str());
    transitions_.resize(file_transitions);
    return;
  }
  extension_last_year_ = year - 1;
  extension_start_ = transitions_[file_transitions].unix_time;
  rule_extended_ = true;
}

bool ZoneInfo::EquivTransitions(uint8 a, uint8 b) const {
  if (a == b) return true;
  const TransitionType& ta = types_[a];
  const TransitionType& tb = types_[b];
  return ta.utc_offset == tb.utc_offset && ta.is_dst == tb.is_dst &&
         ta.abbr_index == tb.abbr_index;
}

Time::Breakdown ZoneInfo::LocalTime(Time t) const {
  const Duration rep = t - UnixEpoch();
  const int64 s = ToUnixSeconds(t);
  const bool infinite = internal::IsInfiniteDuration(rep);
  const Duration subsecond =
      infinite ? rep : internal::MakeDuration(0, internal::GetRepLo(rep));
  const size_t count = transitions_.size();

  const TransitionType* type;
  if (count == 0 || s < transitions_[0].unix_time) {
    type = &types_[initial_type_];
  } else if (s >= transitions_[count - 1].unix_time) {
    // Fold back by whole 400-year cycles into the rule's own 400 years,
    // from its first transition on (not into the file's last year, where
    // the file's transitions need not follow the rule), as TimeLocal folds.
    const int64 k = rule_extended_ && !(infinite && rep > ZeroDuration())
                        ? (s - extension_start_) / kSecsPer400Years
                        : 0;
    if (k > 0) {
      Time::Breakdown b = LocalTime(t - Seconds(kSecsPer400Years) * k);
      b.year += 400 * k;
      return b;
    }
    type = &types_[transitions_[count - 1].type_index];
  } else {
    const int32 hint = local_hint_.load(std::memory_order_relaxed);
    size_t i;
    if (hint > 0 && static_cast<size_t>(hint) < count &&
        transitions_[hint - 1].unix_time <= s && s < transitions_[hint].unix_time) {
      i = static_cast<size_t>(hint);
    } else {
      i = FindTransition(s);
      local_hint_.store(static_cast<int32>(i), std::memory_order_relaxed);
    }
    type = &types_[transitions_[i - 1].type_index];
  }

  if (infinite) {
    Time::Breakdown b;
    const bool future = rep > ZeroDuration();
    b.year = future ? std::numeric_limits<int64>::max()
                    : std::numeric_limits<int64>::min();
    b.month = future ? 12 : 1;
    b.day = future ? 31 : 1;
    b.hour = future ? 23 : 0;
    b.minute = future ? 59 : 0;
    b.second = future ? 59 : 0;
    b.weekday = future ? 4 : 7;
    b.yearday = future ? 365 : 1;
    b.subsecond = rep;
    b.offset = type->utc_offset;
    b.is_dst = type->is_dst;
    b.zone_abbr = abbrevs_.c_str() + type->abbr_index;
    return b;
  }
  return LocalTimeOfType(s, subsecond, *type);
}

TimeConversion ZoneInfo::TimeLocal(int64 year, int month, int day, int hour,
                                   int minute, int second) const {
  DateTime dt;
  const bool normalized = dt.Normalize(year, month, day, hour, minute, second);
  bool clamped = false;
  TimeConversion tc;
  const size_t count = transitions_.size();
  const uint128 initial_offset = Encode128(types_[initial_type_].utc_offset);

  if (count == 0) {
    tc = MakeUnique(dt.value() - initial_offset, &clamped);
  } else if (dt < transitions_[0].civil_time) {
    const Transition& tr = transitions_[0];
    tc = tr.prev_civil_time < dt ? MakeSkipped(tr, dt, &clamped)
                                 : MakeUnique(dt.value() - initial_offset, &clamped);
  } else if (!(dt < transitions_[count - 1].civil_time)) {
    const Transition& p = transitions_[count - 1];
    if (!(p.prev_civil_time < dt)) {
      tc = MakeRepeated(p, dt, &clamped);
    } else if (rule_extended_ && extension_last_year_ < year) {
      // Fold back by whole 400-year cycles into the rule's own years.
      const int64 k = (year - extension_last_year_ - 1) / 400 + 1;
      tc = TimeLocal(year - 400 * k, month, day, hour, minute, second);
      const uint128 shift = uint128(static_cast<uint64>(k)) *
                            uint128(static_cast<uint64>(kSecsPer400Years));
      tc.pre = ShiftTime(tc.pre, shift, &clamped);
      tc.trans = ShiftTime(tc.trans, shift, &clamped);
      tc.post = ShiftTime(tc.post, shift, &clamped);
    } else {
      tc = MakeUnique(Encode128(p.unix_time) + (dt - p.civil_time), &clamped);
    }
  } else {
    const int32 hint = civil_hint_.load(std::memory_order_relaxed);
    size_t i;
    if (hint > 0 && static_cast<size_t>(hint) < count &&
        !(dt < transitions_[hint - 1].civil_time) &&
        dt < transitions_[hint].civil_time) {
      i = static_cast<size_t>(hint);
    } else {
      i = static_cast<size_t>(
          std::upper_bound(transitions_.begin(), transitions_.end(), dt,
                           [](const DateTime& v, const Transition& tr) {
                             return v < tr.civil_time;
                           }) -
          transitions_.begin());
      civil_hint_.store(static_cast<int32>(i), std::memory_order_relaxed);
    }
    const Transition& tr = transitions_[i];
    const Transition& p = transitions_[i - 1];
    if (tr.prev_civil_time < dt) {
      tc = MakeSkipped(tr, dt, &clamped);
    } else if (p.prev_civil_time < dt) {
      tc = MakeUnique(Encode128(p.unix_time) + (dt - p.civil_time), &clamped);
    } else {
      tc = MakeRepeated(p, dt, &clamped);
    }
  }
  tc.normalized = tc.normalized || normalized || clamped;
  return tc;
}

Time ZoneInfo::PrevTransition(Time t) const {
  auto begin = transitions_.begin();
  const auto end = transitions_.end();
  if (begin != end && begin->unix_time <= kSentinelTime) ++begin;
  if (begin == end) return InfinitePast();
  int64 s = ToUnixSeconds(t);
  if (FromUnixSeconds(s) != t) {
    // A sub-second part, or the infinite future: the transition at the
    // floor second itself lies before t.
    if (s == std::numeric_limits<int64>::max()) {
      return FromUnixSeconds((end - 1)->unix_time);
    }
    ++s;
  }
  auto tr = std::lower_bound(begin, end, s, [](const Transition& x, int64 v) {
    return x.unix_time < v;
  });
  for (; tr != begin; --tr) {
    const size_t index = static_cast<size_t>((tr - 1) - transitions_.begin());
    if (!EquivTransitions(transitions_[index].type_index, PrevType(index))) break;
  }
  return tr == begin ? InfinitePast() : FromUnixSeconds((tr - 1)->unix_time);
}

Time ZoneInfo::NextTransition(Time t) const {
  auto begin = transitions_.begin();
  const auto end = transitions_.end();
  if (begin != end && begin->unix_time <= kSentinelTime) ++begin;
  const int64 s = ToUnixSeconds(t);
  auto tr = std::upper_bound(begin, end, s, [](int64 v, const Transition& x) {
    return v < x.unix_time;
  });
  for (; tr != end; ++tr) {
    const size_t index = static_cast<size_t>(tr - transitions_.begin());
    if (!EquivTransitions(transitions_[index].type_index, PrevType(index))) break;
  }
  return tr == end ? InfiniteFuture() : FromUnixSeconds(tr->unix_time);
}

std::string ZoneInfo::Description() const {
  return "#trans=" + std::to_string(transitions_.size()) +
         " #types=" + std::to_string(types_.size()) + " spec='" + footer_rule_ +
         "'";
}

}  // namespace

TimeZoneInfo* TimeZoneInfo::Load(const std::string& name) {
  int offset = 0;
  if (FixedOffsetFromName(name, &offset)) {
    ZoneInfo* const zone = new ZoneInfo;
    zone->ResetToBuiltinUTC(offset);
    return zone;
  }
  const char* path = name.c_str();
  if (name == "localtime") {
    path = "/etc/localtime";
  } else if (name == "Etc/Unknown") {
    path = "Etc/GMT";
  }
  std::unique_ptr<ZoneInfoSource> src(FileZoneInfoSource::Open(path));
  if (src != nullptr) {
    std::unique_ptr<ZoneInfo> zone(new ZoneInfo);
    if (zone->Load(name, src.get())) return zone.release();
  }
  RAW_LOG(WARNING, "%s: Failed to load time zone", name.c_str());
  return nullptr;
}

}  // namespace internal
}  // namespace base
