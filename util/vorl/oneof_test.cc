#include "util/vorl/oneof.h"

#include <string.h>

#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using vorl::Oneof;

// Logs every construction, destruction and assignment it undergoes.
std::vector<std::string> events;

struct Tracked {
  explicit Tracked(std::string name) : name(std::move(name)) {
    events.push_back("make " + this->name);
  }
  Tracked(const Tracked& other) : name(other.name) {
    events.push_back("copy " + name);
  }
  Tracked(Tracked&& other) : name(std::move(other.name)) {
    events.push_back("move " + name);
    other.name = "moved-from";
  }
  Tracked& operator=(const Tracked& other) {
    events.push_back("assign " + other.name);
    name = other.name;
    return *this;
  }
  Tracked& operator=(Tracked&& other) {
    events.push_back("move-assign " + other.name);
    name = std::move(other.name);
    return *this;
  }
  ~Tracked() { events.push_back("destroy " + name); }
  std::string name;
};

// A status-like value: a pointer to a shared, counted representation. It
// has no move constructor, so moving it copies and the source keeps it.
struct SharedRep {
  int refs;
  std::string message;
};

class StatusLike {
 public:
  explicit StatusLike(std::string message) : rep_(new SharedRep{1, std::move(message)}) {}
  StatusLike(const StatusLike& other) : rep_(other.rep_) { ++rep_->refs; }
  StatusLike& operator=(const StatusLike& other) = delete;
  ~StatusLike() {
    if (--rep_->refs == 0) delete rep_;
  }
  int refs() const { return rep_->refs; }
  const std::string& message() const { return rep_->message; }
  const SharedRep* rep() const { return rep_; }

 private:
  SharedRep* rep_;
};

struct Invalid {};

struct Base {
  virtual ~Base() = default;
  int base_field = 1;
};
struct Pad {
  virtual ~Pad() = default;
  int pad = 2;
};
struct Derived : Pad, Base {};

using RootLabel = Oneof<Invalid, std::string, long long, bool>;

static_assert(!std::is_default_constructible_v<RootLabel>);
static_assert(std::is_copy_constructible_v<RootLabel>);
static_assert(std::is_copy_assignable_v<RootLabel>);
static_assert(!std::is_copy_constructible_v<Oneof<StatusLike, std::unique_ptr<Base>>>);
static_assert(!std::is_copy_assignable_v<Oneof<StatusLike, std::unique_ptr<Base>>>);
static_assert(std::is_move_constructible_v<Oneof<StatusLike, std::unique_ptr<Base>>>);
// A vector of owning pointers reports itself copyable, so its variant is.
static_assert(std::is_copy_constructible_v<
              Oneof<StatusLike, std::vector<std::unique_ptr<Base>>>>);
static_assert(std::is_convertible_v<const Oneof<StatusLike, Derived*>&,
                                    Oneof<StatusLike, Base*>>);
static_assert(!std::is_convertible_v<const Oneof<StatusLike, Base*>&,
                                     Oneof<StatusLike, Derived*>>);

TEST_CASE("a Oneof is its largest alternative plus one index byte, aligned") {
  EXPECT_EQ(sizeof(Oneof<char, bool>), 2u);
  EXPECT_EQ(sizeof(Oneof<long long, char>), 16u);
  EXPECT_EQ(sizeof(Oneof<std::string, bool>), sizeof(std::string) + 8);
  EXPECT_EQ(sizeof(Oneof<StatusLike, double>), 16u);
  EXPECT_EQ(alignof(Oneof<char, double>), alignof(double));
}

TEST_CASE("is, get and get_mutable answer for the active alternative only") {
  RootLabel label(7LL);
  EXPECT(label.is<long long>());
  EXPECT_FALSE(label.is<Invalid>());
  EXPECT_FALSE(label.is<std::string>());
  EXPECT_FALSE(label.is<bool>());
  REQUIRE(label.get<long long>() != nullptr);
  EXPECT_EQ(*label.get<long long>(), 7);
  EXPECT(label.get<std::string>() == nullptr);
  EXPECT(label.get_mutable<std::string>() == nullptr);
  *label.get_mutable<long long>() = 9;
  EXPECT_EQ(*label.get<long long>(), 9);

  const RootLabel marker{Invalid()};
  EXPECT(marker.is<Invalid>());
  EXPECT_FALSE(marker.is<long long>());
  EXPECT(marker.get<Invalid>() != nullptr);

  const RootLabel text(std::string("abc"));
  EXPECT_EQ(*text.get<std::string>(), "abc");
  const RootLabel flag(false);
  EXPECT(flag.is<bool>());
}

