// Zozidoroz: the corevane kernel's per-thread channel page. The kernel
// keeps per-thread counters and clocks up to date in one shared page per
// thread and reads per-thread timer deadlines from it. The page's layout
// is described by the text file /proc/zozidoroz, parsed once per process;
// each thread maps its page on first use and reads or writes fields by
// name:
//
//   Zozidoroz::Field f = Zozidoroz::GetField(Zozidoroz::SLEEP_COUNT);
//   if (f.Valid()) sleeps = Zozidoroz::GetThisThreadHandle()->ReadField(f);
//
// The object of class Zozidoroz is the thread's page; the member
// operations reach the page through GetThisThreadHandle(), not through
// the object. Field access with no page or on an absent field is fatal.
//
// Thread-safety: the process-wide description is published by a release
// store of initialized_; each thread touches only its own page. A process
// must not use pages mapped before a fork (fatal).
#ifndef COREVANE_API_BASE_ZOZIDOROZ_H_
#define COREVANE_API_BASE_ZOZIDOROZ_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/commandlineflags_declare.h"

DECLARE_bool(corevane_api_zozidoroz_disable);
DECLARE_bool(corevane_api_thread_timers_disable);
DECLARE_bool(corevane_api_preempt_protect_disable);

namespace corevane {
namespace api {
namespace base {

class Zozidoroz {
 public:
  // Index of a field in the description.
  enum Metric {
    SLEEP_COUNT = 0,
    CONTEXT_SWITCH_COUNT = 1,
    SLEEP_TIME = 2,
    CPUWAIT_TIME = 3,
    HZ_ACCURATE_RUN_TIME = 4,
    HZ_ACCURATE_MONOTONIC_TIME = 5,
    THREAD_ITIMER = 6,
    THREAD_RTIMER = 7,
    PREEMPT_PROTECT = 8,
    IN_GRACE_PERIOD = 9,
    MIGRATION_COUNT = 10,
    IOWAIT_COUNT = 11,
    IOWAIT_TIME = 12,
    INTRAGROUP_CPUWAIT_TIME = 13,
    IO_SERVICE_TIME = 14,
    IO_SEEK_SECT = 15,
    IO_XFER_SECT = 16,
    KUCHAN_INVALID = 17,
    SCHED_UNUSED = 18,
    SCHED_UNUSED2 = 19,
    END_MARKER = 20,
  };
  static constexpr int kNumMetrics = END_MARKER + 1;
  // Each field's name as the description file spells it, with its newline.
  static const char* const kZozidorozFieldNames[kNumMetrics];

  static constexpr int kSupportedMajorVersion = 0;
  static constexpr int kPageSize = 4096;

  // Which clock a per-thread timer follows.
  enum ThreadTimerType {
    RUN_TIME_TIMER = 1,
    MONOTONIC_TIMER = 2,
  };

  // Where a field lies in the page; width 0 means the kernel has none.
  struct Field {
    uint32_t offset;
    uint32_t width;  // 1, 2, 4 or 8 bytes
    bool Valid() const { return width != 0; }
    // One access of exactly the field's width in this thread's page; fatal
    // for an absent field or without a page.
    uint64_t Read() const;
    void Write(uint64_t v) const;
  };

  // Whether /proc/zozidoroz is a regular file readable by others, and the
  // channel could be set up.
  static bool Available();
  static bool Initialize();
  static bool Initialized() {
    return ::base::subtle::Acquire_Load(&initialized_) != 0;
  }
  static bool InitIfNecessary() { return Initialized() || Initialize(); }
  // Unmaps the calling thread's page; with all, forgets the description
  // too, so that the next use parses it again.
  static void Uninitialize(bool all);

  // The description's version; both -1 when the channel is unusable.
  static void GetVersion(int* major, int* minor);
  // The same without setting the channel up.
  static void GetVersionInitialized(int* major, int* minor);
  // Usable, with this major version and at least this minor one.
  static bool HaveVersion(int major, int minor);

  // The field of metric; absent when the channel is unusable.
  static Field GetField(Metric metric);
  static bool Available(Metric metric) { return GetField(metric).Valid(); }

  uint64_t ReadField(const Field& field) { return field.Read(); }
  void WriteField(const Field& field, uint64_t v) { field.Write(v); }

  // The calling thread's page, mapped on first use; null when it cannot be
  // mapped.
  static Zozidoroz* GetThisThreadHandle();
  static bool ThreadHasValidHandle();
  static Zozidoroz* CreateHandle();
  static void SetLocalZozidoroz(Zozidoroz* page) { local_instance_ = page; }

  // Per-thread timers. Each returns false unless the kernel offers them
  // (HaveThreadTimers) and the fields they use. Bit 0 of a timer field
  // tells a relative expiry (1) from an absolute one (0).
  static bool HaveThreadTimers();
  bool GetTimerClockAtLastUpdateNs(int type, uint64_t* out);
  bool SetAbsoluteExpiry(int type, uint64_t t);
  bool SetRelativeExpiry(int type, uint64_t t);
  bool GetAbsoluteExpiry(int type, uint64_t* out);
  bool GetRelativeExpiry(int type, uint64_t* out);
  // The signal the kernel sends when this thread's timer expires.
  bool GetThreadTimerSigNo(int* out);
  bool SetThreadTimerSigNo(int sig);

 private:
  Zozidoroz() = delete;

  static void ParseZozidoroz(int fd);
  // Parses one field line; false (with init_failed_ set) when malformed.
  static bool ParseFieldLine(const char* line);
  // Maps the calling thread's page, or finds it when already mapped.
  static Zozidoroz* MapZozidoroz();
  static Zozidoroz* FindMappedPage();
  static bool Usable();
  static Field TimerField(int type);

  struct AtomicField {
    Atomic32 offset;
    Atomic32 width;
  };
  // The description, written by Initialize (plain atomic stores) and
  // published by the release store of initialized_.
  static AtomicField fields_[kNumMetrics];
  static Atomic32 major_version_;
  static Atomic32 minor_version_;
  static Atomic32 initialized_;
  static Atomic32 init_failed_;
  static Atomic32 have_thread_timers_;
  static Atomic32 local_pid_;  // the process that mapped the pages
  static thread_local Zozidoroz* local_instance_;
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_ZOZIDOROZ_H_
