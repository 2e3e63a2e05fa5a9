#include "util/refcount/reference_counted.h"

#include <string>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using util::ReferenceCounted;

// Counts its destructions.
class Counted : public ReferenceCounted {
 public:
  explicit Counted(int* deaths) : deaths_(deaths) {}
  Counted(int* deaths, util::ReferenceCountedType type, const void* owner)
      : ReferenceCounted(type, owner), deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }

 private:
  int* deaths_;
};

int Occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_CASE("the last Unref deletes the object and says so") {
  int deaths = 0;
  Counted* c = new Counted(&deaths);
  EXPECT(c->RefIsUnique());
  EXPECT(c->Unref());
  EXPECT_EQ(deaths, 1);

  c = new Counted(&deaths);
  c->Ref();
  EXPECT_FALSE(c->RefIsUnique());
  EXPECT_FALSE(c->Unref());
  EXPECT_EQ(deaths, 1);
  EXPECT(c->RefIsUnique());
  EXPECT(c->Unref());
  EXPECT_EQ(deaths, 2);
}

TEST_CASE("deleting an object that is still referenced is fatal") {
  EXPECT_DEATH(
      {
        int deaths = 0;
        delete new Counted(&deaths);
      },
      "Check failed: base::subtle::NoBarrier_Load(&ref_) == 0 (1 vs. 0)");
  EXPECT_DEATH(
      {
        int deaths = 0;
        Counted automatic(&deaths);
      },
      "Check failed: base::subtle::NoBarrier_Load(&ref_) == 0 ");
}

