#include "util/pq/adjustable_priority_queue-inl.h"

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

struct Task {
  Task(int p, char n) : priority(p), name(n) {}
  void SetHeapIndex(int i) { heap_index = i; }
  int GetHeapIndex() const { return heap_index; }
  int priority;
  char name;
  int heap_index = -100;
};

// Higher number, higher priority.
struct ByPriority {
  bool operator()(const Task& a, const Task& b) const { return a.priority < b.priority; }
};

using Queue = AdjustablePriorityQueue<Task, ByPriority>;

std::string Drain(Queue* q) {
  std::string out;
  while (!q->IsEmpty()) {
    out += q->Top()->name;
    q->Pop();
  }
  return out;
}

TEST_CASE("pops come in priority order and popped elements keep their last index") {
  Task a(1, 'a'), b(2, 'b');
  Queue q;
  q.Add(&a);
  q.Add(&b);
  q.CheckValid();
  EXPECT_EQ(q.Size(), 2);
  EXPECT_EQ(q.Top(), &b);
  q.Pop();
  EXPECT_EQ(b.heap_index, 0);  // the queue does not reset it
  EXPECT_EQ(q.Top(), &a);
  q.Pop();
  EXPECT(q.IsEmpty());
  EXPECT_EQ(a.heap_index, 0);

  std::vector<Task> tasks;
  for (int p : {5, 3, 9, 1, 7, 2, 8}) tasks.emplace_back(p, static_cast<char>('0' + p));
  for (Task& t : tasks) q.Add(&t);
  q.CheckValid();
  EXPECT_EQ(Drain(&q), "9875321");
}

TEST_CASE("an element never passes a parent of equal priority") {
  Task first(4, 'f'), second(4, 's');
  Queue q;
  q.Add(&first);
  q.Add(&second);
  EXPECT_EQ(q.Top(), &first);
  EXPECT_EQ(second.heap_index, 1);
}

TEST_CASE("a root whose priority drops sinks, to the left on a tie") {
  Task root(10, 'r'), left(5, 'l'), right(5, 'R');
  Queue q;
  q.Add(&root);
  q.Add(&left);
  q.Add(&right);
  root.priority = 1;
  q.NoteChangedPriority(&root);
  q.CheckValid();
  EXPECT_EQ(q.Top(), &left);
  EXPECT_EQ(root.heap_index, 1);
  EXPECT_EQ(q.Raw()[1], &root);

  // And an element whose priority rises climbs to the top.
  root.priority = 50;
  q.NoteChangedPriority(&root);
  EXPECT_EQ(q.Top(), &root);
  EXPECT_EQ(root.heap_index, 0);
}

TEST_CASE("removing any element keeps the heap; removing the last one sifts nothing") {
  std::vector<Task> tasks;
  for (int p = 0; p < 20; ++p) tasks.emplace_back((p * 7) % 20, static_cast<char>('a' + p));
  Queue q;
  for (Task& t : tasks) q.Add(&t);
  Task* last = q.Raw().back();
  std::vector<Task*> before = q.Raw();
  q.Remove(last);
  before.pop_back();
  EXPECT(q.Raw() == before);
  for (int i = 0; i < 20; i += 3) {
    if (&tasks[i] == last) continue;
    q.Remove(&tasks[i]);
    q.CheckValid();
    for (int k = 0; k < q.Size(); ++k) EXPECT_EQ(q.Raw()[k]->heap_index, k);
  }

  Task only(1, 'o');
  Queue single;
  single.Add(&only);
  single.Remove(&only);
  EXPECT(single.IsEmpty());
}

TEST_CASE("the storage shrinks to twice the size at a quarter full, from 8 elements on") {
  std::vector<Task> tasks;
  for (int p = 0; p < 64; ++p) tasks.emplace_back(p, 'x');
  Queue q;
  for (Task& t : tasks) q.Add(&t);
  REQUIRE_EQ(q.Raw().capacity(), 64u);
  while (q.Size() > 17) q.Pop();
  EXPECT_EQ(q.Raw().capacity(), 64u);
  q.Pop();  // 16 left: a quarter of 64
  EXPECT_EQ(q.Raw().capacity(), 32u);

  std::vector<Task> few;
  for (int p = 0; p < 32; ++p) few.emplace_back(p, 'y');
  Queue small;
  for (Task& t : few) small.Add(&t);
  while (small.Size() > 8) small.Pop();  // shrinks at 8, to 16
  const size_t capacity = small.Raw().capacity();
  while (small.Size() > 1) small.Pop();  // below 8: never again
  EXPECT_EQ(small.Raw().capacity(), capacity);

  small.Clear();
  EXPECT(small.IsEmpty());
  EXPECT_EQ(small.Raw().capacity(), 0u);
}

void CheckValidAfterUnnotedChange() {
  Task a(5, 'a'), b(1, 'b');
  Queue q;
  q.Add(&a);
  q.Add(&b);
  b.priority = 9;  // changed without telling the queue
  q.CheckValid();
}

TEST_CASE("CheckValid names the broken parent and child") {
  EXPECT_DEATH(CheckValidAfterUnnotedChange(),
               "Check failed: !(LowerPriorityThan<T, C>(&c_))(elems_[i], elems_[left_child]) ");
}

}  // namespace
