#include "base/callback_factories.h"

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// The dynamic class name of a callback, demangled.
std::string ClassName(const base::internal::CallbackInterface* callback) {
  int status = 0;
  char* name =
      abi::__cxa_demangle(typeid(*callback).name(), nullptr, nullptr, &status);
  std::string result = status == 0 ? name : typeid(*callback).name();
  std::free(name);
  return result;
}

template <size_t>
using Int = int;

// Records what each target received: bound values 1..P, then call
// arguments 101..100+A.
std::vector<int> received;

struct Recorder {
  template <typename... I>
  void Record(I... v) {
    received = {v...};
  }
  template <typename... I>
  void ConstRecord(I... v) const {
    received = {v...};
  }
  template <typename... I>
  int Sum(I... v) {
    received = {v...};
    return (0 + ... + v);
  }
  template <typename... I>
  int ConstSum(I... v) const {
    received = {v...};
    return (0 + ... + v);
  }
};

template <typename... I>
void RecordFunction(I... v) {
  received = {v...};
}
template <typename... I>
int SumFunction(I... v) {
  received = {v...};
  return (0 + ... + v);
}

std::vector<int> Expected(size_t p, size_t a) {
  std::vector<int> v;
  for (size_t i = 0; i < p; ++i) v.push_back(static_cast<int>(i + 1));
  for (size_t i = 0; i < a; ++i) v.push_back(static_cast<int>(i + 101));
  return v;
}

// Whether a class name is family_P_A<one_shot, result...>.
bool IsInstanceOf(const std::string& name, const char* family, size_t p,
                  size_t a, bool one_shot, const char* result) {
  const std::string prefix = std::string(family) + "_" + std::to_string(p) +
                             "_" + std::to_string(a) + "<" +
                             (one_shot ? "true" : "false") + ", " + result;
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         (name[prefix.size()] == ',' || name[prefix.size()] == '>');
}

// What one callback showed: its class, whether it is repeatable, and what
// its target received on a first and (when permanent) a second run.
struct Observation {
  std::string class_name;
  bool repeatable;
  std::vector<int> first_run, second_run;
  int result = 0;
};

template <typename Callback, typename... Args>
Observation Observe(Callback* callback, Args... args) {
  Observation o{ClassName(callback), callback->IsRepeatable(), {}, {}};
  received.clear();
  if constexpr (std::is_void<decltype(callback->Run(args...))>::value) {
    callback->Run(args...);
  } else {
    o.result = callback->Run(args...);
  }
  o.first_run = received;
  if (o.repeatable) {
    received.clear();
    callback->Run(args...);
    o.second_run = received;
    delete callback;
  }
  return o;
}

void CheckObservation(const Observation& o, const char* family, size_t p,
                      size_t a, bool one_shot, const char* result) {
  CAPTURE(o.class_name);
  EXPECT(IsInstanceOf(o.class_name, family, p, a, one_shot, result));
  EXPECT_EQ(o.repeatable, !one_shot);
  EXPECT(o.first_run == Expected(p, a));
  // A permanent callback runs again with the same values.
  if (!one_shot) EXPECT(o.second_run == Expected(p, a));
  if (std::string(result) == "int") {
    int sum = 0;
    for (int v : Expected(p, a)) sum += v;
    EXPECT_EQ(o.result, sum);
  }
}

// Makes and runs the callbacks of every form and kind with P bound values
// and A call arguments; targets with a result take at most four.
template <size_t... Ps, size_t... As>
void CheckCounts(std::index_sequence<Ps...>, std::index_sequence<As...>) {
  constexpr size_t P = sizeof...(Ps);
  constexpr size_t A = sizeof...(As);
  Recorder r;
  const Recorder* cr = &r;
  auto check = [](const Observation& o, const char* family, bool one_shot,
                  const char* result) {
    CheckObservation(o, family, P, A, one_shot, result);
  };
  const char* kMember = "_MemberResultCallback";
  const char* kConst = "_ConstMemberResultCallback";
  const char* kFunction = "_FunctionResultCallback";
  constexpr auto record = &Recorder::Record<Int<Ps>..., Int<As>...>;
  constexpr auto const_record = &Recorder::ConstRecord<Int<Ps>..., Int<As>...>;
  constexpr auto function = &RecordFunction<Int<Ps>..., Int<As>...>;
  check(Observe(NewCallback(&r, record, int(Ps + 1)...), int(As + 101)...),
        kMember, true, "void");
  check(Observe(NewPermanentCallback(&r, record, int(Ps + 1)...),
                int(As + 101)...),
        kMember, false, "void");
  check(Observe(NewCallback(cr, const_record, int(Ps + 1)...),
                int(As + 101)...),
        kConst, true, "void");
  check(Observe(NewPermanentCallback(cr, const_record, int(Ps + 1)...),
                int(As + 101)...),
        kConst, false, "void");
  check(Observe(NewCallback(function, int(Ps + 1)...), int(As + 101)...),
        kFunction, true, "void");
  check(Observe(NewPermanentCallback(function, int(Ps + 1)...),
                int(As + 101)...),
        kFunction, false, "void");
  if constexpr (A <= 4) {
    constexpr auto sum = &Recorder::Sum<Int<Ps>..., Int<As>...>;
    constexpr auto const_sum = &Recorder::ConstSum<Int<Ps>..., Int<As>...>;
    constexpr auto sum_function = &SumFunction<Int<Ps>..., Int<As>...>;
    check(Observe(NewPermanentCallback(&r, sum, int(Ps + 1)...),
                  int(As + 101)...),
          kMember, false, "int");
    check(Observe(NewPermanentCallback(cr, const_sum, int(Ps + 1)...),
                  int(As + 101)...),
          kConst, false, "int");
    check(Observe(NewPermanentCallback(sum_function, int(Ps + 1)...),
                  int(As + 101)...),
          kFunction, false, "int");
    // A one-shot callback with a result hands it back after deleting itself.
    check(Observe(NewCallback(&r, sum, int(Ps + 1)...), int(As + 101)...),
          kMember, true, "int");
  }
}

