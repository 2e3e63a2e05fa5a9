#include "base/signal_context.h"

#include <stdio.h>
#include <string.h>
#include <ucontext.h>

#include <string>
#include <vector>

#include "base/stack_dump.h"
#include "testing/test.h"

namespace {

void Collect(const char* text, void* arg) {
  static_cast<std::vector<std::string>*>(arg)->push_back(text);
}

ucontext_t ContextWithRegisters() {
  ucontext_t context;
  memset(&context, 0, sizeof context);
  for (int i = 0; i < NGREG; ++i) {
    context.uc_mcontext.gregs[i] = static_cast<greg_t>(0x1111111111111111ull * (i % 15 + 1));
  }
  context.uc_mcontext.gregs[REG_RIP] = 0x401000;
  context.uc_mcontext.gregs[REG_RSP] = 0x7ffc0000;
  return context;
}

TEST_CASE("the register table names the 23 saved registers in kernel order") {
  ucontext_t context = ContextWithRegisters();
  const char* expected[] = {" r8", " r9", "r10", "r11", "r12", "r13", "r14", "r15",
                            "rdi", "rsi", "rbp", "rbx", "rdx", "rax", "rcx", "rsp",
                            "rip", "efl", "cgf", "err", "trp", "msk", "cr2"};
  for (int i = 0; i < 23; ++i) {
    unsigned long value;
    const char* name;
    REQUIRE(GetRegister(i, &context, &value, &name));
    CAPTURE(i);
    EXPECT_EQ(std::string(name), expected[i]);
    EXPECT_EQ(value, static_cast<unsigned long>(context.uc_mcontext.gregs[i]));
  }
  unsigned long value;
  const char* name;
  EXPECT_FALSE(GetRegister(23, &context, &value, &name));
  EXPECT_FALSE(GetRegister(-1, &context, &value, &name));
}

TEST_CASE("the program counter and stack pointer come from the context") {
  ucontext_t context = ContextWithRegisters();
  EXPECT_EQ(GetPC(context), reinterpret_cast<void*>(0x401000));
  EXPECT_EQ(GetPC(static_cast<void*>(&context)), reinterpret_cast<void*>(0x401000));
  EXPECT_EQ(GetSP(&context), reinterpret_cast<void*>(0x7ffc0000));
  EXPECT_EQ(GetPC(nullptr), nullptr);
  EXPECT_EQ(GetSP(nullptr), nullptr);
}

TEST_CASE("the register dump wraps its items before a line reaches 80 characters") {
  ucontext_t context = ContextWithRegisters();
  // The items in order, as "name=hex".
  std::vector<std::string> items;
  unsigned long value;
  const char* name;
  for (int i = 0; GetRegister(i, &context, &value, &name); ++i) {
    char item[64];
    snprintf(item, sizeof item, "%s=%lx", name, value);
    items.push_back(item);
  }
  std::vector<std::string> lines;
  DumpRegisterContext(&context, Collect, &lines);
  REQUIRE_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "--- CPU registers: ---\n");
  size_t next = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    CAPTURE(lines[i]);
    // A blank, then " item" for as many items as fit below 80 characters.
    std::string expected = " ";
    while (next < items.size() && (expected.size() + 1 + items[next].size() < 80 ||
                                   expected.size() == 1)) {
      expected += " " + items[next++];
    }
    EXPECT_EQ(lines[i], expected + "\n");
    EXPECT_LT(expected.size(), 80u);
  }
  EXPECT_EQ(next, items.size());
  EXPECT_EQ(lines[1].rfind("   r8=1111111111111111  r9=2222222222222222 r10=3333333333333333", 0),
            0u);
}

TEST_CASE("the register dump of a null context writes nothing") {
  std::vector<std::string> lines;
  DumpRegisterContext(nullptr, Collect, &lines);
  EXPECT(lines.empty());
}

}  // namespace