TEST_CASE("assigning a value destroys the old alternative and holds the new one") {
  RootLabel label(std::string("text"));
  label = true;
  EXPECT(label.is<bool>());
  EXPECT_FALSE(label.is<std::string>());
  EXPECT_EQ(*label.get<bool>(), true);
  label = std::string("again");
  EXPECT_EQ(*label.get<std::string>(), "again");
  // The assignment yields the variant itself.
  EXPECT((label = 5LL).is<long long>());

  events.clear();
  {
    Oneof<Tracked, int> v(Tracked("a"));
    events.clear();
    v = 3;
    EXPECT_EQ(events, std::vector<std::string>{"destroy a"});
    events.clear();
    const Tracked b("b");
    v = b;
    EXPECT(v.is<Tracked>());
    events.erase(events.begin());  // the making of b
    EXPECT_EQ(events, std::vector<std::string>{"copy b"});
    events.clear();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"destroy b", "destroy b"}));
}

TEST_CASE("assignment never calls the alternative's own assignment operator") {
  Oneof<Tracked, int> target(Tracked("old"));
  const Oneof<Tracked, int> source(Tracked("new"));
  events.clear();
  target = source;
  EXPECT_EQ(events, (std::vector<std::string>{"destroy old", "copy new"}));
  EXPECT_EQ(target.get<Tracked>()->name, "new");

  events.clear();
  target = Tracked("value");
  // The temporary is made, the held value destroyed, the new one moved in.
  EXPECT_EQ(events, (std::vector<std::string>{"make value", "destroy new", "move value",
                                              "destroy moved-from"}));

  Oneof<std::string, int> s1(std::string("one")), s2(std::string("two"));
  s1 = s2;
  EXPECT_EQ(*s1.get<std::string>(), "two");
  EXPECT_EQ(*s2.get<std::string>(), "two");
}

TEST_CASE("self-assignment of a variant changes nothing") {
  Oneof<Tracked, int> v(Tracked("self"));
  events.clear();
  Oneof<Tracked, int>& alias = v;
  v = alias;
  v = std::move(alias);
  EXPECT(events.empty());
  EXPECT_EQ(v.get<Tracked>()->name, "self");
}

TEST_CASE("copy-assigning between different alternatives moves the index") {
  RootLabel target(std::string("s"));
  const RootLabel source(12LL);
  target = source;
  EXPECT(target.is<long long>());
  EXPECT_EQ(*target.get<long long>(), 12);
  RootLabel back{Invalid()};
  back = target;
  EXPECT(back.is<long long>());
  target = RootLabel(std::string("x"));
  EXPECT(target.is<std::string>());
}

TEST_CASE("copying a variant that holds a shared status shares its representation") {
  Oneof<StatusLike, int> a(StatusLike("broken"));
  EXPECT_EQ(a.get<StatusLike>()->refs(), 1);
  {
    Oneof<StatusLike, int> b(a);
    EXPECT_EQ(a.get<StatusLike>()->refs(), 2);
    EXPECT_EQ(b.get<StatusLike>()->rep(), a.get<StatusLike>()->rep());
  }
  EXPECT_EQ(a.get<StatusLike>()->refs(), 1);
  Oneof<StatusLike, int> c(5);
  c = a;
  EXPECT_EQ(a.get<StatusLike>()->refs(), 2);
  c = 6;
  EXPECT_EQ(a.get<StatusLike>()->refs(), 1);
}

