// Kernel trace marks, recorded through the replaceable system-call entry.
#include "base/tracecontext_ktrace.h"

#include <stdio.h>
#include <sys/syscall.h>

#include <string>
#include <vector>

#include "base/tracecontext.h"
#include "testing/death.h"

namespace {

std::vector<std::pair<long, long>>* recorded;

long Record(long number, long argument) {
  recorded->emplace_back(number, argument);
  return 0;
}

// The recorded calls as "ppid:<code>" and "pid:<value>" words.
std::string Calls() {
  std::string text;
  for (const auto& [number, argument] : *recorded) {
    if (!text.empty()) text += " ";
    text += (number == SYS_getppid ? "ppid:" : number == SYS_getpid ? "pid:" : "other:") +
            std::to_string(argument);
  }
  recorded->clear();
  return text;
}

struct Recording {
  Recording() {
    recorded = &calls;
    base::ktrace::SetMarkSyscallForTesting(&Record);
  }
  ~Recording() { base::ktrace::SetMarkSyscallForTesting(nullptr); }
  std::vector<std::pair<long, long>> calls;
};

TEST_CASE("sizes pack into 16 bits keeping the top four and low eight bits") {
  struct Row {
    uint32 size, packed, unpacked;
  };
  const Row rows[] = {
      {0, 0, 0},
      {0x5FFF, 0x5FFF, 0x5FFF},
      {24575, 24575, 24575},
      {0x6000, 0x7400, 0x6000},
      {100000, 0x84A0, 98464},
      {0x80000000u, 0xF800, 0x80000000u},
      {0xFFFFFFFFu, 0xFFFF, 0xF00000FFu},
  };
  for (const Row& row : rows) {
    CAPTURE(row.size);
    EXPECT_EQ(base::ktrace::PackSizeTo16(row.size), row.packed);
    EXPECT_EQ(base::ktrace::UnPackSizeFrom16(row.packed), row.unpacked);
  }
  for (uint32 s = 0; s < 0x6000; ++s) {
    if (base::ktrace::UnPackSizeFrom16(base::ktrace::PackSizeTo16(s)) != s) FAIL(s);
  }
  // Above, every bit between bit 8 and the four leading bits is cleared.
  for (uint32 s = 0x6000; s < 0x7FFFFFFFu; s = s * 3 + 17) {
    const int top = 31 - __builtin_clz(s);
    const uint32 kept = (0xFu << (top - 3)) | 0xFF;
    CAPTURE(s);
    EXPECT_EQ(base::ktrace::UnPackSizeFrom16(base::ktrace::PackSizeTo16(s)), s & kept);
    const uint32 packed = base::ktrace::PackSizeTo16(s);
    EXPECT_FALSE((packed >= 0x6000 && packed < 0x7000));
  }
  EXPECT_EQ(base::ktrace::PackRpcidTo16(0x123456789ABCDEF0ull), 0xDEF0u);
}

// The number of stderr lines equal to line (the raw lines, not the log
// lines that repeat them after a prefix).
int CountLines(const std::string& err, const std::string& line) {
  int count = 0;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    if (err.compare(start, end - start, line) == 0) ++count;
    start = end + 1;
  }
  return count;
}

TEST_CASE("names hash to 16 bits and each new one is printed once") {
  testing::ChildResult r = testing::RunInChild([] {
    printf("%u %u ", base::ktrace::PackNameTo16("abc"), base::ktrace::PackNameTo16(""));
    printf("%u", base::ktrace::PackNameTo16("abc"));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "34850 0 34850");
  // The first call clears once (the flag's default), then the names.
  const size_t clear = r.err.find("PackNameTo16=clear once\n");
  const size_t abc = r.err.find("PackNameTo16 34850;abc\n");
  REQUIRE_NE(clear, std::string::npos);
  REQUIRE_NE(abc, std::string::npos);
  EXPECT_LT(clear, abc);
  EXPECT_NE(r.err.find("PackNameTo16 0;\n"), std::string::npos);
  EXPECT_EQ(CountLines(r.err, "PackNameTo16 34850;abc"), 1);
  EXPECT_EQ(CountLines(r.err, "PackNameTo16=clear once"), 1);
  // Each printed line is also logged at INFO.
  EXPECT_NE(r.err.find("] PackNameTo16 34850;abc\n"), std::string::npos);
  EXPECT_NE(r.err.find("] PackNameTo16=clear once\n"), std::string::npos);
}

TEST_CASE("set once silences every name until clear once is set again") {
  testing::ChildResult r = testing::RunInChild([] {
    FLAGS_rpc_add_ktrace_set_once = true;
    base::ktrace::PackNameTo16("silent");
    FLAGS_rpc_add_ktrace_clear_once = true;
    base::ktrace::PackNameTo16("loud");
    printf("%d%d", FLAGS_rpc_add_ktrace_set_once, FLAGS_rpc_add_ktrace_clear_once);
  });
  EXPECT_EQ(r.out, "00");
  EXPECT_NE(r.err.find("PackNameTo16=set once\n"), std::string::npos);
  EXPECT_EQ(r.err.find(";silent\n"), std::string::npos);
  EXPECT_NE(r.err.find(";loud\n"), std::string::npos);
}

TEST_CASE("a mark is getppid with the code, then getpid per value") {
  Recording recording;
  base::ktrace::EmitMark(1111, {1, 2, 3, 4});
  EXPECT_EQ(Calls(), "ppid:1111 pid:1 pid:2 pid:3 pid:4");
  base::ktrace::EmitMark(9999, {999999});
  EXPECT_EQ(Calls(), "ppid:9999 pid:999999");
}

TEST_CASE("changes of the current context mark only while the flag is on") {
  testing::ChildResult r = testing::RunInChild([] {
    Recording recording;
    TraceContext* current = TraceContext::Current();
    current->set_rpc_id(0x10005);
    printf("[%s] ", Calls().c_str());  // the flag is off
    FLAGS_rpc_add_ktrace_annotations = true;
    current->set_rpc_id(0x20006);  // carries the id being replaced
    printf("[%s] ", Calls().c_str());
    current->set_rpc_id(0x20006);  // no change
    printf("[%s] ", Calls().c_str());
    TraceContext other(0x30007, 0, 0, 0);
    other.set_rpc_id(0x40008);  // not the current context
    printf("[%s] ", Calls().c_str());
    other.CopyTo(current);
    printf("[%s] ", Calls().c_str());
    TraceContext saved(0x50009, 0, 0, 0);
    current->Swap(&saved);
    printf("[%s] ", Calls().c_str());
    current->RestoreFrom(&saved);
    printf("[%s] ", Calls().c_str());
    TraceContext copy(TraceContext::THREAD);  // not current: no mark
    printf("[%s]", Calls().c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out,
            "[] [ppid:5554 pid:5] [] [] [ppid:5553 pid:8] [ppid:5554 pid:9] "
            "[ppid:5557 pid:8] []");
}

TEST_CASE("a swap marks for whichever side is the current context") {
  testing::ChildResult r = testing::RunInChild([] {
    Recording recording;
    FLAGS_rpc_add_ktrace_annotations = true;
    TraceContext* current = TraceContext::Current();
    current->set_rpc_id(1);
    Calls();
    TraceContext local(2, 0, 0, 0);
    local.Swap(current);  // the other side is current: it receives 2
    printf("[%s] ", Calls().c_str());
    TraceContext same(2, 0, 0, 0);
    current->Swap(&same);  // equal ids: nothing
    printf("[%s]", Calls().c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "[ppid:5554 pid:2] []");
}

}  // namespace
