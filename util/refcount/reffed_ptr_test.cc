#include "util/refcount/reffed_ptr.h"

#include <utility>

#include "testing/death.h"
#include "testing/test.h"
#include "util/refcount/reference_counted.h"

namespace {

// Keeps its own 64-bit count, as classes outside the base classes do.
class SelfCounted {
 public:
  explicit SelfCounted(int* deaths) : deaths_(deaths) {}
  void Ref() { ++count; }
  void Unref() {
    if (--count == 0) {
      ++*deaths_;
      delete this;
    }
  }
  int64_t count = 1;

 private:
  int* deaths_;
};

class Shared : public util::ReferenceCounted {};

TEST_CASE("adopting keeps the count; adding takes a reference; both drop one at the end") {
  int deaths = 0;
  SelfCounted* s = new SelfCounted(&deaths);
  {
    reffed_ptr<SelfCounted> adopted(s, ADOPT_REFERENCE);
    EXPECT_EQ(s->count, 1);
    {
      reffed_ptr<SelfCounted> added(s, ADD_REFERENCE);
      EXPECT_EQ(s->count, 2);
      EXPECT_EQ(added.get(), s);
    }
    EXPECT_EQ(s->count, 1);
  }
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("copies share one object and moves carry the reference") {
  int deaths = 0;
  SelfCounted* s = new SelfCounted(&deaths);
  reffed_ptr<SelfCounted> a(s, ADOPT_REFERENCE);
  reffed_ptr<SelfCounted> b(a);
  EXPECT_EQ(s->count, 2);
  reffed_ptr<SelfCounted> c(std::move(b));
  EXPECT_EQ(b.get(), nullptr);
  EXPECT_EQ(c.get(), s);
  EXPECT_EQ(s->count, 2);

  a = a;  // self-assignment
  EXPECT_EQ(s->count, 2);
  EXPECT_EQ(a.get(), s);

  reffed_ptr<SelfCounted> empty;
  c = empty;  // drops c's reference
  EXPECT_EQ(c.get(), nullptr);
  EXPECT_EQ(s->count, 1);

  int other_deaths = 0;
  reffed_ptr<SelfCounted> d(new SelfCounted(&other_deaths), ADOPT_REFERENCE);
  d = a;  // the old object goes, the new one gains a holder
  EXPECT_EQ(other_deaths, 1);
  EXPECT_EQ(s->count, 2);
  d.swap(empty);
  EXPECT_EQ(empty.get(), s);
  EXPECT_EQ(d.get(), nullptr);
}

TEST_CASE("reset and release hand references in and out") {
  int deaths = 0;
  SelfCounted* s = new SelfCounted(&deaths);
  reffed_ptr<SelfCounted> p(nullptr);
  p.reset(s, ADD_REFERENCE);
  EXPECT_EQ(s->count, 2);
  p.reset(nullptr, ADD_REFERENCE);
  EXPECT_EQ(s->count, 1);
  p.reset(s, ADOPT_REFERENCE);
  SelfCounted* released = p.release();
  EXPECT_EQ(released, s);
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_EQ(s->count, 1);
  EXPECT_EQ(deaths, 0);
  released->Unref();
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("reffed_ptr works over ReferenceCounted") {
  Shared* s = new Shared;
  reffed_ptr<Shared> a(s, ADOPT_REFERENCE);
  reffed_ptr<Shared> b = a;
  EXPECT_FALSE(s->RefIsUnique());
  b.reset(nullptr, ADD_REFERENCE);
  EXPECT(a->RefIsUnique());
}

TEST_CASE("operator-> on an empty holder is fatal") {
  EXPECT_DEATH(
      {
        reffed_ptr<Shared> empty;
        empty->Ref();
      },
      "ptr_ != nullptr");
}

}  // namespace
