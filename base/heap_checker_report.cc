// The heap leak checker's check: one check of a checker object, its leak
// report and hint, its results, and the whole-program check at exit.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/build_data.h"
#include "base/cpu_profiler.h"
#include "base/current_time.h"
#include "base/heap_checker.h"
#include "base/heap_checker_internal.h"
#include "base/memory_region_map.h"
#include "base/process_facts.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"

using namespace heap_checker_internal;  // NOLINT: the checker's own state

namespace {

// Marks a run under the in-house remote test runner, which fetches heap
// profiles itself.
const char kRemoteRunnerVariable[] = "TEST_RUNNER_REMOTE_RUN";

const char kRemoteNote[] =
    "This program is being executed remotely and therefore the pprof\n"
    "command printed above will not work.  Either run this program\n"
    "locally, or adjust the pprof command as follows to allow it to\n"
    "work on your local machine:\n";

void PrintHint(const char* file_name) {
  std::string shown_file = file_name;
  std::string extra;
  std::string fetch_prefix;
  if (getenv(kRemoteRunnerVariable) != nullptr) {
    extra = std::string(kRemoteNote) +
            "The test runner has already fetched the heap profile file; edit the pprof\n"
            "command above to point at the fetched file.\n\n";
  } else if (getenv("UNITTEST_ON_VOSK") != nullptr) {
    extra = std::string(kRemoteNote) +
            "Rerun the maklo command and pass it\n"
            "--test_env='RUNTEST_FETCH_PATHS=tmp/*.heap*'\n"
            "This will cause maklo to fetch a .zip archive to the local machine.\n"
            "You can extract the *.heap-end file from that archive and edit \n"
            "the pprof command listed above to point to the extracted file.\n"
            "Symbol resolution of shared libraries will be broken in this \n"
            "case and therefore you should prefer to run locally instead.\n\n";
  } else if (const char* task = getenv("VOSK_TASK_HANDLE")) {
    const size_t slash = shown_file.rfind('/');
    const std::string base_name =
        slash == std::string::npos ? shown_file : shown_file.substr(slash + 1);
    const std::string remote =
        StringPrintf("/remote/%s:4901/task/%s/%s", Hostname(), task, base_name.c_str());
    shown_file = StringPrintf("/tmp/%s", base_name.c_str());
    fetch_prefix = StringPrintf("cp -f \"%s\" \"%s\" && ", remote.c_str(), shown_file.c_str());
  }
  const char* target = BuildData::BuildTarget();
  const std::string program =
      target[0] == '/' ? std::string(target) : StringPrintf("%s/%s", BuildData::BuildDir(), target);
  RAW_LOG(WARNING,
          "\n\nIf the preceding stack traces are not enough to find the leaks, try running THIS "
          "shell command:\n\n%s%s --inuse_objects --lines --web  --edgefraction=1e-10 "
          "--nodefraction=1e-10 %s \"%s\" \n\n%sIf you are still puzzled about why the leaks "
          "are there, try rerunning this program with --heap_check_test_pointer_alignment "
          "and/or with --heap_check_max_pointer_offset=-1\nIf the leak report occurs in a small "
          "fraction of runs, try running with --max_free_queue_size of few hundred MB or with "
          "--nomalloc_reclaim_memory, it might help find leaks more repeatably\n",
          fetch_prefix.c_str(), "/usr/bin/pprof", program.c_str(), shown_file.c_str(),
          extra.c_str());
}

}  // namespace

char* HeapLeakChecker::MakeProfileNameLocked() {
  RAW_DCHECK(lock_.IsHeld(), "");
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  const size_t len =
      strlen(profile_name_prefix) + strlen(name_) + strlen(HeapProfileTable::kFileExt) + 6;
  char* file_name = static_cast<char*>(Allocator::Allocate(len));
  snprintf(file_name, len, "%s.%s-end%s", profile_name_prefix, name_,
           HeapProfileTable::kFileExt);
  return file_name;
}

