#include "util/task/status.h"

#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/task/canonical_errors.h"
#include "util/task/error_space.h"
#include "util/task/status_payload.h"

DECLARE_bool(util_status_save_stack_trace);

namespace util {
namespace {

// A space of its own whose codes translate as code + 100 would not: code c
// maps to canonical c - 100 (so 105 is NOT_FOUND).
class OffsetSpace : public ErrorSpace {
 public:
  explicit OffsetSpace(const char* name = "test::OffsetSpace") : ErrorSpace(name) {}
  std::string String(int code) const override { return "offset" + std::to_string(code); }
  int CanonicalCode(const Status& s) const override { return s.error_code() - 100; }
};

const OffsetSpace& Offset() {
  static const OffsetSpace* space = new OffsetSpace;
  return *space;
}

InternalStatusPayload Payload(int type_id, const std::string& bytes) {
  InternalStatusPayload p;
  p.AddItem(type_id, bytes);
  return p;
}

TEST_CASE("the static statuses are constant data in the generic space") {
  struct Case {
    const Status* status;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {&Status::OK, 0, "OK"},
      {&Status::CANCELLED, 1, "generic::cancelled: "},
      {&Status::UNKNOWN, 2, "generic::unknown: "},
  };
  for (const Case& c : cases) {
    CAPTURE(c.code);
    EXPECT_EQ(c.status->ok(), c.code == 0);
    EXPECT_EQ(c.status->error_code(), c.code);
    EXPECT_EQ(c.status->error_space(), Status::canonical_space());
    EXPECT_EQ(c.status->error_message(), "");
    EXPECT_EQ(c.status->ToString(), c.text);
    EXPECT(*c.status == Status(static_cast<error::Code>(c.code), ""));
  }
  EXPECT_EQ(Status::canonical_space()->SpaceName(), "generic");
  EXPECT_EQ(sizeof(Status), sizeof(void*));
}

TEST_CASE("OK and the static errors allocate nothing when made, copied and destroyed") {
  const ErrorSpace* space = &Offset();
  Status::canonical_space();
  const int64_t before = testing::AllocationCount();
  {
    Status a;
    Status b = a;
    Status c = Status::CANCELLED;
    b = c;
    c = Status::UNKNOWN;
    Status d(error::OK, "dropped");
    Status e(space, 0, "dropped");
    EXPECT(d.ok());
    EXPECT(e.ok());
    EXPECT_EQ(d.error_message(), "");
  }
  EXPECT_EQ(testing::AllocationCount() - before, 0);
}

TEST_CASE("text form: space, the space's text for the code, then the message") {
  struct Case {
    Status status;
    const char* text;
    int canonical;
  };
  const Case cases[] = {
      {Status(error::OK, "message"), "OK", 0},
      {Status(error::NOT_FOUND, ""), "generic::not_found: ", 5},
      {Status(error::NOT_FOUND, "m"), "generic::not_found: m", 5},
      {Status(Status::canonical_space(), 17, "m"), "generic::17: m", 2},
      {Status(Status::canonical_space(), 20, "m"), "generic::unknown: m", 20},
      {Status(Status::canonical_space(), -3, "m"), "generic::-3: m", 2},
      {Status(&Offset(), 105, "x"), "test::OffsetSpace::offset105: x", 5},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(c.status.ToString(), c.text);
    EXPECT_EQ(static_cast<int>(c.status.CanonicalCode()), c.canonical);
    std::ostringstream os;
    os << c.status;
    EXPECT_EQ(os.str(), c.text);
  }
}

TEST_CASE("copies share a representation and compare equal by pointer") {
  Status a(error::INTERNAL, "boom");
  Status b = a;
  EXPECT(a == b);
  EXPECT_EQ(&a.error_message(), &b.error_message());
  b = Status::OK;
  EXPECT(a != b);
  EXPECT_EQ(a.error_message(), "boom");
  a = a;  // self-assignment changes nothing
  EXPECT_EQ(a.ToString(), "generic::internal: boom");
}

TEST_CASE("equality compares code, space, message, canonical code and payload bytes") {
  const Status base(&Offset(), 105, "m");
  struct Case {
    const char* name;
    Status other;
    bool equal;
    bool matches;
  };
  Status recorded(&Offset(), 105, "m");
  recorded.SetCanonicalCode(3);
  const Case cases[] = {
      {"same fields", Status(&Offset(), 105, "m"), true, true},
      {"other message", Status(&Offset(), 105, "n"), false, true},
      {"other code", Status(&Offset(), 106, "m"), false, false},
      {"other space", Status(Status::canonical_space(), 105, "m"), false, false},
      {"recorded canonical code", recorded, false, false},
      {"with payload", Status(&Offset(), 105, "m", Payload(1, "a")), false, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(base == c.other, c.equal);
    EXPECT_EQ(base.Matches(c.other), c.matches);
  }
  const Status p1(&Offset(), 105, "m", Payload(1, "a"));
  const Status p2(&Offset(), 105, "m", Payload(1, "a"));
  const Status p3(&Offset(), 105, "m", Payload(1, "b"));
  EXPECT(p1 == p2);
  EXPECT(p1 != p3);
  EXPECT(p1.Matches(p3));
}

TEST_CASE("SetCanonicalCode copies on write and does nothing in the canonical space") {
  Status s(&Offset(), 199, "m");
  EXPECT_EQ(s.CanonicalCode(), error::UNKNOWN);  // 99 is no canonical code
  EXPECT_EQ(s.RawCanonicalCode(), 99);
  const Status before = s;
  s.SetCanonicalCode(5);
  EXPECT_EQ(s.CanonicalCode(), error::NOT_FOUND);
  EXPECT_EQ(before.CanonicalCode(), error::UNKNOWN);
  EXPECT_EQ(s.error_message(), "m");

  Status canonical(error::ABORTED, "a");
  canonical.SetCanonicalCode(5);
  EXPECT_EQ(canonical.CanonicalCode(), error::ABORTED);
  Status ok;
  ok.SetCanonicalCode(5);
  EXPECT(ok.ok());
}

TEST_CASE("ToCanonical keeps the message and payload under the raw canonical code") {
  Status s(&Offset(), 105, "gone", Payload(7, "p"));
  const Status c = s.ToCanonical();
  EXPECT_EQ(c.error_space(), Status::canonical_space());
  EXPECT_EQ(c.error_code(), 5);
  EXPECT_EQ(c.error_message(), "gone");
  REQUIRE(c.message_set() != nullptr);
  EXPECT(c.message_set()->EqualsSlow(*s.message_set()));
  EXPECT(Status(&Offset(), 100, "maps to zero").ToCanonical().ok());
  s.SetCanonicalCode(42);  // out of range, kept raw
  EXPECT_EQ(s.ToCanonical().error_code(), 42);
  EXPECT(Status::OK.ToCanonical().ok());
}

TEST_CASE("Annotate appends '; ' and the text, carrying the payload but not the recorded code") {
  EXPECT(Annotate(Status::OK, "x").ok());
  EXPECT_EQ(Annotate(InternalError("a"), "b").error_message(), "a; b");
  EXPECT_EQ(Annotate(InternalError(""), "b").error_message(), "; b");
  EXPECT_EQ(Annotate(InternalError("a"), "").error_message(), "a; ");
  Status s(&Offset(), 150, "m", Payload(1, "z"));
  s.SetCanonicalCode(9);
  const Status a = Annotate(s, "more");
  EXPECT_EQ(a.error_space(), &Offset());
  EXPECT_EQ(a.error_code(), 150);
  EXPECT_EQ(a.RawCanonicalCode(), 50);
  REQUIRE(a.message_set() != nullptr);
  EXPECT(a.message_set()->EqualsSlow(*s.message_set()));
}

TEST_CASE("Update keeps the first error; StripMessage drops message and payload") {
  Status s;
  s.Update(Status::OK);
  EXPECT(s.ok());
  s.Update(NotFoundError("A"));
  s.Update(InternalError("B"));
  EXPECT_EQ(s.error_message(), "A");

  Status p(&Offset(), 103, "m", Payload(1, "z"));
  p.SetCanonicalCode(4);
  const Status stripped = p.StripMessage();
  EXPECT_EQ(stripped.error_code(), 103);
  EXPECT_EQ(stripped.error_space(), &Offset());
  EXPECT_EQ(stripped.error_message(), "");
  EXPECT(stripped.message_set() == nullptr);
  EXPECT_EQ(stripped.RawCanonicalCode(), 3);
  EXPECT(Status::OK.StripMessage().ok());
}

TEST_CASE("SetError reuses an unshared representation and leaves copies alone") {
  Status s(error::INTERNAL, "first");
  const std::string* message = &s.error_message();
  s.SetError(&Offset(), 105, "second");
  EXPECT_EQ(&s.error_message(), message);  // same string object
  EXPECT_EQ(s.ToString(), "test::OffsetSpace::offset105: second");

  const Status copy = s;
  s.SetError(Status::canonical_space(), error::ABORTED, "third");
  EXPECT_EQ(copy.ToString(), "test::OffsetSpace::offset105: second");
  EXPECT_EQ(s.ToString(), "generic::aborted: third");

  // A message that is the status's own text survives being set again.
  s.SetError(Status::canonical_space(), error::ABORTED, s.error_message());
  EXPECT_EQ(s.error_message(), "third");
  s.SetError(&Offset(), 0, "x");
  EXPECT(s.ok());
}

TEST_CASE("SetErrorWithMessageSet copies the set, also when it is the status's own") {
  Status s(&Offset(), 105, "m", Payload(3, "own"));
  s.SetErrorWithMessageSet(&Offset(), 106, "n", s.message_set());
  REQUIRE(s.message_set() != nullptr);
  EXPECT(s.message_set()->EqualsSlow(Payload(3, "own")));
  EXPECT_EQ(s.error_code(), 106);

  const Status shared = s;
  s.SetErrorWithMessageSet(&Offset(), 107, "o", s.message_set());
  EXPECT(s.message_set()->EqualsSlow(Payload(3, "own")));
  EXPECT_NE(s.message_set(), shared.message_set());

  s.SetErrorWithMessageSet(&Offset(), 107, "o", nullptr);
  EXPECT(s.message_set() == nullptr);
  const InternalStatusPayload set = Payload(1, "x");
  s.SetErrorWithMessageSet(&Offset(), 0, "o", &set);
  EXPECT(s.ok());
  EXPECT(s.message_set() == nullptr);
}

TEST_CASE("a later space of the same name wins and an older one does not remove it") {
  OffsetSpace* first = new OffsetSpace("test::Reused");
  EXPECT_EQ(ErrorSpace::Find("test::Reused"), first);
  OffsetSpace* second = new OffsetSpace("test::Reused");
  EXPECT_EQ(ErrorSpace::Find("test::Reused"), second);
  delete first;
  EXPECT_EQ(ErrorSpace::Find("test::Reused"), second);
  delete second;
  EXPECT(ErrorSpace::Find("test::Reused") == nullptr);
  EXPECT_EQ(ErrorSpace::Find("generic"), Status::canonical_space());
  EXPECT(ErrorSpace::Find("") == nullptr);
}

TEST_CASE("the generic space names valid codes in lower case and others in decimal") {
  const ErrorSpace* g = Status::canonical_space();
  EXPECT_EQ(g->String(0), "OK");
  EXPECT_EQ(g->String(3), "invalid_argument");
  EXPECT_EQ(g->String(16), "unauthenticated");
  EXPECT_EQ(g->String(17), "17");
  EXPECT_EQ(g->String(20), "unknown");
  EXPECT_EQ(g->CanonicalCode(Status(&Offset(), 105, "")), error::UNKNOWN);
  EXPECT_EQ(g->CanonicalCode(Status(Status::canonical_space(), 18, "")), error::UNKNOWN);
  EXPECT_EQ(g->CanonicalCode(NotFoundError("")), error::NOT_FOUND);
}

TEST_CASE("broken invariants fail their checks with the exact texts") {
  EXPECT_DEATH(Status(nullptr, 1, "m"), "Check failed: space != __null ");
  EXPECT_DEATH(
      { Status s; s.SetError(nullptr, 1, "m"); },
      "Check failed: space != __null ");
  EXPECT_DEATH(NotFoundError("x").CheckMatches(InternalError("y")),
               "Check failed: Matches(x) generic::not_found: x does not match "
               "generic::internal: y");
  NotFoundError("x").CheckMatches(NotFoundError("other message"));
}

TEST_CASE("a message that is not UTF-8 is kept and logged") {
  const testing::ChildResult r = testing::RunInChild([] {
    const Status s(error::INTERNAL, "bad \xFF byte");
    if (s.error_message() != "bad \xFF byte") _exit(3);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT(r.err.find("status message is not UTF-8: bad \\xff byte\nStack trace:\n") !=
         std::string::npos);
}

TEST_CASE("with the stack-trace flag every filled message ends with the stack") {
  FLAGS_util_status_save_stack_trace = true;
  const Status s(error::INTERNAL, "m");
  FLAGS_util_status_save_stack_trace = false;
  const std::string& m = s.error_message();
  REQUIRE(m.rfind("m stack: ", 0) == 0);
  const std::string lines = m.substr(9);
  int count = 0;
  size_t pos = 0;
  while (pos < lines.size()) {
    const size_t end = lines.find('\n', pos);
    REQUIRE(end != std::string::npos);
    const std::string line = lines.substr(pos, end - pos);
    CAPTURE(line);
    EXPECT(line.rfind("    @ 0x", 0) == 0);
    const size_t blank = line.find(' ', 8);
    REQUIRE(blank != std::string::npos);
    EXPECT_GE(blank - 8, 8u);
    EXPECT_GT(line.size(), blank + 1);
    ++count;
    pos = end + 1;
  }
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 20);
}

TEST_CASE("copies of one status may be made and dropped from many threads at once") {
  const Status shared(error::UNAVAILABLE, "busy");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        Status copy = shared;
        Status other = copy;
        other.Update(Status::OK);
        if (!IsUnavailable(other)) abort();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(shared.error_message(), "busy");
}

}  // namespace
}  // namespace util
