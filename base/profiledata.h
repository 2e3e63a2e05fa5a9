// ProfileData collects CPU-profile samples (stacks of program counters) in a
// small fixed table with counts and writes them to a profile file: a header
// of machine words, records of (count, depth, program counters) in eviction
// order, a trailer, then the process's memory map as text.
//
//   ProfileData data;
//   ProfileData::Options options;
//   options.set_frequency(100);
//   if (data.Start("/tmp/prof", options)) { data.Add(depth, pcs); ... data.Stop(); }
//
// Add is async-signal-safe (no allocation, no lock) and must not run
// concurrently with itself or with Start, Stop, FlushTable or Reset; the
// caller serialises them (the CPU profiler by its tick handler's locks).
#ifndef BASE_PROFILEDATA_H_
#define BASE_PROFILEDATA_H_

#include <stddef.h>
#include <stdint.h>

#include "base/macros.h"

class ProfileData {
 public:
  // One machine word of the file.
  typedef uintptr_t Slot;

  static const int kMaxStackDepth = 64;
  static const int kAssociativity = 4;
  static const int kBuckets = 1 << 10;
  static const int kBufferLength = 1 << 18;

  // Sampling parameters of a profile.
  class Options {
   public:
    int frequency() const { return frequency_; }
    void set_frequency(int frequency) { frequency_ = frequency; }

   private:
    int frequency_ = 1;  // ticks per second
  };

  // What GetCurrentState reports.
  struct State {
    bool enabled;
    double start_time;        // wall-clock seconds since the epoch
    char profile_name[1024];  // terminated
    int samples_gathered;
  };

  ProfileData();
  ~ProfileData();

  // False when already enabled or when fname cannot be created.
  bool Start(const char* fname, const Options& options);
  // Completes the file (records, trailer, memory map), closes it and writes
  // the "PROFILE: ..." line to stderr.
  void Stop();
  // Writes every entry of the table to the file and clears the table.
  void FlushTable();
  // Closes the file and frees the table without completing the file.
  void Reset();

  // Records one sample of depth program counters (innermost first); depth
  // above kMaxStackDepth is cut, below 1 is fatal.
  void Add(int depth, const void* const* stack);

  bool enabled() const { return out_ >= 0; }
  void GetCurrentState(State* state) const;

  // Writes the memory map of the process, one FormatLine line per mapping.
  static void DumpProcSelfMaps(int fd);

 private:
  struct Entry {
    Slot count;
    Slot depth;
    Slot stack[kMaxStackDepth];
  };
  struct Bucket {
    Entry entry[kAssociativity];
  };

  void Evict(const Entry& entry);
  void FlushEvicted();

  Bucket* hash_;          // null when stopped
  Slot* evict_;           // null when stopped
  int num_evicted_;       // words in evict_
  int out_;               // the file, -1 when stopped
  int count_;             // samples; relaxed atomic accesses
  int evictions_;
  size_t total_bytes_;    // written from evict_
  char* fname_;           // owned copy, null when stopped
  double start_time_;

  DISALLOW_COPY_AND_ASSIGN(ProfileData);
};

#endif  // BASE_PROFILEDATA_H_
