#include "net/eventmanager/local_data_repository.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "base/tracecontext.h"
#include "testing/test.h"

namespace eventmanager {
namespace {

// Objects that log their destruction into a shared record.
struct Logged {
  Logged(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  ~Logged() { log->push_back("delete " + name); }
  std::vector<std::string>* log;
  std::string name;
};
struct TypeA : Logged {
  using Logged::Logged;
};
struct TypeB : Logged {
  using Logged::Logged;
};
struct TypeC : Logged {
  using Logged::Logged;
};
struct NeverStored {};
// Notes the trace context its destructor runs under.
struct Traced {
  ~Traced() { rpc_id = TraceContext::Current()->rpc_id(); }
  static inline uint64 rpc_id = 1;
};
struct Raced {};

void Append(std::vector<std::string>* log, const char* text) { log->push_back(text); }

}  // namespace

TEST_CASE("type ids are process-wide, dense and fixed at first use") {
  const int a = TypeIdInSet<LocalDataRepository>::Get<TypeA>();
  const int b = TypeIdInSet<LocalDataRepository>::Get<TypeB>();
  EXPECT_NE(a, b);
  EXPECT_EQ(TypeIdInSet<LocalDataRepository>::Get<TypeA>(), a);
  // Another set numbers its types from 0 on its own.
  struct OtherSet {};
  EXPECT_EQ(TypeIdInSet<OtherSet>::Get<TypeB>(), 0);
  EXPECT_EQ(TypeIdInSet<OtherSet>::Get<TypeA>(), 1);
}

TEST_CASE("an object is stored once per type and found in its repository only") {
  std::vector<std::string> log;
  {
    LocalDataRepository repository;
    LocalDataRepository other;
    EXPECT(repository.GetLocalData<TypeA>() == nullptr);
    TypeA* a = new TypeA(&log, "a");
    EXPECT(repository.SetLocalData(a, nullptr, nullptr));
    EXPECT(repository.GetLocalData<TypeA>() == a);
    EXPECT(repository.GetLocalData<NeverStored>() == nullptr);
    EXPECT(other.GetLocalData<TypeA>() == nullptr);
    // A second object of the type is refused and stays the caller's.
    TypeA second(&log, "second");
    EXPECT_FALSE(repository.SetLocalData(&second, nullptr, nullptr));
    EXPECT(repository.GetLocalData<TypeA>() == a);
    EXPECT(log.empty());
  }
  // The repository deleted its object; the refused one went with its scope.
  EXPECT_EQ(log, (std::vector<std::string>{"delete second", "delete a"}));
}

TEST_CASE("a type has the same place in every repository, whatever was stored before") {
  std::vector<std::string> log;
  LocalDataRepository first, second;
  TypeB* b1 = new TypeB(&log, "b1");
  TypeC* c2 = new TypeC(&log, "c2");
  TypeB* b2 = new TypeB(&log, "b2");
  EXPECT(first.SetLocalData(b1, nullptr, nullptr));
  EXPECT(second.SetLocalData(c2, nullptr, nullptr));
  EXPECT(second.SetLocalData(b2, nullptr, nullptr));
  EXPECT(first.GetLocalData<TypeB>() == b1);
  EXPECT(second.GetLocalData<TypeB>() == b2);
  EXPECT(first.GetLocalData<TypeC>() == nullptr);
}

TEST_CASE("shutdown closures and deleters run in type-id order, deleters only for stored types") {
  // Fix the ids: A before B before C.
  const int a = TypeIdInSet<LocalDataRepository>::Get<TypeA>();
  const int b = TypeIdInSet<LocalDataRepository>::Get<TypeB>();
  const int c = TypeIdInSet<LocalDataRepository>::Get<TypeC>();
  REQUIRE(a < b);
  REQUIRE(b < c);
  std::vector<std::string> log;
  {
    LocalDataRepository repository;
    // Stored out of order, C with its own deleter, B without data.
    TypeC* c_object = new TypeC(&log, "c");
    EXPECT(repository.SetLocalData(c_object, NewCallback(&Append, &log, "shutdown c"),
                                   NewCallback(&LocalDataRepository::DeleteObject<TypeC>,
                                               c_object)));
    EXPECT(repository.SetLocalData(new TypeA(&log, "a"), NewCallback(&Append, &log, "shutdown a"),
                                   nullptr));
    repository.Shutdown();
    EXPECT_EQ(log, (std::vector<std::string>{"shutdown a", "shutdown c"}));
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"delete a", "delete c"}));
}

TEST_CASE("a refused store frees the deleter it made and leaves the object alone") {
  std::vector<std::string> log;
  LocalDataRepository repository;
  TypeA* kept = new TypeA(&log, "kept");
  EXPECT(repository.SetLocalData(kept, nullptr, nullptr));
  TypeA refused(&log, "refused");
  // Under ASan a leaked deleter or a deleted object would be reported.
  EXPECT_FALSE(repository.SetLocalData(&refused, nullptr, nullptr));
  EXPECT(log.empty());
}

TEST_CASE("the deleter it makes does not carry the caller's trace context") {
  {
    LocalDataRepository repository;
    TraceContext::Current()->set_rpc_id(77);
    EXPECT(repository.SetLocalData(new Traced, nullptr, nullptr));
    TraceContext::Current()->set_rpc_id(55);
  }
  // Not the storer's 77: the deleter runs under an empty trace context.
  EXPECT_EQ(Traced::rpc_id, 0u);
  TraceContext::Current()->set_rpc_id(0);
}

TEST_CASE("of two threads racing to store one type, one wins") {
  LocalDataRepository repository;
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      Raced* mine = new Raced;
      if (repository.SetLocalData(mine, nullptr, nullptr)) {
        wins.fetch_add(1);
      } else {
        delete mine;
      }
      EXPECT(repository.GetLocalData<Raced>() != nullptr);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wins.load(), 1);
}

}  // namespace eventmanager
