#include "base/demangle.h"

#include <pthread.h>
#include <string.h>

#include <string>

#include "testing/test.h"

namespace {

// The demangled text, or "(false)" when Demangle fails.
std::string Demangled(const char* mangled, int out_size = 1024) {
  char out[1024];
  REQUIRE(out_size <= static_cast<int>(sizeof out));
  memset(out, 'x', sizeof out);
  if (!Demangle(mangled, out, out_size)) return "(false)";
  // The result is NUL-terminated inside out_size bytes.
  REQUIRE(memchr(out, '\0', static_cast<size_t>(out_size)) != nullptr);
  return out;
}

TEST_CASE("mangled names shorten to their abridged form") {
  struct Case {
    const char* mangled;
    std::string expected;
  } cases[] = {
      {"_Z3foov", "foo()"},
      {"_ZN3FooC1Ev", "Foo::Foo()"},
      {"_ZN3FooD2Ev", "Foo::~Foo()"},
      {"_ZNK3Foo3barEv", "Foo::bar()"},
      {"_ZN3Foo3barE", "Foo::bar"},
      {"_ZN12_GLOBAL__N_13fooEv", "(anonymous namespace)::foo()"},
      {"_ZNSt6vectorIiSaIiEE9push_backERKi", "std::vector<>::push_back()"},
      {"_ZNSs4sizeEv", "std::string::size()"},
      {"_ZN3FooIiEC1Ev", "Foo<>::Foo()"},
      {"_ZSt4sortIiEvT_", "std::sort<>()"},
      {"_ZltI3FooEbRKT_S3_", "operator< <>()"},
      {"_ZN3FoolsEi", "Foo::operator<<()"},
      {"_ZN3FoonwEm", "Foo::operator new()"},
      {"_ZN3FooclEv", "Foo::operator()()"},
      {"_ZN3FoocvPKcEv", "Foo::operator char()"},
      {"_ZN3FoocvN3Bar3BazEEv", "Foo::operator Bar::Baz()"},
      {"_ZZ3foovE3bar", "foo()::bar"},
      {"_ZGVZ3foovE3bar", "foo()::bar"},
      {"_ZTV3Foo", "Foo"},
      {"_ZTI3Foo", "Foo"},
      {"_ZThn8_N3Foo3barEv", "Foo::bar()"},
      {"_ZL3foov", "foo()"},
      {"_Z3foov.constprop.0", "foo()"},
      {"_Z3foov.isra.0.constprop.1", "foo()"},
      {"_Z3foov.part.0", "foo()"},
      {"_Z3foov.cold.12", "foo()"},
      {"_Z3foov@@V1", "foo()@@V1"},
      {"_ZNE", ""},
      // More of the grammar: local names with discriminators, string
      // literals, nested templates, argument packs and expressions.
      {"_ZZ3foovE3bar_0", "foo()::bar"},
      {"_ZZ3foovEs", "foo()"},
      {"_ZN1a1bINS_1cIiEEE1dEv", "a::b<>::d()"},
      {"_Z1fIJidEEvDpT_", "f<>()"},
      {"_Z1fILi3EEvv", "f<>()"},
      {"_Z1fIXplLi1ELi2EEEvv", "f<>()"},
      {"_ZN3FooD0Ev", "Foo::~Foo()"},
      {"_ZNSt8ios_base4InitC1Ev", "std::ios_base::Init::Init()"},
      {"_ZTCN3Foo3BarE0_N3Baz3QuxE", "Foo::Bar"},
      {"_ZNK3Foo3barIXsrS_3bazEEEv", "Foo::bar<>()"},
      {"_Z3foo", "foo"},
      {"_ZN3FooaSERKS_", "Foo::operator=()"},
      {"_ZN3FoongEv", "Foo::operator-()"},
      {"_ZN3Foov14quuxEv", "Foo::quux()"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.mangled);
    EXPECT_EQ(Demangled(c.mangled), c.expected);
  }
}

TEST_CASE("names the demangler does not handle fail as a whole") {
  const char* cases[] = {
      "_Z3foov.cold",       // a suffix that is not a clone suffix
      "_Z3foov.lto_priv.0",
      "_ZN3FooB5cxx11Ev",   // ABI tag
      "_Z3fooDn",           // decltype(nullptr)
      "_ZN3FooC4Ev",        // unified constructor
      "_ZN3FooD5Ev",
      "_ZN3FooUt_E",        // unnamed type
      "foo",
      "_Z",
      "",
      "_Z5foo",             // a length beyond the input
      "_Z99999999999foov",  // a length that overflows
      "_Z3foovjunk",        // trailing text
  };
  for (const char* mangled : cases) {
    CAPTURE(mangled);
    EXPECT_EQ(Demangled(mangled), "(false)");
  }
}

TEST_CASE("the result must fit the buffer with its NUL") {
  EXPECT_EQ(Demangled("_Z3foov", 6), "foo()");
  EXPECT_EQ(Demangled("_Z3foov", 5), "(false)");
  EXPECT_EQ(Demangled("_ZNE", 1), "");
  char out[1];
  EXPECT_FALSE(Demangle("_Z3foov", out, 0));
  // An alternative that overflowed and was abandoned does not count: the
  // local name is first tried with an entity name after "foo()::".
  EXPECT_EQ(Demangled("_ZZ3foovEs", 6), "foo()");
}

// Hostile inputs: deep nesting and exponential backtracking.
std::string Repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

struct SmallStackRun {
  std::string mangled;
  bool result;
};

void* DemangleOnThread(void* arg) {
  SmallStackRun* run = static_cast<SmallStackRun*>(arg);
  char out[256];
  run->result = Demangle(run->mangled.c_str(), out, sizeof out);
  return nullptr;
}

// Demangles on a thread with a 64 KiB stack, four times the size of an
// alternate signal stack, to show that recursion stays bounded.
bool DemangleOnSmallStack(const std::string& mangled) {
  SmallStackRun run = {mangled, true};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 << 10);
  pthread_t thread;
  REQUIRE(pthread_create(&thread, &attr, DemangleOnThread, &run) == 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return run.result;
}

TEST_CASE("hostile input fails within bounded stack and work") {
  const std::string cases[] = {
      "_Z1fP" + Repeat("P", 100000) + "i",
      "_Z1f" + Repeat("A_", 50000) + "i",
      "_Z1fIX" + Repeat("pl", 30000) + Repeat("Li1E", 30001) + "EEvv",
      "_Z" + Repeat("N1a", 20000) + Repeat("E", 20000),
      "_Z" + Repeat("Z", 20000) + "1fv" + Repeat("E1g", 20000),
      "_Z1fI" + Repeat("I", 20000) + Repeat("E", 20001) + "vv",
  };
  for (const std::string& mangled : cases) {
    CAPTURE(mangled.substr(0, 20));
    EXPECT_FALSE(DemangleOnSmallStack(mangled));
  }
  // Reasonable nesting still works on the small stack.
  EXPECT(DemangleOnSmallStack("_Z1fP" + Repeat("P", 30) + "i"));
}

}  // namespace
