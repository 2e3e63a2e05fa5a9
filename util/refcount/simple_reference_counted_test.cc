#include "util/refcount/simple_reference_counted.h"

#include "testing/death.h"
#include "testing/test.h"

namespace {

class Counted : public SimpleReferenceCounted {
 public:
  explicit Counted(int* deaths) : deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }

 private:
  int* deaths_;
};

// Keeps itself when the count reaches 0, as a pooled object would.
class Pooled : public SimpleReferenceCounted {
 public:
  int zero_calls = 0;

 protected:
  void OnRefCountIsZero() const override { ++const_cast<Pooled*>(this)->zero_calls; }
};

TEST_CASE("SimpleReferenceCounted deletes itself at the last Unref") {
  int deaths = 0;
  Counted* c = new Counted(&deaths);
  c->Ref();
  c->Unref();
  EXPECT_EQ(deaths, 0);
  c->Unref();
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("a replaced OnRefCountIsZero decides the object's fate") {
  Pooled p;
  p.Ref();
  p.Unref();
  EXPECT_EQ(p.zero_calls, 0);
  p.Unref();
  EXPECT_EQ(p.zero_calls, 1);
  // Still alive at count 0; the pool may hand it out again.
  p.Ref();
  p.Unref();
  EXPECT_EQ(p.zero_calls, 2);
}

// Calls through null on purpose: exempt from the undefined-behaviour sanitizer so
// that the object's own check is what stops the process.
__attribute__((no_sanitize("undefined"), noinline)) void UnrefThrough(const Counted* c) {
  c->Unref();
}

TEST_CASE("Unref through a null pointer is fatal") {
  EXPECT_DEATH(UnrefThrough(nullptr), "Unref called on NULL SimpleReferenceCounted");
}

}  // namespace