bool HeapLeakChecker::DoNoLeaks() {
  const bool run_in_this_thread = ProfilingIsEnabledForAllThreads() != 0;
  SpinLockHolder l(&lock_);
  SpinLockHolder al(&alignment_checker_lock);
  heap_checker_lock.Lock();
  if (!heap_checker_on) {
    if (name_ != nullptr) {
      RAW_LOG(WARNING,
              "Heap leak checker got turned off after checker \"%s\" has been created, no leak "
              "check is being done for it!",
              name_);
    }
    heap_checker_lock.Unlock();
    return true;
  }
  if (global_region_caller_ranges != nullptr) {
    Allocator::DeleteAndNull(&global_region_caller_ranges);
  }
  const ProcMapsStatus pm_result = UseProcMapsLocked(kDisableLibraryCode);
  RAW_CHECK(pm_result == PROC_MAPS_USED, "");
  const int alloc_count_before = Allocator::alloc_count_;
  if (name_ == nullptr) {
    RAW_LOG(FATAL, "Heap leak checker must not be turned on after construction of a "
                   "HeapLeakChecker");
  }
  MemoryRegionMap::Lock();
  RAW_DCHECK(FLAGS_heap_check_pointer_source_alignment > 0, "");
  pointer_source_alignment = static_cast<size_t>(FLAGS_heap_check_pointer_source_alignment);
  const void* self_stack_top = &alloc_count_before;
  IgnoreAllLiveObjectsLocked(self_stack_top, run_in_this_thread);
  HeapProfileTable::Snapshot* leaks = heap_profile->NonLiveSnapshot(
      static_cast<HeapProfileTable::Snapshot*>(baseline_snapshot_));
  leaked_bytes_ = leaks->total().alloc_size;
  leaked_objects_ = leaks->total().allocs;
  char* file_name = nullptr;
  if (leaks->empty()) {
    heap_profile->ReleaseSnapshot(leaks);
    leaks = nullptr;
    if (Allocator::alloc_count_ != alloc_count_before) {
      RAW_LOG(FATAL, "Internal HeapChecker leak of %d objects ; %d -> %d",
              Allocator::alloc_count_ - alloc_count_before, alloc_count_before,
              Allocator::alloc_count_);
    }
  } else if (FLAGS_heap_check_test_pointer_alignment) {
    if (pointer_source_alignment == 1) {
      RAW_LOG(WARNING,
              "--heap_check_test_pointer_alignment has no effect: "
              "--heap_check_pointer_source_alignment was already set to 1");
    } else {
      pointer_source_alignment = 1;
      IgnoreAllLiveObjectsLocked(self_stack_top, run_in_this_thread);
      HeapProfileTable::Snapshot* leaks_wo_align = heap_profile->NonLiveSnapshot(
          static_cast<HeapProfileTable::Snapshot*>(baseline_snapshot_));
      pointer_source_alignment = static_cast<size_t>(FLAGS_heap_check_pointer_source_alignment);
      if (leaks_wo_align->empty()) {
        RAW_LOG(WARNING,
                "Found no leaks without pointer alignment: something might be placing "
                "pointers at unaligned addresses! This needs to be fixed.");
      } else {
        RAW_LOG(INFO,
                "Found leaks without pointer alignment as well: unaligned pointers must not "
                "be the cause of leaks.");
        RAW_LOG(INFO, "--heap_check_test_pointer_alignment did not help to diagnose the leaks.");
      }
      heap_profile->ReleaseSnapshot(leaks_wo_align);
    }
  }
  if (leaks != nullptr) file_name = MakeProfileNameLocked();
  MemoryRegionMap::Unlock();
  heap_checker_lock.Unlock();
  checked_ = true;

  bool result;
  if (leaks != nullptr) {
    {
      // The report groups the leaks in memory of the checker's arena, which
      // needs the lock; it allocates nothing through the hooks (raw logging,
      // the signal-safe symbolizer, raw file writes), so holding it is safe.
      SpinLockHolder hl(&heap_checker_lock);
      leaks->ReportLeaks(symbolizer_, name_, file_name);
      if (FLAGS_heap_check_identify_leaks) leaks->ReportIndividualObjects();
    }
    PrintHint(file_name);
    SpinLockHolder hl(&heap_checker_lock);
    heap_profile->ReleaseSnapshot(leaks);
    Allocator::Free(file_name);
    result = false;
  } else {
    if (FLAGS_heap_check_max_pointer_offset == -1) {
      RAW_LOG(WARNING,
              "Found no leaks without max_pointer_offset restriction: it's possible that the "
              "default value of heap_check_max_pointer_offset flag is too low. Do you use "
              "pointers with larger than that offsets pointing in the middle of heap-allocated "
              "objects?");
    }
    const HeapProfileTable::Stats& stats = heap_profile->total();
    if (VLOG_IS_ON(heap_checker_info_level)) {
      RAW_LOG(INFO,
              "No leaks found for check \"%s\" (but no 100%% guarantee that there aren't any): "
              "found %lld reachable heap objects of %lld bytes",
              name_, static_cast<long long>(stats.allocs - stats.frees),
              static_cast<long long>(stats.alloc_size - stats.free_size));
    }
    result = true;
  }
  return result;
}

int64_t HeapLeakChecker::BytesLeaked() const {
  SpinLockHolder l(&lock_);
  if (!checked_) RAW_LOG(FATAL, "*NoLeaks must execute before this call");
  return leaked_bytes_;
}

int64_t HeapLeakChecker::ObjectsLeaked() const {
  SpinLockHolder l(&lock_);
  if (!checked_) RAW_LOG(FATAL, "*NoLeaks must execute before this call");
  return leaked_objects_;
}

HeapLeakChecker* HeapLeakChecker::GlobalChecker() {
  SpinLockHolder l(&heap_checker_lock);
  return main_heap_checker;
}

bool HeapLeakChecker::NoGlobalLeaks() {
  HeapLeakChecker* main = GlobalChecker();
  return main == nullptr || main->DoNoLeaks();
}

void HeapLeakChecker::CancelGlobalCheck() {
  SpinLockHolder l(&heap_checker_lock);
  if (do_main_heap_check) {
    if (VLOG_IS_ON(heap_checker_info_level)) {
      RAW_LOG(INFO, "Canceling the automatic at-exit whole-program memory leak check");
    }
    do_main_heap_check = false;
  }
}

bool HeapLeakChecker::DoMainHeapCheck() {
  if (FLAGS_heap_check_delay_seconds > 0) {
    base::SleepFor(base::Seconds(FLAGS_heap_check_delay_seconds));
  }
  {
    SpinLockHolder l(&heap_checker_lock);
    if (!do_main_heap_check) return false;
    do_main_heap_check = false;
  }
  HeapLeakChecker* main = GlobalChecker();
  if (main != nullptr && !main->DoNoLeaks()) {
    if (FLAGS_heap_check_identify_leaks) {
      RAW_LOG(FATAL,
              "Whole-program memory leaks found. Use TAVREL_DEBUG_ON_FAILURE env var to "
              "trigger debugger and inspect leaked objects.");
    }
    RAW_LOG(ERROR, "Exiting with error code (instead of crashing) because of whole-program "
                   "memory leaks");
    _exit(1);
  }
  return true;
}
