#include "base/tavrel_initializer.h"

#include <stdio.h>
#include <unistd.h>

#include <set>
#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// What the initializers of a test ran, in order.
std::string ran;

void RunA() { ran += "a"; }
void RunB() { ran += "b"; }
void RunC() { ran += "c"; }

bool Succeeded(const testing::ChildResult& r) {
  return r.exited && r.exit_code == 0;
}

}  // namespace

// The registration macros, at file scope as their users write them.
REGISTER_TYPED_INITIALIZER(inittest_macro, second, ran += "2");
REGISTER_TYPED_INITIALIZER(inittest_macro, first, ran += "1");
REGISTER_TYPED_INITIALIZER_SEQUENCE(inittest_macro, second, first);

// REQUIRE_ declares the initializer object in the enclosing namespace, so
// it is used outside the anonymous one.
static void RequireMacroFirst() {
  REQUIRE_TYPED_INITIALIZED(inittest_macro, first);
}

namespace {

TEST_CASE("prerequisites run first, everything else in name order") {
  const testing::ChildResult r = testing::RunInChild([] {
    ran.clear();
    static TavrelInitializer b("inittest", "b", &RunB);
    static TavrelInitializer a("inittest", "a", &RunA);
    static TavrelInitializer c("inittest", "c", &RunC);
    static TavrelInitializer::DependencyRegisterer a_after_c(
        "inittest", "a", &a, TavrelInitializer::Dependency("c", &c));
    TavrelInitializer::RunInitializers("inittest");
    TavrelInitializer::RunInitializers("inittest");  // nothing left to run
    printf("%s", ran.c_str());
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "cab");
}

TEST_CASE("the macros register, order and require initializers") {
  ran.clear();
  RequireMacroFirst();
  EXPECT_EQ(ran, "21");
  RequireMacroFirst();
  TavrelInitializer::RunInitializers("inittest_macro");
  EXPECT_EQ(ran, "21");
}

TEST_CASE("a type without initializers runs nothing") {
  TavrelInitializer::RunInitializers("inittest_no_such_type");
}

TEST_CASE("Require runs early; a later run skips what already ran") {
  const testing::ChildResult r = testing::RunInChild([] {
    ran.clear();
    static TavrelInitializer a("inittest", "a", &RunA);
    static TavrelInitializer b("inittest", "b", &RunB);
    static TavrelInitializer c("inittest", "c", &RunC);
    static TavrelInitializer::DependencyRegisterer b_after_c(
        "inittest", "b", &b, TavrelInitializer::Dependency("c", &c));
    b.Require();
    ran += "|";
    TavrelInitializer::RunInitializers("inittest");
    printf("%s", ran.c_str());
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "cb|a");
}

TEST_CASE("registrations after the first run are late but still run") {
  const testing::ChildResult r = testing::RunInChild([] {
    ran.clear();
    static TavrelInitializer b("inittest", "b", [] {
      ran += "b";
      // Sorts after b: runs in this pass.
      static TavrelInitializer c("inittest", "c", &RunC);
      // Sorts before b: waits for the next run.
      static TavrelInitializer a("inittest", "a", &RunA);
    });
    TavrelInitializer::RunInitializers("inittest");
    ran += "|";
    TavrelInitializer::RunInitializers("inittest");
    printf("%s", ran.c_str());
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "bc|a");
  EXPECT(r.err.find("Registering initializer 'c' too late: some initializers "
                    "of type 'inittest' have executed") != std::string::npos);
  EXPECT(r.err.find("Registering initializer 'a' too late") !=
         std::string::npos);
}

TEST_CASE("a repeated dependency declaration is logged each time") {
  const testing::ChildResult r = testing::RunInChild([] {
    ran.clear();
    static TavrelInitializer a("inittest", "a", &RunA);
    static TavrelInitializer b("inittest", "b", &RunB);
    for (int i = 0; i < 3; ++i) {
      TavrelInitializer::DependencyRegisterer(
          "inittest", "a", &a, TavrelInitializer::Dependency("b", &b));
    }
    TavrelInitializer::RunInitializers("inittest");
    printf("%s", ran.c_str());
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "ba");
  const std::string message =
      "Repeated dependency declaration to run 'b' before 'a'";
  const size_t first = r.err.find(message);
  REQUIRE(first != std::string::npos);
  const size_t second = r.err.find(message, first + 1);
  REQUIRE(second != std::string::npos);
  EXPECT_EQ(r.err.find(message, second + 1), std::string::npos);
}

TEST_CASE("errors of the initializer graph are fatal") {
  struct Case {
    const char* what;
    std::function<void()> body;
    const char* message;
  } cases[] = {
      {"two objects of one name",
       [] {
         static TavrelInitializer a1("inittest", "a", &RunA);
         static TavrelInitializer a2("inittest", "a", &RunA);
       },
       "There is more than one initializer with name 'a'"},
      {"a cycle",
       [] {
         static TavrelInitializer a("inittest", "a", &RunA);
         static TavrelInitializer b("inittest", "b", &RunB);
         static TavrelInitializer::DependencyRegisterer a_after_b(
             "inittest", "a", &a, TavrelInitializer::Dependency("b", &b));
         static TavrelInitializer::DependencyRegisterer b_after_a(
             "inittest", "b", &b, TavrelInitializer::Dependency("a", &a));
         TavrelInitializer::RunInitializers("inittest");
       },
       "Check failed: !init->is_active_ : Cycle involving initializer 'a'of "
       "type inittest"},
      {"requiring itself",
       [] {
         static TavrelInitializer* self = nullptr;
         static TavrelInitializer a("inittest", "a", [] { self->Require(); });
         self = &a;
         TavrelInitializer::RunInitializers("inittest");
       },
       "Cycle involving initializer 'a'of type inittest"},
      {"a prerequisite never defined",
       [] {
         static TavrelInitializer a("inittest", "a", &RunA);
         alignas(
             TavrelInitializer) static char ghost[sizeof(TavrelInitializer)];
         static TavrelInitializer::DependencyRegisterer a_after_ghost(
             "inittest", "a", &a,
             TavrelInitializer::Dependency(
                 "ghost", reinterpret_cast<TavrelInitializer*>(ghost)));
         TavrelInitializer::RunInitializers("inittest");
       },
       ": Wow! We've managed to attempt to run initializer 'ghost' of type "
       "inittest before it has been registered via its global "
       "TavrelInitializer object constructor execution."},
      {"a recursive run",
       [] {
         static TavrelInitializer a("inittest", "a", [] {
           TavrelInitializer::RunInitializers("inittest");
         });
         TavrelInitializer::RunInitializers("inittest");
       },
       "Check failed: !IsRunning() RunInitializers called recursively"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const testing::ChildResult r = testing::RunInChild(c.body);
    EXPECT_MESSAGE(testing::DiedWith(r, c.message), r.Describe());
  }
}

TEST_CASE("requiring a done initializer returns at once") {
  const testing::ChildResult r = testing::RunInChild([] {
    ran.clear();
    static TavrelInitializer a("inittest", "a", &RunA);
    static TavrelInitializer b("inittest", "b", [] {
      ran += "b";
      a.Require();
    });
    TavrelInitializer::RunInitializers("inittest");
    printf("%s", ran.c_str());
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "ab");
}

TEST_CASE("running module initializers are listed while they run") {
  const testing::ChildResult r = testing::RunInChild([] {
    ran.clear();
    static TavrelInitializer outer("module", "inittest_outer", [] {
      std::set<std::string> running;
      TavrelInitializer::GetModuleRunning(&running);
      for (const std::string& name : running) {
        if (name.compare(0, 9, "inittest_") == 0) ran += name + " ";
      }
    });
    static TavrelInitializer::DependencyRegisterer outer_after_inner(
        "module", "inittest_outer", &outer,
        TavrelInitializer::Dependency("inittest_inner", nullptr));
    static TavrelInitializer inner("module", "inittest_inner", [] {
      std::set<std::string> running;
      TavrelInitializer::GetModuleRunning(&running);
      ran += std::to_string(running.count("inittest_outer")) + " ";
    });
    std::set<std::string> running = {"stale"};
    TavrelInitializer::GetModuleRunning(&running);
    ran += std::to_string(running.size()) + " ";
    outer.Require();
    TavrelInitializer::GetModuleRunning(&running);
    ran += std::to_string(running.size());
    printf("%s", ran.c_str());
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "0 0 inittest_outer 0");
}

}  // namespace
