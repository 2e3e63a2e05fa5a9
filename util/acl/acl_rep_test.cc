#include "util/acl/acl_rep.h"

#include <memory>
#include <string>
#include <vector>

#include "base/callback_factories.h"
#include "testing/test.h"
#include "util/acl/allow_stale_acl_rep.h"
#include "util/acl/memory_acl_rep.h"
#include "util/acl/simple_acl_rep.h"

namespace {

// A checker that answers a fixed outcome, as ACLRep implementations do.
class FixedACLRep : public ACLRep {
 public:
  explicit FixedACLRep(Outcome outcome, int* deleted = nullptr)
      : outcome_(outcome), deleted_(deleted) {}
  ~FixedACLRep() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  bool Check(const std::string&, const std::string&, Options* options) override {
    if (options != nullptr) seen_reserved = options->reserved;
    return Report(outcome_, options);
  }
  int seen_reserved = -1;

 private:
  const Outcome outcome_;
  int* const deleted_;
};

void Record(std::vector<ACLRep::Outcome>* out, ACLRep::Outcome outcome) {
  out->push_back(outcome);
}

TEST_CASE("the registry finds the last checker registered under a name") {
  EXPECT(ACLRepRegistration::Lookup("never-registered") == nullptr);
  SimpleACLRep a, b;
  ACLRepRegistration::Register("test-acl", &a);
  EXPECT_EQ(ACLRepRegistration::Lookup("test-acl"), &a);
  ACLRepRegistration::Register("test-acl", &b);
  EXPECT_EQ(ACLRepRegistration::Lookup("test-acl"), &b);
  ACLRepRegistration::Register("test-acl", nullptr);
}

TEST_CASE("a memory store tells missing lists from lists without the member") {
  std::unique_ptr<MemoryACLRep> store(MemoryACLRep::Create());
  ACLRep::Options options;
  EXPECT_FALSE(store->Check("g", "alice", &options));
  EXPECT_EQ(options.outcome, ACLRep::NO_SUCH_ACL);
  store->AddACLEntry("g", "alice");
  EXPECT(store->CheckNoOptions("g", "alice"));
  EXPECT_FALSE(store->Check("g", "bob", &options));
  EXPECT_EQ(options.outcome, ACLRep::DENIED);
  store->DeleteACLEntry("g", "alice");
  EXPECT_FALSE(store->Check("g", "alice", &options));
  EXPECT_EQ(options.outcome, ACLRep::DENIED);  // the empty list stays
  store->InsertACL("g", {"carol", "dave"});
  EXPECT(store->CheckNoOptions("g", "dave"));
  store->InsertACL("g", {"erin"});
  EXPECT_FALSE(store->CheckNoOptions("g", "dave"));
  store->DeleteACL("g");
  EXPECT_FALSE(store->Check("g", "erin", &options));
  EXPECT_EQ(options.outcome, ACLRep::NO_SUCH_ACL);
  store->DeleteACLEntry("absent", "x");  // nothing to do
  EXPECT_FALSE(store->Check("user/alice", "alice", &options));
}

TEST_CASE("with default user lists every member is in user/<its name>") {
  std::unique_ptr<MemoryACLRep> store(MemoryACLRep::CreateWithDefaultUserAcls());
  EXPECT(store->CheckNoOptions("user/alice", "alice"));
  EXPECT_FALSE(store->CheckNoOptions("user/alice", "bob"));
  EXPECT(store->CheckNoOptions("user/", ""));  // "user/" followed by the empty name
  EXPECT_FALSE(store->CheckNoOptions("users/alice", "alice"));
}

TEST_CASE("the simple checker allows only a member equal to the list name") {
  std::unique_ptr<SimpleACLRep> simple(GetSimpleACLChecker());
  EXPECT(simple->CheckNoOptions("alice", "alice"));
  EXPECT_FALSE(simple->CheckNoOptions("alice", "Alice"));
  ACLRep::Options options;
  EXPECT_FALSE(simple->Check("a", "b", &options));
  EXPECT_EQ(options.outcome, ACLRep::DENIED);
}

TEST_CASE("with a done callback a check returns false, leaves PENDING and delivers the answer") {
  std::unique_ptr<MemoryACLRep> store(MemoryACLRep::Create());
  store->AddACLEntry("g", "alice");
  std::unique_ptr<SimpleACLRep> simple(GetSimpleACLChecker());
  struct Case {
    ACLRep* rep;
    const char* acl;
    const char* member;
    ACLRep::Outcome delivered;
  };
  const Case cases[] = {
      {store.get(), "g", "alice", ACLRep::ALLOWED},
      {store.get(), "g", "bob", ACLRep::DENIED},
      {store.get(), "h", "bob", ACLRep::NO_SUCH_ACL},
      {simple.get(), "x", "x", ACLRep::ALLOWED},
  };
  for (const Case& c : cases) {
    CAPTURE(c.member);
    std::vector<ACLRep::Outcome> delivered;
    ACLRep::Options options;
    options.done = NewCallback(&Record, &delivered);
    EXPECT_FALSE(c.rep->Check(c.acl, c.member, &options));
    EXPECT_EQ(options.outcome, ACLRep::PENDING);
    REQUIRE_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], c.delivered);
  }
}

TEST_CASE("the stale-allowing wrapper turns STALE into ALLOWED on every road") {
  std::unique_ptr<ACLRep> stale(AllowStaleACLRep(new FixedACLRep(ACLRep::STALE)));
  EXPECT(stale->CheckNoOptions("a", "m"));
  ACLRep::Options options;
  options.reserved = 17;
  EXPECT(stale->Check("a", "m", &options));
  EXPECT_EQ(options.outcome, ACLRep::ALLOWED);

  std::vector<ACLRep::Outcome> delivered;
  ACLRep::Options with_done;
  with_done.reserved = 23;
  with_done.done = NewCallback(&Record, &delivered);
  EXPECT_FALSE(stale->Check("a", "m", &with_done));
  EXPECT_EQ(with_done.outcome, ACLRep::PENDING);
  REQUIRE_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], ACLRep::ALLOWED);

  FixedACLRep denied(ACLRep::DENIED);
  std::unique_ptr<ACLRep> wrapper(AllowStaleACLRepNoOwnership(&denied));
  ACLRep::Options copied;
  copied.reserved = 5;
  EXPECT_FALSE(wrapper->Check("a", "m", &copied));
  EXPECT_EQ(copied.outcome, ACLRep::DENIED);
  EXPECT_EQ(denied.seen_reserved, 5);
  delivered.clear();
  ACLRep::Options copied_with_done;
  copied_with_done.reserved = 9;
  copied_with_done.done = NewCallback(&Record, &delivered);
  EXPECT_FALSE(wrapper->Check("a", "m", &copied_with_done));
  EXPECT_EQ(denied.seen_reserved, 9);  // the local record is a copy
  REQUIRE_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], ACLRep::DENIED);
}

TEST_CASE("only the owning wrapper deletes the wrapped checker") {
  int deleted = 0;
  FixedACLRep* owned = new FixedACLRep(ACLRep::ALLOWED, &deleted);
  delete AllowStaleACLRep(owned);
  EXPECT_EQ(deleted, 1);
  FixedACLRep kept(ACLRep::ALLOWED, &deleted);
  delete AllowStaleACLRepNoOwnership(&kept);
  EXPECT_EQ(deleted, 1);
}

}  // namespace