TEST_CASE("a moved-from variant keeps its alternative in the moved-from state") {
  Oneof<std::string, int> source(std::string(100, 'q'));
  Oneof<std::string, int> target(std::move(source));
  EXPECT(source.is<std::string>());
  EXPECT(target.is<std::string>());
  EXPECT_EQ(*target.get<std::string>(), std::string(100, 'q'));
  EXPECT(source.get<std::string>()->empty());

  {
    Oneof<Tracked, int> t(Tracked("m"));
    events.clear();
    Oneof<Tracked, int> moved(std::move(t));
    EXPECT_EQ(events, std::vector<std::string>{"move m"});
    EXPECT(t.is<Tracked>());
    EXPECT_EQ(t.get<Tracked>()->name, "moved-from");
    events.clear();
  }
  // Each of the two values is destroyed exactly once.
  EXPECT_EQ(events, (std::vector<std::string>{"destroy m", "destroy moved-from"}));

  Oneof<StatusLike, int> status(StatusLike("kept"));
  Oneof<StatusLike, int> other(std::move(status));
  EXPECT(status.is<StatusLike>());
  EXPECT_EQ(status.get<StatusLike>()->message(), "kept");
  EXPECT_EQ(status.get<StatusLike>()->refs(), 2);

  Oneof<StatusLike, int> assigned(1);
  assigned = std::move(other);
  EXPECT_EQ(other.get<StatusLike>()->message(), "kept");
  EXPECT_EQ(status.get<StatusLike>()->refs(), 3);
}

TEST_CASE("a status-or-derived-pointer variant converts to status-or-base-pointer") {
  Derived d;
  const Oneof<StatusLike, Derived*> from_pointer(&d);
  const Oneof<StatusLike, Base*> as_base(from_pointer);
  REQUIRE(as_base.is<Base*>());
  EXPECT_EQ(*as_base.get<Base*>(), static_cast<Base*>(&d));
  EXPECT_NE(static_cast<void*>(*as_base.get<Base*>()), static_cast<void*>(&d));

  const Oneof<StatusLike, Derived*> from_status(StatusLike("failed"));
  const Oneof<StatusLike, Base*> status_copy = from_status;
  REQUIRE(status_copy.is<StatusLike>());
  EXPECT_EQ(status_copy.get<StatusLike>()->message(), "failed");
  EXPECT_EQ(from_status.get<StatusLike>()->refs(), 2);
}

TEST_CASE("assigning a status to a status-or-owner variant deletes the owned object first") {
  Oneof<StatusLike, std::unique_ptr<Tracked>> v(std::make_unique<Tracked>("owned"));
  EXPECT(v.is<std::unique_ptr<Tracked>>());
  events.clear();
  const StatusLike error("error");
  v = error;
  EXPECT_EQ(events, std::vector<std::string>{"destroy owned"});
  EXPECT(v.is<StatusLike>());
  EXPECT_EQ(error.refs(), 2);

  // A move-only variant moves as a whole; the source keeps an empty owner.
  Oneof<StatusLike, std::unique_ptr<Tracked>> w(std::make_unique<Tracked>("w"));
  Oneof<StatusLike, std::unique_ptr<Tracked>> x(std::move(w));
  EXPECT(w.is<std::unique_ptr<Tracked>>());
  EXPECT(*w.get<std::unique_ptr<Tracked>>() == nullptr);
  EXPECT_EQ((*x.get<std::unique_ptr<Tracked>>())->name, "w");
  events.clear();
  v = std::move(x);
  EXPECT_EQ(events, std::vector<std::string>{});
  EXPECT_EQ((*v.get<std::unique_ptr<Tracked>>())->name, "w");
  EXPECT_EQ(error.refs(), 1);
}

TEST_CASE("destroying a variant runs exactly the active alternative's destructor") {
  events.clear();
  { Oneof<Tracked, int> v(Tracked("only")); }
  EXPECT_EQ(events, (std::vector<std::string>{"make only", "move only",
                                              "destroy moved-from", "destroy only"}));
  events.clear();
  { Oneof<Tracked, int> v(4); }
  EXPECT(events.empty());
}

TEST_CASE("a variant whose index was overwritten stops the process when destroyed") {
  using V = Oneof<int, char>;
  alignas(V) unsigned char buffer[sizeof(V)];
  V* v = new (buffer) V(5);
  const unsigned char bad_index = 7;
  memcpy(buffer + sizeof(int), &bad_index, 1);
  EXPECT_DEATH(v->~V(), "Check failed: idx < To (7 vs. 2) ");
  const unsigned char good_index = 0;
  memcpy(buffer + sizeof(int), &good_index, 1);
  v->~V();
}

}  // namespace
