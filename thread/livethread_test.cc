#include "thread/livethread.h"

#include <string>
#include <thread>
#include <vector>

#include "base/notification.h"
#include "base/sysinfo.h"
#include "testing/test.h"
#include "thread/thread.h"
#include "util/functional/to_callback.h"

namespace {

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  LiveThreadList* list = LiveThreadList::Get();
  list->Lock();
  for (LiveThreadList::iterator it = list->begin(); it != list->end(); ++it) {
    names.push_back(LiveThread_Name(*it));
  }
  list->Unlock();
  return names;
}

bool Listed(const std::string& name) {
  for (const std::string& n : ListedNames()) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

TEST_CASE("the loading thread is the live thread \"main\"") {
  const LiveThread* me = Thread_GetMyLiveThread();
  REQUIRE(me != nullptr);
  EXPECT_EQ(std::string(LiveThread_NamePrefix(me)), "main");
  EXPECT_EQ(LiveThread_OS_TID(me), GetTID());
  EXPECT_EQ(Thread_MainThreadOSTID(), GetTID());
  EXPECT(pthread_equal(LiveThread_Pthread_TID(me), pthread_self()));
  EXPECT(Listed("main/" + std::to_string(GetTID())));
}

TEST_CASE("a started thread is listed while it lives and leaves the list when it ends") {
  Notification listed, release;
  std::string name;
  ClosureThread t(thread::Options().set_joinable(true), "",
                  util::functional::ToPermanentCallback([&] {
                    name = LiveThread_Name(Thread_GetMyLiveThread());
                    listed.Notify();
                    release.WaitForNotification();
                  }));
  t.Start();
  listed.WaitForNotification();
  EXPECT_EQ(name.rfind("unnamed/", 0), 0u);
  EXPECT(Listed(name));
  release.Notify();
  t.Join();
  EXPECT_FALSE(Listed(name));
}

TEST_CASE("an external thread registers once, however often it asks") {
  std::string first, second;
  bool had_record = true;
  std::thread outsider([&] {
    had_record = Thread_GetMyLiveThread() != nullptr;
    Thread_RegisterExternalThread("outsider");
    first = LiveThread_Name(Thread_GetMyLiveThread());
    Thread_RegisterExternalThread("again");
    second = LiveThread_Name(Thread_GetMyLiveThread());
    int count = 0;
    for (const std::string& n : ListedNames()) count += n == first;
    EXPECT_EQ(count, 1);
  });
  outsider.join();
  EXPECT_FALSE(had_record);
  EXPECT_EQ(first.rfind("outsider/", 0), 0u);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(Listed(first));
}
