#include "util/task/status_fields.h"

#include <errno.h>

#include <string>

#include "testing/test.h"
#include "util/task/canonical_errors.h"
#include "util/task/error_space.h"
#include "util/task/posix_error_space.h"
#include "util/task/status.h"
#include "util/task/status_payload.h"

namespace util {
namespace {

StatusFields Fields(int code, const char* space, const char* message) {
  StatusFields f;
  f.has_code = true;
  f.code = code;
  f.has_space = true;
  f.space = space;
  if (message != nullptr) {
    f.has_message = true;
    f.message = message;
  }
  return f;
}

TEST_CASE("saving OK sets no field and restoring no fields gives OK") {
  StatusFields f = Fields(3, "x", "y");
  Status::OK.SaveTo(&f);
  const bool any_set = f.has_code || f.has_space || f.has_message || f.has_canonical_code ||
                       f.has_payload || f.has_message_set;
  EXPECT_FALSE(any_set);
  Status s = InternalError("was an error");
  s.RestoreFrom(StatusFields());
  EXPECT(s.ok());
}

TEST_CASE("a canonical status saves code, space and message, and restores equal") {
  StatusFields f;
  NotFoundError("m").SaveTo(&f);
  EXPECT(f.has_code);
  EXPECT_EQ(f.code, 5);
  EXPECT_EQ(f.space, "generic");
  EXPECT_EQ(f.message, "m");
  EXPECT_FALSE(f.has_canonical_code);
  EXPECT(Status(f) == NotFoundError("m"));

  NotFoundError("").SaveTo(&f);
  EXPECT_FALSE(f.has_message);
  const Status back(f);
  EXPECT_EQ(back.error_message(), "");
  EXPECT(back == NotFoundError(""));
}

TEST_CASE("a POSIX status saves its canonical code and restores equal where the space exists") {
  StatusFields f;
  const Status posix = PosixErrorToStatus(ENOENT, "m");
  posix.SaveTo(&f);
  EXPECT_EQ(f.code, 2);
  EXPECT_EQ(f.space, "util::PosixErrorSpace");
  EXPECT(f.has_canonical_code);
  EXPECT_EQ(f.canonical_code, 5);
  EXPECT(Status(f) == posix);
  // A recorded out-of-range code is written unchanged.
  Status recorded = posix;
  recorded.SetCanonicalCode(77);
  recorded.SaveTo(&f);
  EXPECT_EQ(f.canonical_code, 77);
}

TEST_CASE("an unknown space restores in the canonical space with an invalid-status message") {
  struct Case {
    const char* name;
    StatusFields fields;
    bool ok;
    int code;
    const char* message;
  };
  StatusFields with_canonical = Fields(2, "util::PosixErrorSpaceElsewhere", "m");
  with_canonical.has_canonical_code = true;
  with_canonical.canonical_code = 5;
  StatusFields canonical_zero = Fields(7, "s", "hello");
  canonical_zero.has_canonical_code = true;
  canonical_zero.canonical_code = 0;
  StatusFields no_space;
  no_space.has_code = true;
  no_space.code = 9;
  const Case cases[] = {
      {"no canonical code", Fields(7, "s", "hello"), false, 2, "invalid status s::7: hello"},
      {"sender's canonical code", with_canonical, false, 5,
       "invalid status util::PosixErrorSpaceElsewhere::2: m"},
      {"canonical code 0", canonical_zero, true, 0, ""},
      {"absent space", no_space, false, 2, "invalid status ::9: "},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const Status s(c.fields);
    EXPECT_EQ(s.ok(), c.ok);
    EXPECT_EQ(s.error_code(), c.code);
    EXPECT_EQ(s.error_space(), Status::canonical_space());
    EXPECT_EQ(s.error_message(), c.message);
  }
}

TEST_CASE("a canonical code sent with the canonical space is ignored") {
  StatusFields f = Fields(5, "generic", "m");
  f.has_canonical_code = true;
  f.canonical_code = 13;
  const Status s(f);
  EXPECT(s == NotFoundError("m"));
  EXPECT_EQ(s.RawCanonicalCode(), 5);
}

TEST_CASE("payloads: the message set is saved, and the typed form wins on restore") {
  InternalStatusPayload set;
  set.AddItem(10071, "inner");
  const Status with_payload(Status::canonical_space(), error::ABORTED, "m", set);
  StatusFields f;
  with_payload.SaveTo(&f);
  EXPECT(f.has_message_set);
  EXPECT_FALSE(f.has_payload);
  EXPECT_EQ(f.message_set, set.SerializeAsString());
  EXPECT(Status(f) == with_payload);

  f.has_payload = true;
  f.payload_type_id = 12;
  f.payload_message = "typed";
  const Status typed(f);
  REQUIRE(typed.message_set() != nullptr);
  InternalStatusPayload expected;
  expected.AddItem(12, "typed");
  EXPECT(typed.message_set()->EqualsSlow(expected));
}

TEST_CASE("restoring into a shared status leaves its copies unchanged") {
  Status s = InternalError("old");
  const Status copy = s;
  s.RestoreFrom(Fields(5, "generic", "new"));
  EXPECT(s == NotFoundError("new"));
  EXPECT(copy == InternalError("old"));
  Status unshared = InternalError("x");
  unshared.RestoreFrom(Fields(5, "generic", "y"));
  EXPECT(unshared == NotFoundError("y"));
}

}  // namespace
}  // namespace util