template <size_t P, size_t... As>
void CheckAllCallCounts(std::index_sequence<As...>) {
  (CheckCounts(std::make_index_sequence<P>(), std::make_index_sequence<As>()), ...);
}

template <size_t... Ps>
void CheckAllCounts(std::index_sequence<Ps...>) {
  (CheckAllCallCounts<Ps>(std::make_index_sequence<6>()), ...);
}

TEST_CASE("Every form, kind and count of bound values and call arguments exists") {
  // Bound counts 0..6, call counts 0..5 (0..4 with a result).
  CheckAllCounts(std::make_index_sequence<7>());
}

TEST_CASE("A one-shot CheckIsRepeatable names the interface; a permanent one returns") {
  struct Target {
    void M0() {}
    void M1(int) {}
    void M2(int, char) {}
    void M3(int, char, bool) {}
    void M4(int, char, bool, long) {}
    void M5(int, char, bool, long, double) {}
    void C1(int, int) const {}
  };
  static Target target;
  static const Target* const_target = &target;
  struct Case {
    const char* name;
    std::function<base::internal::CallbackInterface*()> make;
  };
  const Case cases[] = {
      {"Closure", [] { return NewCallback(&target, &Target::M0); }},
      {"Callback1<A1>", [] { return NewCallback(&target, &Target::M1); }},
      {"Callback2<A1,A2>", [] { return NewCallback(&target, &Target::M2); }},
      {"Callback3<A1,A2,A3>", [] { return NewCallback(&target, &Target::M3); }},
      {"Callback4<A1,A2,A3,A4>", [] { return NewCallback(&target, &Target::M4); }},
      {"Callback5<A1,A2,A3,A4,A5>", [] { return NewCallback(&target, &Target::M5); }},
      {"Closure", [] { return NewCallback(&target, &Target::M3, 1, 'x', true); }},
      {"Callback1<A1>", [] { return NewCallback(const_target, &Target::C1, 7); }},
      {"Callback1<A1>", [] { return NewCallback(&RecordFunction<int, int>, 7); }},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    EXPECT_DEATH(c.make()->CheckIsRepeatable(),
                 std::string("A ") + c.name +
                     " made with NewCallback() is not a repeatable callback!");
  }
  Closure* permanent = NewPermanentCallback(&target, &Target::M0);
  permanent->CheckIsRepeatable();
  EXPECT(permanent->IsRepeatable());
  delete permanent;
}

struct StringTaker {
  void ByValue(std::string s) { seen.push_back(s); }
  void ByConstRef(const std::string& s) { seen.push_back(s); }
  std::vector<std::string> seen;
};

TEST_CASE("Bound values are copied when the callback is made") {
  StringTaker taker;
  std::string value = "before";
  Closure* by_ref = NewPermanentCallback(&taker, &StringTaker::ByConstRef, value);
  Closure* by_value = NewPermanentCallback(&taker, &StringTaker::ByValue, value);
  Closure* one_shot = NewCallback(&taker, &StringTaker::ByConstRef, value);
  value = "after";
  by_ref->Run();
  by_value->Run();
  by_value->Run();  // the stored copy was not moved from by the first run
  one_shot->Run();
  EXPECT(taker.seen == std::vector<std::string>{"before", "before", "before", "before"});
  delete by_ref;
  delete by_value;
}

struct SharedTaker {
  void Take(std::shared_ptr<int> p) { counts.push_back(p.use_count()); }
  std::vector<long> counts;
};

TEST_CASE("A bound shared pointer holds one reference, and one more per call") {
  auto shared = std::make_shared<int>(5);
  SharedTaker taker;
  SUBCASE("permanent") {
    Closure* c = NewPermanentCallback(&taker, &SharedTaker::Take, shared);
    EXPECT_EQ(shared.use_count(), 2);
    c->Run();
    c->Run();
    EXPECT_EQ(shared.use_count(), 2);  // the call's copy is gone again
    delete c;
  }
  SUBCASE("one-shot, run") {
    Closure* c = NewCallback(&taker, &SharedTaker::Take, shared);
    EXPECT_EQ(shared.use_count(), 2);
    c->Run();  // the stored copy is copied, never moved, into the call
  }
  SUBCASE("one-shot, deleted unrun") {
    Closure* c = NewCallback(&taker, &SharedTaker::Take, shared);
    delete c;
    EXPECT(taker.counts.empty());
  }
  for (long count : taker.counts) EXPECT_EQ(count, 3);
  EXPECT_EQ(shared.use_count(), 1);
}

