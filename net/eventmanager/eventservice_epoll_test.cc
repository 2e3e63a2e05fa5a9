#include "net/eventmanager/eventservice_epoll.h"

#include <unistd.h>

#include <memory>

#include "testing/log_lines.h"
#include "testing/test.h"

namespace eventmanager {

TEST_CASE("a registered descriptor reports its events with its pointer, edge-triggered") {
  std::unique_ptr<EpollService> service(EpollService::Create());
  EXPECT_GE(service->fd(), 0);
  int fds[2];
  REQUIRE_EQ(pipe(fds), 0);
  int tag = 0;
  REQUIRE(service->AddFile(fds[0], &tag));
  epoll_event events[4];
  EXPECT_EQ(service->Wait(events, 4, 0), 0);
  REQUIRE_EQ(write(fds[1], "x", 1), 1);
  REQUIRE_EQ(service->Wait(events, 4, 1000), 1);
  void* const data = events[0].data.ptr;
  EXPECT(data == &tag);
  const uint32_t mask = events[0].events;
  EXPECT((mask & EPOLLIN) != 0);
  // Edge-triggered: unread input is not reported again.
  EXPECT_EQ(service->Wait(events, 4, 0), 0);
  service->RemoveFile(fds[0]);
  REQUIRE_EQ(write(fds[1], "y", 1), 1);
  EXPECT_EQ(service->Wait(events, 4, 0), 0);
  close(fds[0]);
  close(fds[1]);
}

TEST_CASE("a refused registration or removal is logged") {
  std::unique_ptr<EpollService> service(EpollService::Create());
  testing::LogLines log;
  EXPECT_FALSE(service->AddFile(-1, nullptr));
  EXPECT_EQ(log.Count("epoll_ctl() failed adding fd -1"), 1);
  service->RemoveFile(-1);
  EXPECT_EQ(log.Count("epoll_ctl() failed removing fd -1"), 1);
}

}  // namespace eventmanager
