#include "base/symbolize.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/callback.h"
#include "base/macros.h"
#include "base/vdso_support.h"
#include "testing/death.h"
#include "testing/test.h"

namespace symbolize_test {

ATTRIBUTE_NOINLINE int Target(int x) {
  asm volatile("" ::: "memory");
  return x * 3;
}

ATTRIBUTE_NOINLINE void AFunctionWhoseNameIsLong() { asm volatile("" ::: "memory"); }

}  // namespace symbolize_test

namespace {

ATTRIBUTE_NOINLINE int LocalTarget(int x) {
  asm volatile("" ::: "memory");
  return x - 1;
}

// The name Symbolize gives, or "(false)".
std::string NameOf(const void* pc, int size = 1024) {
  char out[1024];
  memset(out, 'x', sizeof out);
  if (!Symbolize(pc, out, size)) return "(false)";
  return out;
}

template <typename F>
const void* Address(F* function) {
  return reinterpret_cast<const void*>(function);
}

TEST_CASE("functions of the test binary are named from its symbol table") {
  EXPECT_EQ(NameOf(Address(&symbolize_test::Target)), "symbolize_test::Target()");
  // Any address inside the function names it.
  EXPECT_EQ(NameOf(static_cast<const char*>(Address(&symbolize_test::Target)) + 1),
            "symbolize_test::Target()");
  EXPECT_EQ(NameOf(Address(&LocalTarget)), "(anonymous namespace)::LocalTarget()");
  EXPECT_EQ(NameOf(Address(&symbolize_test::AFunctionWhoseNameIsLong)),
            "symbolize_test::AFunctionWhoseNameIsLong()");
  // Data and unmapped addresses have no function.
  static int data;
  EXPECT_EQ(NameOf(&data), "(false)");
  EXPECT_EQ(NameOf(reinterpret_cast<const void*>(0x10)), "(false)");
}

TEST_CASE("a name that does not fit the buffer ends in dots") {
  const void* pc = Address(&symbolize_test::AFunctionWhoseNameIsLong);
  struct Case {
    int size;
    std::string expected;
  } cases[] = {
      {10, "symbol..."},  // six characters, "..." and the NUL
      {5, "s..."},
      {4, "..."},
      {3, ".."},
      {1, ""},
      {0, "(false)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.size);
    EXPECT_EQ(NameOf(pc, c.size), c.expected);
  }
  EXPECT_DEATH(
      {
        char out[4];
        Symbolize(pc, out, -1);
      },
      "Check out_size >= 0 failed");
}

TEST_CASE("a library loaded after the first look-up is found after one re-read") {
  EXPECT_EQ(NameOf(Address(&symbolize_test::Target)), "symbolize_test::Target()");
  void* full = dlopen(SYMBOLIZE_TEST_LIBRARY_full, RTLD_NOW | RTLD_LOCAL);
  REQUIRE_MESSAGE(full != nullptr, dlerror());
  void* twice = dlsym(full, "_ZN7testlib5TwiceEi");
  REQUIRE(twice != nullptr);
  EXPECT_EQ(NameOf(twice), "testlib::Twice()");
  // The global symbol wins over its weak alias at the same address.
  void* weak = dlsym(full, "symbolize_test_weak");
  REQUIRE(weak != nullptr);
  EXPECT_EQ(weak, dlsym(full, "symbolize_test_global"));
  EXPECT_EQ(NameOf(weak), "symbolize_test_global");
  // A zero-size symbol covers its own address only.
  void* label = dlsym(full, "symbolize_test_zero_size");
  REQUIRE(label != nullptr);
  EXPECT_EQ(NameOf(label), "symbolize_test_zero_size");
  EXPECT_NE(NameOf(static_cast<char*>(label) + 1), "symbolize_test_zero_size");

  // Without a full symbol table nothing is named, not even exported
  // functions.
  void* stripped = dlopen(SYMBOLIZE_TEST_LIBRARY_stripped, RTLD_NOW | RTLD_LOCAL);
  REQUIRE_MESSAGE(stripped != nullptr, dlerror());
  void* stripped_twice = dlsym(stripped, "_ZN7testlib5TwiceEi");
  REQUIRE(stripped_twice != nullptr);
  EXPECT_EQ(NameOf(stripped_twice), "(false)");
}

TEST_CASE("vDSO functions are named from the in-memory image") {
  base::VDSOSupport vdso;
  REQUIRE(vdso.IsPresent());
  base::VDSOSupport::SymbolInfo info;
  REQUIRE(vdso.LookupSymbol("__vdso_getcpu", "LINUX_2.6", STT_FUNC, &info));
  EXPECT_EQ(NameOf(info.address), "__vdso_getcpu");
}

// A decorator that names the addresses of one array and counts its calls.
char fake_code[1 << 16];
int decorator_calls = 0;

class NameFakeCode : public Callback1<const SymbolDecoratorArgs*> {
 public:
  explicit NameFakeCode(const char* name) : name_(name) {}
  void Run(const SymbolDecoratorArgs* args) override {
    ++decorator_calls;
    const char* pc = static_cast<const char*>(args->pc);
    if (pc >= fake_code && pc < fake_code + sizeof fake_code) {
      snprintf(args->symbol_buf, args->symbol_buf_size, "%s", name_);
    }
  }
  bool IsRepeatable() const override { return true; }

 private:
  const char* const name_;
};

TEST_CASE("decorators amend names, at most ten of them") {
  REQUIRE(RemoveAllSymbolDecorators());
  NameFakeCode* first = new NameFakeCode("fake");
  REQUIRE(InstallSymbolDecorator(first));
  EXPECT_EQ(NameOf(fake_code + 100), "fake");
  // A later decorator sees what the earlier ones wrote.
  REQUIRE(InstallSymbolDecorator(new NameFakeCode("faker")));
  EXPECT_EQ(NameOf(fake_code + 200), "faker");
  for (int i = 2; i < 10; ++i) EXPECT(InstallSymbolDecorator(new NameFakeCode("x")));
  NameFakeCode* eleventh = new NameFakeCode("y");
  EXPECT_FALSE(InstallSymbolDecorator(eleventh));
  delete eleventh;
  NameFakeCode never_installed("z");
  EXPECT(RemoveSymbolDecorator(&never_installed));
  EXPECT(RemoveSymbolDecorator(first));
  EXPECT(RemoveAllSymbolDecorators());
}

// The cache line of an address, as the symbolizer computes it.
int CacheLine(const void* pc) {
  uintptr_t a = reinterpret_cast<uintptr_t>(pc) >> 3;
  return static_cast<int>(((a >> 6) ^ (a >> 12) ^ (a >> 18) ^ a) % 128);
}

TEST_CASE("the fifth address of a cache line evicts the least recently used") {
  REQUIRE(RemoveAllSymbolDecorators());
  REQUIRE(InstallSymbolDecorator(new NameFakeCode("cached")));
  // Five distinct addresses of fake_code that share a cache line.
  const char* addresses[5];
  int found = 0;
  const int line = CacheLine(fake_code + 8);
  for (size_t offset = 8; offset < sizeof fake_code && found < 5; offset += 8) {
    if (CacheLine(fake_code + offset) == line) addresses[found++] = fake_code + offset;
  }
  REQUIRE_EQ(found, 5);
  decorator_calls = 0;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(NameOf(addresses[i]), "cached");
  EXPECT_EQ(decorator_calls, 4);
  // Use 0, 1 and 2 again: 3 is now the least recently used.
  for (int i = 0; i < 3; ++i) NameOf(addresses[i]);
  EXPECT_EQ(decorator_calls, 4);
  NameOf(addresses[4]);
  EXPECT_EQ(decorator_calls, 5);
  for (int i : {0, 1, 2, 4}) NameOf(addresses[i]);
  EXPECT_EQ(decorator_calls, 5);
  NameOf(addresses[3]);
  EXPECT_EQ(decorator_calls, 6);
  EXPECT(RemoveAllSymbolDecorators());
}

// In a child: one thread allocates from the C library's heap without pause
// while it is interrupted again and again by a signal whose handler
// symbolizes. A symbolizer that took the heap's lock would hang.
std::atomic<bool> stop{false};
char handler_name[256];
std::atomic<int> entered{0}, handled{0};

void SymbolizingHandler(int) {
  entered.fetch_add(1);
  if (Symbolize(Address(&symbolize_test::Target), handler_name, sizeof handler_name)) {
    handled.fetch_add(1);
  }
}

TEST_CASE("the symbolizer names functions inside a signal handler that interrupted malloc") {
  const testing::ChildResult r = testing::RunInChild(
      [] {
        struct sigaction action = {};
        action.sa_handler = &SymbolizingHandler;
        sigaction(SIGUSR1, &action, nullptr);
        const pthread_t target = pthread_self();
        std::thread signaller([target] {
          // Pending signals merge, so fewer than 2000 handlers may run on
          // a loaded machine; every one that runs must symbolize.
          for (int i = 0; i < 2000; ++i) {
            pthread_kill(target, SIGUSR1);
            usleep(50);
          }
          stop = true;
        });
        unsigned seed = 1;
        while (!stop) {
          void* p = malloc(1 + rand_r(&seed) % 5000);
          free(p);
        }
        signaller.join();
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &usr1, nullptr);  // no handler between the reads
        if (entered.load() < 50 || handled.load() != entered.load() ||
            strcmp(handler_name, "symbolize_test::Target()") != 0) {
          _exit(3);
        }
      },
      60);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("GetSectionHeaderByName finds a section by the start of its name") {
  const int fd = open("/proc/self/exe", O_RDONLY);
  REQUIRE(fd >= 0);
  Elf64_Shdr header;
  REQUIRE(GetSectionHeaderByName(fd, ".text", 5, &header));
  EXPECT_EQ(header.sh_type, static_cast<Elf64_Word>(SHT_PROGBITS));
  EXPECT((header.sh_flags & SHF_EXECINSTR) != 0);
  Elf64_Shdr prefix;
  REQUIRE(GetSectionHeaderByName(fd, ".symt", 5, &prefix));
  EXPECT_EQ(prefix.sh_type, static_cast<Elf64_Word>(SHT_SYMTAB));
  EXPECT_FALSE(GetSectionHeaderByName(fd, ".no_such_section", 16, &header));
  const std::string long_name(65, 'x');
  EXPECT_FALSE(GetSectionHeaderByName(fd, long_name.c_str(), long_name.size(), &header));
  close(fd);
}

}  // namespace