TEST_CASE("A value bound by reference type is passed as a reference to the stored copy") {
  struct Counter {
    void Increment(int& n) { last = ++n; }
    int last = 0;
  } counter;
  int n = 10;
  Closure* c = NewPermanentCallback(&counter, &Counter::Increment, n);
  c->Run();
  c->Run();
  EXPECT_EQ(counter.last, 12);
  EXPECT_EQ(n, 10);
  delete c;
}

struct Animal {
  virtual ~Animal() = default;
  virtual void Speak(std::string* out) { *out = "animal"; }
  void Name(std::string* out) { *out = "named"; }
};
struct Dog : Animal {
  void Speak(std::string* out) override { *out = "dog"; }
};

TEST_CASE("A base-class method on a derived object; virtual methods dispatch at run") {
  Dog dog;
  std::string out;
  // The object is a Dog, the methods are Animal's.
  Closure* name = NewCallback(&dog, &Animal::Name, &out);
  name->Run();
  EXPECT_EQ(out, "named");
  Closure* speak = NewCallback(&dog, &Animal::Speak, &out);
  speak->Run();
  EXPECT_EQ(out, "dog");
  Animal* animal = &dog;
  Callback1<std::string*>* through_base = NewPermanentCallback(animal, &Animal::Speak);
  through_base->Run(&out);
  EXPECT_EQ(out, "dog");
  delete through_base;
}

TEST_CASE("Binding an interface's Run adapts one callback into another") {
  std::vector<int> seen;
  struct Sink {
    void Take(std::vector<int>* seen, int v) { seen->push_back(v); }
  } sink;
  Callback1<int>* inner = NewCallback(&sink, &Sink::Take, &seen);
  Closure* outer = NewCallback(inner, &Callback1<int>::Run, 42);
  outer->Run();  // runs, and so deletes, inner too
  EXPECT(seen == std::vector<int>{42});
}

TEST_CASE("A bound member-function pointer reaches the function intact") {
  struct Target {
    int Twice(int v) const { return 2 * v; }
  };
  using Method = int (Target::*)(int) const;
  struct Apply {
    static int Run(const Target* t, Method m, int v) { return (t->*m)(v); }
  };
  Target target;
  ResultCallback1<int, int>* cb =
      NewPermanentCallback(&Apply::Run, static_cast<const Target*>(&target),
                           static_cast<Method>(&Target::Twice));
  EXPECT_EQ(cb->Run(21), 42);
  delete cb;
}

base::Time SeenDeadline() { return base::CurrentContext()->deadline(); }

void StoreDeadline(base::Time* out) { *out = SeenDeadline(); }

TEST_CASE("A one-shot callback runs under its creator's context, a permanent one under the runner's") {
  const base::Time creator = base::FromUnixSeconds(2000000000);
  const base::Time runner = base::FromUnixSeconds(1900000000);
  base::Time one_shot_saw, permanent_saw;
  Closure* one_shot;
  Closure* permanent;
  {
    base::WithDeadline scope(creator);
    one_shot = NewCallback(&StoreDeadline, &one_shot_saw);
    permanent = NewPermanentCallback(&StoreDeadline, &permanent_saw);
  }
  std::thread([&] {
    base::WithDeadline scope(runner);
    one_shot->Run();
    EXPECT(SeenDeadline() == runner);
    permanent->Run();
  }).join();
  EXPECT(one_shot_saw == creator);
  EXPECT(permanent_saw == runner);
  delete permanent;
}

TEST_CASE("A one-shot callback deleted unrun never calls its target") {
  bool called = false;
  struct Target {
    void Set(bool* b) { *b = true; }
  } target;
  Closure* c = NewCallback(&target, &Target::Set, &called);
  delete c;
  EXPECT_FALSE(called);
}

struct Tracked {
  explicit Tracked(int* deletions) : deletions(deletions) {}
  virtual ~Tracked() { ++*deletions; }
  int* deletions;
};
struct TrackedChild : Tracked {
  using Tracked::Tracked;
};

TEST_CASE("DeletePointerClosure deletes when run, handles null, and leaves p when dropped") {
  int deletions = 0;
  Tracked* base_pointer = new TrackedChild(&deletions);
  Closure* c = DeletePointerClosure(base_pointer);
  EXPECT_FALSE(c->IsRepeatable());
  c->Run();
  EXPECT_EQ(deletions, 1);
  DeletePointerClosure(static_cast<Tracked*>(nullptr))->Run();
  EXPECT_EQ(deletions, 1);
  Tracked kept(&deletions);
  delete DeletePointerClosure(&kept);
  EXPECT_EQ(deletions, 1);
}

}  // namespace
