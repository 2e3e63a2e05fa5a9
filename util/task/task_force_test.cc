#include "util/task/task_force.h"

#include <atomic>
#include <string>

#include "testing/test.h"
#include "util/functional/to_callback.h"
#include "util/task/task.h"
#include "util/task/task_test_util.h"

namespace util {
namespace {

TEST_CASE("a task force adds children on its executor, or the parent's") {
  QueueExecutor parent_executor, force_executor;
  std::string events;
  Task* parent = new Task(
      [&events](Task* t) {
        events += "parent ";
        delete t;
      },
      &parent_executor);
  TaskForce force(parent);
  Task* on_parent = force.Add(util::functional::ToCallback(
      [&events](Task*) { events += "first "; }));
  EXPECT_EQ(on_parent->executor(), &parent_executor);
  force.set_executor(&force_executor);
  Task* on_force = force.Add(util::functional::ToCallback(
      [&events](Task*) { events += "second "; }));
  EXPECT_EQ(on_force->executor(), &force_executor);

  parent->Return();
  on_parent->Return();
  on_force->Return();
  parent_executor.RunAll();
  EXPECT_EQ(events, "first ");  // the parent waits for its second child
  force_executor.RunAll();
  parent_executor.RunAll();
  EXPECT_EQ(events, "first second parent ");
}

}  // namespace
}  // namespace util