TEST_CASE("an untracked object lists as one line carrying its count") {
  int deaths = 0;
  Counted* c = new Counted(&deaths);
  EXPECT_EQ(c->type(), util::UNTRACKED);
  EXPECT_EQ(c->ListOwners(), "held 1 times by untracked owners");
  c->Ref();
  c->RefFor(&deaths);
  EXPECT_EQ(c->ListOwners(), "held 3 times by untracked owners");
  // An owner that never took a reference is a plain Unref when untracked.
  EXPECT_FALSE(c->UnrefFor(&c));
  EXPECT_FALSE(c->Unref());
  EXPECT(c->UnrefFor(nullptr));
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("a tracked object lists each owner's block and the untracked rest") {
  int deaths = 0;
  // Two owners in a known address order.
  char owners[2];
  const void* o = &owners[0];
  const void* a = &owners[1];
  Counted* c = new Counted(&deaths, util::TRACKED, o);
  EXPECT_EQ(c->type(), util::TRACKED);
  c->RefFor(a);
  c->Ref();

  const std::string list = c->ListOwners();
  CAPTURE(list);
  char header_o[64], header_a[64];
  snprintf(header_o, sizeof header_o, "===== owner %p =====\n", o);
  snprintf(header_a, sizeof header_a, "===== owner %p =====\n", a);
  const size_t at_o = list.find(header_o);
  const size_t at_a = list.find(header_a);
  REQUIRE(at_o != std::string::npos);
  REQUIRE(at_a != std::string::npos);
  EXPECT_LT(at_o, at_a);
  EXPECT_EQ(Occurrences(list, "===== owner "), 2);
  EXPECT_EQ(Occurrences(list, "ambiguous"), 0);
  EXPECT_EQ(Occurrences(list, "currently held"), 0);
  // Each block carries the stack that took the reference.
  EXPECT_GT(Occurrences(list.substr(at_o, at_a - at_o), "    @ "), 0);
  EXPECT_GT(Occurrences(list.substr(at_a), "    @ "), 0);
  const std::string tail = "held 1 times by untracked owners";
  EXPECT_EQ(list.substr(list.size() - tail.size()), tail);

  EXPECT_FALSE(c->Unref());
  EXPECT_FALSE(c->UnrefFor(a));
  EXPECT_EQ(Occurrences(c->ListOwners(), "===== owner "), 1);
  EXPECT(c->UnrefFor(o));
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("an owner taking two references gets one ambiguous entry") {
  int deaths = 0;
  int owner = 0;
  Counted* c = new Counted(&deaths, util::TRACKED_STRICT, &deaths);
  c->RefFor(&owner);
  c->RefFor(&owner);
  const std::string list = c->ListOwners();
  CAPTURE(list);
  EXPECT_EQ(Occurrences(list, "===== owner "), 2);
  EXPECT_EQ(Occurrences(list, "reported stack trace may be incorrect (ambiguous owner)\n"), 1);
  EXPECT_EQ(Occurrences(list, "currently held 2 times by owner\n"), 1);
  // Every reference is accounted for: no untracked line.
  EXPECT_EQ(Occurrences(list, "untracked"), 0);

  EXPECT_FALSE(c->UnrefFor(&owner));
  EXPECT_FALSE(c->UnrefFor(&owner));
  EXPECT_EQ(Occurrences(c->ListOwners(), "===== owner "), 1);
  EXPECT(c->UnrefFor(&deaths));
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("a plain Unref of a tracked owner's reference shows a negative untracked count") {
  int deaths = 0;
  int owner = 0;
  Counted* c = new Counted(&deaths, util::TRACKED, &owner);
  c->RefFor(&deaths);
  EXPECT_FALSE(c->Unref());
  const std::string list = c->ListOwners();
  const std::string tail = "held -1 times by untracked owners";
  EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
  // Leave through the tracked owners so the object dies cleanly.
  c->Ref();
  EXPECT_FALSE(c->UnrefFor(&deaths));
  EXPECT(c->UnrefFor(&owner));
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("misuse of the count or of the owners is fatal") {
  int owner = 0;
  struct Case {
    const char* name;
    void (*body)(int* owner);
    const char* text;
  };
  const Case cases[] = {
      {"Ref on a strict object",
       [](int* o) { (new Counted(o, util::TRACKED_STRICT, o))->Ref(); },
       "Check failed: type() != TRACKED_STRICT owner required for strict tracking"},
      {"Unref on a strict object",
       [](int* o) { (new Counted(o, util::TRACKED_STRICT, o))->Unref(); },
       "Check failed: type() != TRACKED_STRICT owner required for strict tracking"},
      {"UnrefFor of an unknown owner",
       [](int* o) { (new Counted(o, util::TRACKED, o))->UnrefFor(&o); },
       "Check failed: it != owners_.end()  owner not found in tracked refs"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const testing::ChildResult result = testing::RunInChild([&] { c.body(&owner); });
    EXPECT_MESSAGE(testing::DiedWith(result, c.text), result.Describe());
  }
}

// Acts on itself from its destructor, where the count already reads 0.
class Resurrecting : public ReferenceCounted {
 public:
  explicit Resurrecting(void (*action)(const Resurrecting*)) : action_(action) {}
  ~Resurrecting() override { action_(this); }

 private:
  void (*action_)(const Resurrecting*);
};

TEST_CASE("taking or dropping a reference at count 0 is fatal") {
  struct Case {
    const char* name;
    void (*action)(const Resurrecting*);
    const char* text;
  };
  const Case cases[] = {
      {"Ref", [](const Resurrecting* r) { r->Ref(); },
       "Check failed: base::subtle::NoBarrier_Load(&ref_) >= 1 (0 vs. 1)"},
      {"RefFor", [](const Resurrecting* r) { r->RefFor(r); },
       "Check failed: base::subtle::NoBarrier_Load(&ref_) >= 1 (0 vs. 1)"},
      {"Unref", [](const Resurrecting* r) { r->Unref(); },
       "Check failed: base::subtle::NoBarrier_Load(&ref_) > 0 (0 vs. 0)"},
      {"UnrefFor", [](const Resurrecting* r) { r->UnrefFor(r); },
       "Check failed: base::subtle::NoBarrier_Load(&ref_) > 0 (0 vs. 0)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const testing::ChildResult result =
        testing::RunInChild([&] { (new Resurrecting(c.action))->Unref(); });
    EXPECT_MESSAGE(testing::DiedWith(result, c.text), result.Describe());
  }
}

TEST_CASE("references taken and dropped from many threads leave the count exact") {
  int deaths = 0;
  Counted* c = new Counted(&deaths);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([c] {
      for (int i = 0; i < 10000; ++i) {
        c->Ref();
        c->Unref();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(deaths, 0);
  EXPECT(c->RefIsUnique());
  EXPECT(c->Unref());
  EXPECT_EQ(deaths, 1);
}

}  // namespace
