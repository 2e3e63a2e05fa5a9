#include "util/task/statusor.h"

#include <memory>
#include <string>

#include "base/log_message.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/task/canonical_errors.h"

namespace util {
namespace {

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

// Turns FATAL log messages non-fatal for the scope.
class NonFatal {
 public:
  NonFatal() { base::internal::SetExitOnDFatal(false); }
  ~NonFatal() { base::internal::SetExitOnDFatal(true); }
};

TEST_CASE("a default StatusOr holds UNKNOWN and reading it dies with the status") {
  StatusOr<double> d;
  EXPECT_FALSE(d.ok());
  EXPECT(d.status() == Status::UNKNOWN);
  EXPECT_DEATH(d.ValueOrDie(),
               "Attempting to fetch value instead of handling error generic::unknown: ");
}

TEST_CASE("a StatusOr of an error holds it; reading the value dies with its text") {
  const StatusOr<long long> s(NotFoundError("m"));
  EXPECT_FALSE(s.ok());
  EXPECT(s.status() == NotFoundError("m"));
  EXPECT_DEATH(s.ValueOrDie(),
               "Attempting to fetch value instead of handling error generic::not_found: m");
}

TEST_CASE("a StatusOr of a value is ok and its status is the static OK") {
  StatusOr<std::string> s(std::string("value"));
  EXPECT(s.ok());
  EXPECT_EQ(&s.status(), &Status::OK);
  EXPECT_EQ(s.status().ToString(), "OK");
  EXPECT_EQ(s.ValueOrDie(), "value");
  s.ValueOrDie() += "!";
  const std::string taken = s.ConsumeValueOrDie();
  EXPECT_EQ(taken, "value!");
  EXPECT(s.ok());
}

TEST_CASE("OK and null raw pointers are refused: FATAL, or INTERNAL when not fatal") {
  EXPECT_DEATH(StatusOr<int> s(Status::OK),
               "Status::OK is not a valid constructor argument to StatusOr<T>");
  EXPECT_DEATH(StatusOr<int*> s(static_cast<int*>(nullptr)),
               "NULL is not a valid constructor argument to StatusOr<T*>");
  NonFatal non_fatal;
  const StatusOr<int> from_ok(Status::OK);
  EXPECT_FALSE(from_ok.ok());
  EXPECT(from_ok.status() ==
         InternalError("Status::OK is not a valid constructor argument to StatusOr<T>"));
  int* null = nullptr;
  const StatusOr<int*> from_null(null);
  EXPECT_FALSE(from_null.ok());
  EXPECT(from_null.status() ==
         InternalError("NULL is not a valid constructor argument to StatusOr<T*>"));
}

TEST_CASE("an empty owning pointer is a value") {
  StatusOr<std::unique_ptr<int>> empty(std::unique_ptr<int>{});
  EXPECT(empty.ok());
  EXPECT(empty.ValueOrDie() == nullptr);
  StatusOr<std::unique_ptr<int>> full(std::make_unique<int>(7));
  std::unique_ptr<int> taken = full.ConsumeValueOrDie();
  EXPECT_EQ(*taken, 7);
  EXPECT(full.ok());
  EXPECT(full.ValueOrDie() == nullptr);
}

TEST_CASE("a StatusOr of a derived pointer converts to one of a base pointer") {
  Derived d;
  const StatusOr<Derived*> derived(&d);
  const StatusOr<Base*> base = derived;
  REQUIRE(base.ok());
  EXPECT_EQ(base.ValueOrDie(), &d);
  const StatusOr<Base*> error = StatusOr<Derived*>(AbortedError("a"));
  EXPECT(error.status() == AbortedError("a"));
}

TEST_CASE("move assignment takes the other alternative") {
  StatusOr<std::string> s(std::string("x"));
  s = StatusOr<std::string>(DataLossError("d"));
  EXPECT(IsDataLoss(s.status()));
  s = StatusOr<std::string>(std::string("y"));
  EXPECT_EQ(s.ValueOrDie(), "y");
}

}  // namespace
}  // namespace util
