#include "base/ravlin_stats.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using base::RavlinStats;

// Checks inside a forked child, whose test-framework results are lost:
// a failure ends the child with status 1 and names the condition.
#define CHILD_EXPECT(condition)                                          \
  do {                                                                   \
    if (!(condition)) {                                                  \
      fprintf(stderr, "failed at line %d: %s\n", __LINE__, #condition); \
      _exit(1);                                                          \
    }                                                                    \
  } while (0)

// One record read back from the log.
struct Record {
  int64 type;
  int64 id;
  uint64 handle;
  int64 seqno;
  unsigned long size = 0;
  std::vector<const void*> stack;
  size_t length;
};

std::vector<Record> ReadAll(base::BaseLog* log) {
  std::vector<Record> records;
  log->InitReader();
  size_t n;
  while (const void* bytes = log->ReadNext(&n)) {
    const char* p = static_cast<const char*>(bytes);
    const char* end = p + n;
    while (p < end) {
      Record r;
      memcpy(&r.type, p, 8);
      RavlinHandle handle;
      int body;
      if (r.type == RavlinStats::kAllocRecordType) {
        int depth;
        const void* stack;
        body = RavlinStats::ParseAllocRecord(p + 8, &r.id, &handle, &r.seqno, &r.size, &depth,
                                             &stack);
        for (int i = 0; i < depth; ++i) {
          const void* a;
          memcpy(&a, static_cast<const char*>(stack) + 8 * i, 8);
          r.stack.push_back(a);
        }
      } else {
        CHILD_EXPECT(r.type == RavlinStats::kDeallocRecordType);
        body = RavlinStats::ParseDeallocRecord(p + 8, &r.id, &handle, &r.seqno);
      }
      r.handle = handle.value();
      r.length = 8 + static_cast<size_t>(body);
      records.push_back(r);
      p += r.length;
    }
  }
  return records;
}

TEST_CASE("RavlinStats: ids without a log, then records of 48 + 8 x depth and 32 bytes") {
  const testing::ChildResult r = testing::RunInChild([] {
    CHILD_EXPECT(RavlinStats::GetLog() == nullptr);
    void* stack[3] = {reinterpret_cast<void*>(0x1111), reinterpret_cast<void*>(0x2222),
                      reinterpret_cast<void*>(0x3333)};
    const int64 first = RavlinStats::RecordAlloc(10, 3, stack);
    const int64 second = RavlinStats::RecordAlloc(10, 3, stack);
    CHILD_EXPECT(second > first);
    RavlinStats::RecordDealloc(first);  // nothing to write to

    RavlinStats::Initialize(1 << 20);
    CHILD_EXPECT(RavlinStats::GetLog() != nullptr);
    const int64 id = RavlinStats::RecordAlloc(96, 3, stack);
    CHILD_EXPECT(id > second);
    RavlinStats::RecordDealloc(id);
    std::vector<Record> records = ReadAll(RavlinStats::GetLog());
    CHILD_EXPECT(records.size() == 2);
    CHILD_EXPECT(records[0].type == 1);
    CHILD_EXPECT(records[0].length == 48 + 8 * 3);
    CHILD_EXPECT(records[0].id == id);
    CHILD_EXPECT(records[0].size == 96);
    CHILD_EXPECT(records[0].handle == static_cast<uint64>(GetTID()));  // no trace context
    CHILD_EXPECT(records[0].stack.size() == 3);
    CHILD_EXPECT(records[0].stack[0] == stack[0]);
    CHILD_EXPECT(records[0].stack[2] == stack[2]);
    CHILD_EXPECT(records[1].type == 2);
    CHILD_EXPECT(records[1].length == 32);
    CHILD_EXPECT(records[1].id == id);
    CHILD_EXPECT(records[1].seqno > records[0].seqno);

    // A thread with a stats handle in its trace context records that.
    std::thread([] {
      TraceContext::Current()->set_ravlin_handle(RavlinHandle(77));
      RavlinStats::RecordDealloc(5);
    }).join();
    records = ReadAll(RavlinStats::GetLog());
    CHILD_EXPECT(records.size() == 1);
    CHILD_EXPECT(records[0].handle == 77);

    base::BaseLog* log = RavlinStats::GetLog();
    RavlinStats::Finalize();
    CHILD_EXPECT(RavlinStats::GetLog() == nullptr);
    CHILD_EXPECT(log->BlockCount() > 0);  // abandoned, not freed
    RavlinStats::RecordDealloc(id);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("RavlinStats: Log abandoned") != std::string::npos);
}

TEST_CASE("RavlinStats: a full log drops records but ids go on") {
  const testing::ChildResult r = testing::RunInChild([] {
    RavlinStats::Initialize(1);
    void* stack[1] = {nullptr};
    int64 last = -1;
    bool dropped = false;
    for (int i = 0; i < 200000 && !dropped; ++i) {
      const long before = RavlinStats::GetLog()->OutOfSpaceCount();
      const int64 id = RavlinStats::RecordAlloc(1, 1, stack);
      CHILD_EXPECT(id > last);
      last = id;
      dropped = RavlinStats::GetLog()->OutOfSpaceCount() > before;
    }
    CHILD_EXPECT(dropped);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("RavlinStats: a second Initialize, and Finalize without a log, are fatal") {
  EXPECT_DEATH(
      {
        RavlinStats::Initialize(1 << 20);
        RavlinStats::Initialize(1 << 20);
      },
      "RavlinStats: Already initialized");
  EXPECT_DEATH(RavlinStats::Finalize(), "RavlinStats: Not initialized");
}

}  // namespace
