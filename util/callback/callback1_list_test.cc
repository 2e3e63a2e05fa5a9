#include "util/callback/callback1_list.h"

#include <string>
#include <vector>

#include "base/callback_factories.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

struct Listener {
  void Hear(const char* name, const std::string& event) {
    heard->push_back(std::string(name) + ":" + event);
  }
  std::vector<std::string>* heard;
};

TEST_CASE("A callback list runs its callbacks in the order of addition") {
  std::vector<std::string> heard;
  Listener listener{&heard};
  Callback1List<const std::string&> list;
  list.Run("nobody");  // an empty list does nothing
  Callback1<const std::string&>* c1 =
      NewPermanentCallback(&listener, &Listener::Hear, "c1");
  Callback1<const std::string&>* c2 =
      NewPermanentCallback(&listener, &Listener::Hear, "c2");
  Callback1<const std::string&>* c3 =
      NewPermanentCallback(&listener, &Listener::Hear, "c3");
  list.Add(c1);
  list.AddTagged(&heard, c2);
  list.Add(c3);
  list.Run("a");
  list.Run("b");
  EXPECT(heard == std::vector<std::string>{"c1:a", "c2:a", "c3:a", "c1:b",
                                           "c2:b", "c3:b"});
  heard.clear();
  list.Delete(c2);  // deleted: ASan sees a second delete or a leak
  Callback1<const std::string&>* stranger =
      NewPermanentCallback(&listener, &Listener::Hear, "x");
  list.Delete(stranger);  // not in the list: ignored
  delete stranger;
  list.Run("c");
  EXPECT(heard == std::vector<std::string>{"c1:c", "c3:c"});
  EXPECT(list.IsRepeatable());
  list.CheckIsRepeatable();
}  // the list deletes c1 and c3

// Adds a listener to the list while the list runs.
struct Grower {
  void Grow(Callback1List<int>* list, int) {
    list->Add(NewPermanentCallback(this, &Grower::Count));
  }
  void Count(int) { ++counted; }
  int counted = 0;
};

TEST_CASE("Callbacks added during a run wait for the next run") {
  Grower grower;
  Callback1List<int> list;
  list.Add(NewPermanentCallback(&grower, &Grower::Grow, &list));
  list.Run(1);
  EXPECT_EQ(grower.counted, 0);
  list.Run(2);
  EXPECT_EQ(grower.counted, 1);
}

TEST_CASE("Adding a one-shot callback to a list is fatal") {
  std::vector<std::string> heard;
  Listener listener{&heard};
  EXPECT_DEATH(
      {
        Callback1List<const std::string&> list;
        list.Add(NewCallback(&listener, &Listener::Hear, "once"));
      },
      "A Callback1<A1> made with NewCallback() is not a repeatable callback!");
}

}  // namespace
