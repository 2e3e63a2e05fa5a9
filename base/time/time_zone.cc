#include "base/time/time_zone.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include <map>
#include <string>
#include <vector>

#include "base/macros.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/raw_logging.h"
#include "base/time/time_zone_impl.h"

namespace base {

namespace {

// Guards g_time_zone_map, utc_time_zone's writes and g_cleared_zones. Look-ups take it shared;
// insertions take it exclusively and hold it while the zone file is read.
Mutex g_time_zone_mutex(base::LINKER_INITIALIZED);

// Name to zone; created on the first insertion and never deleted. A name
// whose load failed maps to the UTC zone.
std::map<std::string, internal::TimeZoneImpl*>* g_time_zone_map = nullptr;

// The entry of "UTC", stored once (under the exclusive lock) when it is
// loaded; read without the lock.
std::atomic<internal::TimeZoneImpl*> utc_time_zone{nullptr};

// Zones forgotten by ClearTimeZoneMapTestOnly: handles may still point to
// them, so they stay alive (and reachable).
std::vector<internal::TimeZoneImpl*>* g_cleared_zones = nullptr;

TavrelOnceType g_load_utc_once = TAVREL_ONCE_INIT;

void LoadUTCTimeZone() { UTCTimeZone(); }

constexpr char kFixedOffsetPrefix[] = "Fixed/";
constexpr char kDigits[] = "0123456789";

// The value of two characters of kDigits, or -1.
int TwoDigits(char hi, char lo) {
  const char* const h = hi == '\0' ? nullptr : strchr(kDigits, hi);
  const char* const l = lo == '\0' ? nullptr : strchr(kDigits, lo);
  if (h == nullptr || l == nullptr) return -1;
  return static_cast<int>(h - kDigits) * 10 + static_cast<int>(l - kDigits);
}

}  // namespace

namespace internal {

bool FixedOffsetFromName(const std::string& name, int* offset) {
  if (name == "UTC") {
    *offset = 0;
    return true;
  }
  const size_t prefix_len = sizeof(kFixedOffsetPrefix) - 1;
  if (name.size() != prefix_len + 12 ||
      name.compare(0, prefix_len, kFixedOffsetPrefix) != 0) {
    return false;
  }
  const char* const np = name.c_str() + prefix_len;  // "UTC+hh:mm:ss"
  if (np[0] != 'U' || np[1] != 'T' || np[2] != 'C') return false;
  if ((np[3] != '+' && np[3] != '-') || np[6] != ':' || np[9] != ':') {
    return false;
  }
  const int hours = TwoDigits(np[4], np[5]);
  const int minutes = TwoDigits(np[7], np[8]);
  const int seconds = TwoDigits(np[10], np[11]);
  if (hours < 0 || minutes < 0 || seconds < 0) return false;
  // Minutes and seconds are not limited to 59 each; only the total is.
  const int total = hours * 3600 + minutes * 60 + seconds;
  if (total > 24 * 3600) return false;
  *offset = np[3] == '-' ? -total : total;
  return true;
}

std::string FixedOffsetToName(int offset) {
  if (offset == 0) return "UTC";
  const char sign = offset < 0 ? '-' : '+';
  // The magnitude of INT32_MIN does not fit an int.
  const long long magnitude = offset < 0 ? -static_cast<long long>(offset)
                                         : static_cast<long long>(offset);
  const int hours = static_cast<int>(magnitude / 3600);
  const int minutes = static_cast<int>((magnitude / 60) % 60);
  const int seconds = static_cast<int>(magnitude % 60);
  char buf[24];
  snprintf(buf, sizeof(buf), "%sUTC%c%02d:%02d:%02d", kFixedOffsetPrefix,
           sign, hours, minutes, seconds);
  return buf;
}

std::string FixedOffsetToAbbr(int offset) {
  std::string abbr = FixedOffsetToName(offset);
  const size_t prefix_len = sizeof(kFixedOffsetPrefix) - 1;
  if (abbr.size() > prefix_len &&
      abbr.compare(0, prefix_len, kFixedOffsetPrefix) == 0) {
    abbr.erase(0, prefix_len);  // "UTC+hh:mm:ss"
    if (abbr.size() == 12) {
      abbr.erase(9, 1);  // ":ss"
      abbr.erase(6, 1);  // ":mm"
      if (abbr[8] == '0' && abbr[9] == '0') {
        abbr.erase(8, 2);
        if (abbr[6] == '0' && abbr[7] == '0') {
          abbr.erase(6, 2);
          if (abbr[4] == '0') abbr.erase(4, 1);
        }
      }
    }
  }
  return abbr;
}

const TimeZoneImpl* TimeZoneImpl::Get(TimeZone tz) {
  if (tz.impl_ != nullptr) return tz.impl_;
  TavrelOnceInit(&g_load_utc_once, &LoadUTCTimeZone);
  return utc_time_zone.load(std::memory_order_acquire);
}

bool TimeZoneImpl::IsUTC(TimeZone tz) {
  return tz.impl_ == nullptr ||
         tz.impl_ == utc_time_zone.load(std::memory_order_acquire);
}

bool TimeZoneImpl::LoadTimeZoneInfo() {
  RAW_CHECK(info_ == NULL, "Unexpected LoadTimeZoneInfo() call");
  info_.reset(TimeZoneInfo::Load(name_));
  return info_ != nullptr;
}

void ClearTimeZoneMapTestOnly() {
  WriterMutexLock lock(&g_time_zone_mutex);
  if (g_time_zone_map != nullptr) {
    if (g_cleared_zones == nullptr) {
      g_cleared_zones = new std::vector<internal::TimeZoneImpl*>;
    }
    for (const auto& entry : *g_time_zone_map) {
      if (entry.second != utc_time_zone.load(std::memory_order_relaxed)) {
        g_cleared_zones->push_back(entry.second);
      }
    }
    g_time_zone_map->clear();
    internal::TimeZoneImpl* const utc =
        utc_time_zone.load(std::memory_order_relaxed);
    if (utc == nullptr) {
      RAW_LOG(FATAL, "Check %s failed: %s", "utc_time_zone != NULL",
              "UTC should exist");
    }
    (*g_time_zone_map)["UTC"] = utc;
  }
}

}  // namespace internal

std::string TimeZone::Name() const {
  return internal::TimeZoneImpl::Get(*this)->Name();
}

bool operator==(TimeZone a, TimeZone b) {
  return internal::TimeZoneImpl::Get(a) == internal::TimeZoneImpl::Get(b);
}

bool LoadTimeZone(const std::string& name, TimeZone* tz) {
  if (name == "localtime") {
    const char* const env = getenv("TZ");
    if (env != nullptr) {
      const char* value = env;
      if (*value == ':') ++value;
      if (*value == '\0') return LoadTimeZone("UTC", tz);
      if (strcmp(value, "localtime") != 0) return LoadTimeZone(value, tz);
    }
  }
  const bool is_utc = name == "UTC";

  {
    ReaderMutexLock lock(&g_time_zone_mutex);
    if (g_time_zone_map != nullptr) {
      const auto it = g_time_zone_map->find(name);
      if (it != g_time_zone_map->end()) {
        *tz = TimeZone(it->second);
        // A non-UTC name bound to the UTC zone is a cached failure.
        return is_utc ||
               it->second != utc_time_zone.load(std::memory_order_relaxed);
      }
    }
  }

  // The fallback must exist before any other name can fail. This takes the
  // lock itself, so it runs with none held.
  if (!is_utc) TavrelOnceInit(&g_load_utc_once, &LoadUTCTimeZone);

  WriterMutexLock lock(&g_time_zone_mutex);
  if (g_time_zone_map == nullptr) {
    g_time_zone_map = new std::map<std::string, internal::TimeZoneImpl*>;
  }
  internal::TimeZoneImpl*& slot = (*g_time_zone_map)[name];
  internal::TimeZoneImpl* const utc =
      utc_time_zone.load(std::memory_order_relaxed);
  bool loaded;
  if (slot != nullptr) {  // another thread won the race
    loaded = is_utc || slot != utc;
  } else {
    internal::TimeZoneImpl* const impl = new internal::TimeZoneImpl(name);
    loaded = impl->LoadTimeZoneInfo();
    if (loaded) {
      if (is_utc) {
        if (utc != nullptr) {
          RAW_LOG(FATAL, "Check %s failed: %s", "utc_time_zone == NULL",
                  "UTC should not (yet) exist");
        }
        utc_time_zone.store(impl, std::memory_order_release);
      }
      slot = impl;
    } else {
      RAW_CHECK(!is_utc, "UTC should not fail");
      delete impl;
      slot = utc;  // never tried again
    }
  }
  *tz = TimeZone(slot);
  return loaded;
}

TimeZone UTCTimeZone() {
  TimeZone tz;
  LoadTimeZone("UTC", &tz);
  return tz;
}

TimeZone LocalTimeZone() {
  TimeZone tz;
  LoadTimeZone("localtime", &tz);
  return tz;
}

TimeZone FixedTimeZone(int offset_seconds) {
  TimeZone tz;
  if (!LoadTimeZone(internal::FixedOffsetToName(offset_seconds), &tz)) {
    return UTCTimeZone();
  }
  return tz;
}

}  // namespace base
