#include "base/nss_info.h"

#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/nss_info-inl.h"
#include "testing/test.h"

namespace {

// A name service of the test: "alice" exists, and answers only into a
// buffer of at least needed_size bytes.
size_t needed_size = 0;
std::vector<size_t> buffer_sizes;  // one entry per call
int calls = 0;

int FakeLookup(const char* name, passwd* record, char* buffer, size_t size,
               passwd** result) {
  ++calls;
  buffer_sizes.push_back(size);
  *result = nullptr;
  if (strcmp(name, "alice") != 0) return 0;  // not found
  if (size < needed_size) return ERANGE;
  strcpy(buffer, "alice");
  record->pw_name = buffer;
  record->pw_uid = 1234;
  *result = record;
  return 0;
}

int FailingLookup(const char*, passwd*, char*, size_t, passwd** result) {
  ++calls;
  *result = nullptr;
  return EIO;
}

time_t fake_now = 1000;
time_t FakeClock(time_t*) { return fake_now; }

extern const char kFakeName[] = "fake_getpwnam_r";
typedef NSSInfo<passwd, std::string, const char*, &FakeLookup, kFakeName>
    FakeUsers;
extern const char kFailingName[] = "failing_getpwnam_r";
typedef NSSInfo<passwd, std::string, const char*, &FailingLookup, kFailingName>
    FailingUsers;

// Installs the fake clock and clears the counters for one test.
class FakeNameService {
 public:
  FakeNameService() {
    nss_internal::nss_clock = &FakeClock;
    needed_size = 0;
    buffer_sizes.clear();
    calls = 0;
  }
  ~FakeNameService() { nss_internal::nss_clock = &time; }
};

TEST_CASE("a lookup within the timeout is answered from the cache") {
  FakeNameService service;
  fake_now = 10000;
  FakeUsers first(2);
  REQUIRE(first.Lookup("alice"));
  EXPECT_EQ(std::string(first.data()->pw_name), "alice");
  EXPECT_EQ(first.data()->pw_uid, 1234u);
  fake_now += 1;
  FakeUsers second(2);
  EXPECT(second.Lookup("alice"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(second.data(), first.data());  // the same shared record

  // Three seconds later the entry is stale: queried again and replaced.
  fake_now += 2;
  FakeUsers third(2);
  EXPECT(third.Lookup("alice"));
  EXPECT_EQ(calls, 2);
  EXPECT(third.data() != first.data());
  // The replaced record stays valid for the objects that hold it.
  EXPECT_EQ(std::string(first.data()->pw_name), "alice");
}

TEST_CASE("a negative timeout keeps the first answer") {
  FakeNameService service;
  fake_now = 20000;
  FakeUsers forever(-1);
  EXPECT_FALSE(forever.Lookup("nobody_here"));
  fake_now += 1000000;
  EXPECT_FALSE(forever.Lookup("nobody_here"));
  EXPECT_EQ(calls, 1);
}

TEST_CASE("a name that does not exist is cached as a negative answer") {
  FakeNameService service;
  fake_now = 30000;
  FakeUsers users(2);
  REQUIRE(users.Lookup("alice"));
  EXPECT(users.data() != nullptr);
  EXPECT_FALSE(users.Lookup("bob"));
  EXPECT(users.data() == nullptr);
  const int after_first = calls;
  EXPECT_FALSE(users.Lookup("bob"));
  EXPECT_EQ(calls, after_first);
  EXPECT(users.data() == nullptr);
}

TEST_CASE("the buffer grows eightfold from 1024 bytes on ERANGE") {
  FakeNameService service;
  fake_now = 40000;
  needed_size = 5000;
  FakeUsers users(0);  // timeout 0: every lookup queries
  EXPECT(users.Lookup("alice"));
  EXPECT_EQ(buffer_sizes, std::vector<size_t>({1024, 8192}));

  buffer_sizes.clear();
  needed_size = 600000;
  EXPECT(users.Lookup("alice"));
  // Eightfold while below 512 KiB, then doubled.
  EXPECT_EQ(buffer_sizes,
            std::vector<size_t>({1024, 8192, 65536, 524288, 1048576}));
}

TEST_CASE("any other error is a failed lookup") {
  FakeNameService service;
  FailingUsers users(2);
  EXPECT_FALSE(users.Lookup("alice"));
  EXPECT(users.data() == nullptr);
  EXPECT_EQ(calls, 1);
}

TEST_CASE("the system's own user and group databases answer") {
  NSSUserByName by_name;
  REQUIRE(by_name.Lookup("root"));
  EXPECT_EQ(by_name.data()->pw_uid, 0u);
  NSSUserById by_id;
  REQUIRE(by_id.Lookup(0));
  EXPECT_EQ(std::string(by_id.data()->pw_name), "root");
  NSSGroupById group_by_id;
  REQUIRE(group_by_id.Lookup(0));
  const std::string group_name = group_by_id.data()->gr_name;
  NSSGroupByName group_by_name;
  REQUIRE(group_by_name.Lookup(group_name));
  EXPECT_EQ(group_by_name.data()->gr_gid, 0u);
  EXPECT_FALSE(by_name.Lookup("no-such-user-anywhere-here"));
  EXPECT(by_name.data() == nullptr);
}

}  // namespace
