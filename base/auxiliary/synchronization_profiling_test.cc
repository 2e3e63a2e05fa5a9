#include "base/auxiliary/synchronization_profiling.h"

#include <stdio.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/cycleclock.h"
#include "base/process_state.h"
#include "base/profile.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/temp_dir.h"

DECLARE_string(log_dir);

namespace base {
namespace {

// The profile's times are uptimes: the timer runs once per process.
void StartUptime() {
  static std::once_flag once;
  std::call_once(once, [] { StartUpWallTimer(); });
}

// A fabricated one-frame stack.
void* Frame(uintptr_t pc) { return reinterpret_cast<void*>(pc); }

// The bucket the table uses for a one-frame stack.
int BucketOf(uintptr_t pc) {
  uint64_t h = pc;
  h *= 1025;
  h ^= h >> 6;
  const uint64_t h9 = h * 9;
  return static_cast<int>((h9 ^ (h9 >> 11)) & 511);
}

// The entry lines ("total count @ frames") of the text form.
std::vector<std::string> EntryLines() {
  std::string text;
  GetMutexProfileData(&text);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (line.find(" @") != std::string::npos && line.find("---") == std::string::npos) {
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST_CASE("OneIn draws from a shift-and-XOR generator") {
  struct Case {
    uint32_t word;
    int32_t n;
    bool result;
    uint32_t next;
  };
  const Case cases[] = {
      {1, 0, false, 1},          {1, 1, true, 2},
      {6, 3, true, 12},          {7, 3, false, 14},
      {0x80000000u, 2, true, 0x400007u},
      {0xC0000001u, 1, true, 0x80400005u},
  };
  for (const Case& c : cases) {
    CAPTURE(c.word);
    uint32_t word = c.word;
    EXPECT_EQ(OneIn(&word, c.n), c.result);
    EXPECT_EQ(word, c.next);
  }
}

TEST_CASE("samples with one stack accumulate; a third stack in a full bucket replaces the smaller") {
  StartUptime();
  ResetMutexProfileData();
  // Three one-frame stacks that share a bucket.
  std::vector<uintptr_t> same;
  for (uintptr_t pc = 0x1000; same.size() < 3; pc += 8) {
    if (BucketOf(pc) == BucketOf(0x1000)) same.push_back(pc);
  }
  void* a = Frame(same[0]);
  void* b = Frame(same[1]);
  void* c = Frame(same[2]);
  AddStackTrace(&a, 1, 100);
  AddStackTrace(&a, 1, 50);
  AddStackTrace(&b, 1, 70);
  std::vector<std::string> lines = EntryLines();
  REQUIRE_EQ(lines.size(), 2u);
  char expected[64];
  snprintf(expected, sizeof(expected), "%10d %8d @ %p", 150, 2, a);
  EXPECT_EQ(lines[0], expected);
  snprintf(expected, sizeof(expected), "%10d %8d @ %p", 70, 1, b);
  EXPECT_EQ(lines[1], expected);
  AddStackTrace(&c, 1, 5);  // replaces b (70 < 150)
  lines = EntryLines();
  REQUIRE_EQ(lines.size(), 2u);
  snprintf(expected, sizeof(expected), "%10d %8d @ %p", 5, 1, c);
  EXPECT_EQ(lines[1], expected);
  ResetMutexProfileData();
}

TEST_CASE("the text form opens with the profile's header and counts discarded samples") {
  StartUptime();
  ResetMutexProfileData();
  void* f = Frame(0x4242);
  AddStackTrace(&f, 1, -5);
  std::string text;
  GetMutexProfileData(&text);
  char header[256];
  snprintf(header, sizeof(header),
           "--- contentionz 1 ---\ncycles/second = %.0f\nsampling period = 100\nms since reset = ",
           CycleClock::Frequency());
  EXPECT_EQ(text.rfind(header, 0), 0u);
  EXPECT(text.find("\ndiscarded samples = 1\n") != std::string::npos);
  EXPECT(EntryLines().empty());
  ResetMutexProfileData();
}

TEST_CASE("the sampling period decides which contended releases are recorded") {
  StartUptime();
  ResetMutexProfileData();
  int lock = 0;  // stands for a spin lock
  const double before = GetMutexWaitSeconds();
  FLAGS_synch_profile_period = 0;
  SubmitMutexProfileData(CycleClock::Now() - 1000);
  SubmitSpinLockProfileData(&lock, 1000);
  EXPECT(EntryLines().empty());
  FLAGS_synch_profile_period = 1;
  for (int i = 0; i < 3; i++) SubmitSpinLockProfileData(&lock, 1000);
  const std::vector<std::string> lines = EntryLines();
  REQUIRE_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 20), "      3000        3 ");
  const double waited = 3000.0 / CycleClock::Frequency();
  EXPECT_EQ(GetMutexWaitSeconds(), doctest::Approx(before + waited));
  ResetMutexProfileData();
  EXPECT(EntryLines().empty());
  // The reset keeps what was waited before it.
  EXPECT_EQ(GetMutexWaitSeconds(), doctest::Approx(before + waited));
  FLAGS_synch_profile_period = 100;
}

void CollectEntry(void* arg, const Profile::Entry& entry) {
  static_cast<std::vector<Profile::Entry>*>(arg)->push_back(entry);
}

TEST_CASE("the profile scales each entry by the period into microseconds and events") {
  StartUptime();
  ResetMutexProfileData();
  void* frames[2] = {Frame(0x5000), Frame(0x6000)};
  const int64_t cycles = static_cast<int64_t>(CycleClock::Frequency() / 1000);  // 1 ms
  AddStackTrace(frames, 2, cycles);
  int64_t period = 0, elapsed = -1;
  std::unique_ptr<Profile> profile(GetMutexProfile(&period, &elapsed));
  EXPECT_EQ(period, 100);
  EXPECT_GE(elapsed, 0);
  EXPECT_EQ(profile->old_format_title(), "contentionz");
  std::vector<Profile::Entry> entries;
  profile->Iterate(&entries, &CollectEntry);
  REQUIRE_EQ(entries.size(), 1u);
  EXPECT(entries[0].sum >= 99999);  // 100 x 1000 us, truncated
  EXPECT(entries[0].sum <= 100000);
  EXPECT_EQ(entries[0].count, 100);
  EXPECT_EQ(entries[0].depth, 2);
  EXPECT(entries[0].stack[1] == frames[1]);
  EXPECT_EQ(entries[0].request_id, 0u);
  ResetMutexProfileData();
}

TEST_CASE("the lock-profile exclusions name each release function once") {
  const std::string clone = "(?:\\[clone \\.cmo\\.\\d+\\])?,";
  std::string expected;
  for (const char* f : {"base::RecordLockProfileData", "base::SubmitMutexProfileData",
                        "base::SubmitSpinLockProfileData", "Mutex::Unlock", "Mutex::UnlockSlow",
                        "Mutex::ReaderUnlock", "MutexLock::~MutexLock", "SpinLock::Unlock",
                        "SpinLock::SlowUnlock", "SpinLockHolder::~SpinLockHolder"}) {
    expected += f + clone;
  }
  EXPECT_EQ(GetLockProfileBlackList(), expected);
}

// Runs body in a child (the trace file opens once per process) and returns
// the trace file's contents.
std::string TraceInChild(const std::function<void(const std::string& path)>& body) {
  ::testing::TempDir dir;
  const std::string path = dir.File("trace");
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    body(path);
    fflush(nullptr);  // the child ends without running exit's flush
  });
  EXPECT_MESSAGE(r.exited, r.Describe());
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return "";
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

TEST_CASE("a sampled contended release writes one trace line with its stack") {
  int object = 0;
  const std::string text = TraceInChild([&](const std::string& path) {
    FLAGS_synch_trace_file = path;
    FLAGS_synch_contend_trace = 1;
    FLAGS_synch_stack_depth = 2;
    SampledTraceMutex("slow release", &object, 1234);
    SampledTraceCV("Wait", &object);  // not sampled: synch_cv_trace is 0
  });
  const size_t header = text.find("--- Trace: ---\nsampling period = 1\n");
  REQUIRE(header != std::string::npos);
  const std::string line = text.substr(header + 35);
  char middle[128];
  snprintf(middle, sizeof(middle), " slow release  obj %p thread ", static_cast<void*>(&object));
  EXPECT_EQ(line.find(middle), 17u);
  EXPECT_EQ(line[10], '.');  // "%17.6f": six decimals
  EXPECT(line.find(" 1234 ") != std::string::npos);
  size_t tabs = 0;
  for (char ch : line) tabs += ch == '\t';
  EXPECT_EQ(tabs, 2u);
  EXPECT_EQ(line.find("Wait"), std::string::npos);
}

TEST_CASE("stack depths outside 0 to 40 print 40 frames at most; a seen stack pointer prints none") {
  int object = 0;
  const std::string text = TraceInChild([&](const std::string& path) {
    FLAGS_synch_trace_file = path;
    FLAGS_synch_cv_trace = 1;
    FLAGS_synch_stack_depth = 100;
    FLAGS_synch_use_stack_pointer_for_compression = true;
    for (int i = 0; i < 2; i++) SampledTraceCV("Signal wakeup", &object);
  });
  const size_t header = text.find("--- Trace: ---\nsampling period = 1\n");
  REQUIRE(header != std::string::npos);
  const std::string lines = text.substr(header + 35);
  const size_t first_end = lines.find('\n');
  REQUIRE(first_end != std::string::npos);
  const std::string first = lines.substr(0, first_end);
  size_t tabs = 0;
  for (char ch : first) tabs += ch == '\t';
  EXPECT(tabs >= 1);
  EXPECT(tabs <= 40);
  const std::string second = lines.substr(first_end + 1);
  EXPECT(second.find("obj") == std::string::npos);
  EXPECT(second.find('\t') == std::string::npos);
  EXPECT_EQ(second.back(), '\n');
  EXPECT(second.find(" @\n") != std::string::npos);
}

TEST_CASE("an empty or unopenable trace file turns tracing off") {
  static int object = 0;
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    FLAGS_synch_contend_trace = 1;
    FLAGS_synch_trace_file = "";
    SampledTraceMutex("slow release", &object, 5);
    printf("%d ", FLAGS_synch_trace_to_file);
    FLAGS_synch_trace_to_file = true;
    FLAGS_synch_trace_file = "/no/such/dir/trace";
    SampledTraceMutex("slow release", &object, 5);
    printf("%d", FLAGS_synch_trace_to_file);
  });
  EXPECT_EQ(r.out, "0 0");
  EXPECT(r.err.find("synchronization.cc: failed to open trace file /no/such/dir/trace, errno 2\n") !=
         std::string::npos);
}

TEST_CASE("a bare trace file name is created in the first logging directory") {
  // The logging directories are computed once per process.
  if (!::testing::RunningInFreshProcess(
          "a bare trace file name is created in the first logging directory")) {
    return;
  }
  ::testing::TempDir dir;
  FLAGS_log_dir = dir.path();
  FLAGS_synch_trace_file = "bare.trace";
  FLAGS_synch_contend_trace = 1;
  int object = 0;
  SampledTraceMutex("slow release", &object, 5);
  fflush(nullptr);
  const std::string text = ::testing::ReadFileOrDie(dir.File("bare.trace"));
  EXPECT(text.find("--- Trace: ---\nsampling period = 1\n") != std::string::npos);
  EXPECT(text.find(" slow release  obj ") != std::string::npos);
}

}  // namespace
}  // namespace base
