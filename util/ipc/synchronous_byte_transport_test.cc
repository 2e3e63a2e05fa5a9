#include "util/ipc/synchronous_byte_transport.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "corevane/api/base/switchto.h"
#include "corevane/api/base/tavrel_threadid.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace util {
namespace ipc {
namespace {

using corevane::api::base::SwitchTo;
using corevane::api::base::TavrelSyscalls;
using corevane::api::base::TavrelThreadID;
using corevane::api::base::testing::FakeKernel;

constexpr int kMaxMessage = 4096;

// A zeroed file mapped MAP_SHARED, as the shared-memory natives map one;
// the mapping survives fork and is seen by both processes.
class SharedRegion {
 public:
  explicit SharedRegion(size_t length = SynchronousByteTransport::RegionSizeRequired(kMaxMessage))
      : length_(length) {
    const std::string path = dir_.File("region");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    REQUIRE(fd >= 0);
    REQUIRE(ftruncate(fd, static_cast<off_t>(length)) == 0);
    base_ = static_cast<char*>(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    REQUIRE(base_ != MAP_FAILED);
    close(fd);
  }
  ~SharedRegion() { munmap(base_, length_); }

  // A block over the region that releases nothing (the test unmaps).
  MemBlock* Block(size_t length = 0) const {
    return new NoCleanupMemBlock(base_, length == 0 ? length_ : length);
  }
  Header* header() const { return reinterpret_cast<Header*>(base_); }
  int32_t state() const { return __atomic_load_n(&header()->state, __ATOMIC_ACQUIRE); }
  void WaitForState(int32_t state) const {
    while (this->state() != state) usleep(100);
  }

 private:
  testing::TempDir dir_;
  const size_t length_;
  char* base_;
};

void Send(SynchronousByteTransport* t, const std::string& message) {
  char* out = t->StartEncoding(message.size());
  REQUIRE(out != nullptr);
  memcpy(out, message.data(), message.size());
}

std::string Received(char* data, int length) {
  return data == nullptr ? std::string() : std::string(data, static_cast<size_t>(length));
}

// The server side of an echo: answers each request with "echo:" and the
// request until the channel closes; returns the number answered.
int EchoServer(SynchronousByteTransport* server) {
  if (!server->Accept().ok()) return -1;
  char* data;
  int length;
  int answered = 0;
  Status s = server->Exchange(&data, &length);  // the first, empty
  while (s.ok()) {
    const std::string request = Received(data, length);
    Send(server, "echo:" + request);
    ++answered;
    s = server->Exchange(&data, &length);
  }
  server->Close();
  return answered;
}

// The client side: n round trips with distinct messages; true when every
// answer matched.
bool EchoClient(SynchronousByteTransport* client, int n) {
  if (!client->Connect().ok()) return false;
  bool good = true;
  for (int i = 0; i < n && good; ++i) {
    const std::string request = "message " + std::to_string(i) + std::string(i % 50, 'x');
    Send(client, request);
    char* data;
    int length;
    good = client->Exchange(&data, &length).ok() && Received(data, length) == "echo:" + request;
  }
  client->Close();
  return good;
}

TEST_CASE("two threads complete the handshake in either order and exchange in turns") {
  for (bool client_first : {true, false}) {
    CAPTURE(client_first);
    SharedRegion region;
    SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
    SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
    std::atomic<bool> first_exchange_started{false};
    std::atomic<bool> connected_after_first_exchange{false};
    std::thread client_thread([&] {
      if (!client_first) region.WaitForState(Header::kServerWaiting);
      REQUIRE(client.Connect().ok());
      connected_after_first_exchange = first_exchange_started.load();
      for (int i = 0; i < 100; ++i) {
        Send(&client, "ping " + std::to_string(i));
        char* data;
        int length;
        REQUIRE(client.Exchange(&data, &length).ok());
        EXPECT_EQ(Received(data, length), "pong " + std::to_string(i));
      }
      client.Close();
    });
    if (client_first) region.WaitForState(Header::kClientWaiting);
    REQUIRE(server.Accept().ok());
    EXPECT(server.Connected());
    char* data;
    int length;
    first_exchange_started = true;
    Status s = server.Exchange(&data, &length);
    int i = 0;
    while (s.ok()) {
      EXPECT_EQ(Received(data, length), "ping " + std::to_string(i));
      Send(&server, "pong " + std::to_string(i));
      ++i;
      s = server.Exchange(&data, &length);
    }
    EXPECT_EQ(s.ToString(), "generic::failed_precondition: Connection closed");
    client_thread.join();
    server.Close();
    EXPECT_EQ(i, 100);
    EXPECT(connected_after_first_exchange.load());
    EXPECT(server.Closed());
    // Two ends in one process use the futex.
    EXPECT_EQ(region.header()->synchronization, kSynchronizationFutex);
  }
}

TEST_CASE("the region header is 48 bytes with version, state and max_length in place") {
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  std::thread client_thread([&] {
    EXPECT(client.Connect().ok());
    client.Close();
  });
  REQUIRE(server.Accept().ok());
  const char* raw = reinterpret_cast<const char*>(region.header());
  int32_t word;
  memcpy(&word, raw + 0, 4);
  EXPECT_EQ(word, 3);
  memcpy(&word, raw + 4, 4);
  EXPECT_EQ(word, Header::kInitConnected);
  memcpy(&word, raw + 32, 4);
  EXPECT_EQ(word, kMaxMessage);
  // The connect blocks: region length and pid of each side.
  memcpy(&word, raw + 48 + 4, 4);
  EXPECT_EQ(word, kMaxMessage + 48);
  memcpy(&word, raw + 60 + 8, 4);
  EXPECT_EQ(word, getpid());
  EXPECT_EQ(client.MaximumLengthInBytes(), static_cast<size_t>(kMaxMessage));
  char* data;
  int length;
  EXPECT_EQ(server.Exchange(&data, &length).ToString(),
            "generic::failed_precondition: Connection closed");
  client_thread.join();
  server.Close();
}

TEST_CASE("StartEncoding takes up to max_length bytes and scrubs the previous message") {
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  EXPECT(client.StartEncoding(kMaxMessage) != nullptr);
  EXPECT(client.StartEncoding(kMaxMessage + 1) == nullptr);
  char* out = client.StartEncoding(10);
  memset(out, 'a', 10);
  out = client.StartEncoding(4);
  for (int i = 0; i < 10; ++i) {
    CAPTURE(i);
    EXPECT_EQ(static_cast<unsigned char>(out[i]), 0xFF);
  }
  EXPECT_EQ(region.header()->length, 4);
}

TEST_CASE("an exchange without StartEncoding sends an empty message") {
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  std::thread client_thread([&] {
    REQUIRE(client.Connect().ok());
    char* data;
    int length;
    REQUIRE(client.Exchange(&data, &length).ok());
    EXPECT_EQ(Received(data, length), "reply");
    client.Close();
  });
  REQUIRE(server.Accept().ok());
  char* data = reinterpret_cast<char*>(1);
  int length = -1;
  REQUIRE(server.Exchange(&data, &length).ok());
  EXPECT(data == nullptr);
  EXPECT_EQ(length, 0);
  Send(&server, "reply");
  EXPECT_FALSE(server.Exchange(&data, &length).ok());
  client_thread.join();
  server.Close();
}

TEST_CASE("a non-empty first exchange of the server closes the channel") {
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  testing::LogLines log;
  std::thread client_thread([&] {
    EXPECT_EQ(client.Connect().ToString(), "generic::failed_precondition: Connection closed");
    client.Close();
  });
  REQUIRE(server.Accept().ok());
  Send(&server, "too early");
  char* data;
  int length;
  EXPECT_EQ(server.Exchange(&data, &length).ToString(),
            "generic::failed_precondition: Connection closed");
  client_thread.join();
  server.Close();
  EXPECT(log.HasPrefix("First Exchange() must be empty (length=0)"));
}

TEST_CASE("a client of another version is refused and sees the channel closed") {
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  std::thread client_thread([&] {
    EXPECT_EQ(client.Connect().ToString(), "generic::failed_precondition: Connection closed");
    client.Close();
  });
  region.WaitForState(Header::kClientWaiting);
  region.header()->version = 4;
  EXPECT_EQ(server.Accept().ToString(),
            "generic::invalid_argument: Version mismatch, server: 3 -- client: 4");
  client_thread.join();
  server.Close();
}

TEST_CASE("sides that see regions of different lengths are refused") {
  SharedRegion region;
  const size_t full = SynchronousByteTransport::RegionSizeRequired(kMaxMessage);
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block(full - 96));
  std::thread client_thread([&] {
    EXPECT_FALSE(client.Connect().ok());
    client.Close();
  });
  EXPECT_EQ(server.Accept().ToString(),
            "generic::invalid_argument: Length mismatch, server: " + std::to_string(full - 96) +
                " -- client " + std::to_string(full));
  client_thread.join();
  server.Close();
}

TEST_CASE("Close from another thread ends a pending Exchange on both sides") {
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  std::atomic<bool> request_received(false);
  std::thread server_thread([&] {
    REQUIRE(server.Accept().ok());
    char* data;
    int length;
    REQUIRE(server.Exchange(&data, &length).ok());  // the request; no reply
    request_received = true;
    region.WaitForState(Header::kClosed);
    Send(&server, "late reply");
    EXPECT_EQ(server.Exchange(&data, &length).ToString(),
              "generic::failed_precondition: Connection closed");
    server.Close();
  });
  REQUIRE(client.Connect().ok());
  std::thread closer([&] {
    // Only once the server holds the request: a Close before that would
    // end the server's own wait too.
    while (!request_received) usleep(100);
    usleep(2000);  // the client is then blocked in its Exchange
    client.Close();
  });
  Send(&client, "request");
  char* data;
  int length;
  EXPECT_EQ(client.Exchange(&data, &length).ToString(),
            "generic::failed_precondition: Connection closed");
  closer.join();
  server_thread.join();
  EXPECT(client.Closed());
  EXPECT_FALSE(client.Connected());
}

TEST_CASE("a second Connect on one object is refused until Close") {
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  std::thread server_thread([&] { EchoServer(&server); });
  REQUIRE(client.Connect().ok());
  EXPECT_EQ(client.Connect().ToString(),
            "generic::failed_precondition: Attempt to re-initialize Transport object");
  EXPECT_EQ(client.Accept().ToString(),
            "generic::failed_precondition: Attempt to re-initialize Transport object");
  client.Close();
  server_thread.join();
}

TEST_CASE("misuse ends the process") {
  EXPECT_DEATH(
      {
        SharedRegion region;
        SynchronousByteTransport t(SynchronousByteTransport::kClient, region.Block());
        char* data;
        int length;
        t.Exchange(&data, &length).IgnoreError();
      },
      "Calling Exchange() on uninitialized transport");
  EXPECT_DEATH(
      {
        SharedRegion region;
        SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
        SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
        std::thread server_thread([&] {
          server.Accept().IgnoreError();
          char* data;
          int length;
          server.Exchange(&data, &length).IgnoreError();  // receives, never answers
          pause();
        });
        client.Connect().IgnoreError();
        std::thread waiting([&] {
          char* data;
          int length;
          client.Exchange(&data, &length).IgnoreError();
        });
        region.WaitForState(Header::kServerOwned);
        char* data;
        int length;
        client.Exchange(&data, &length).IgnoreError();  // out of turn
      },
      "Inconsistent transition, prev_state=4babb1e4 endpoint=0");
  EXPECT_DEATH(
      {
        SharedRegion region;
        auto* client = new SynchronousByteTransport(SynchronousByteTransport::kClient,
                                                    region.Block());
        SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
        std::thread server_thread([&] {
          server.Accept().IgnoreError();
          char* data;
          int length;
          server.Exchange(&data, &length).IgnoreError();
        });
        client->Connect().IgnoreError();
        delete client;
      },
      "Freeing unclosed memory channel ");
}

TEST_CASE("a futex error marks the error state and both sides end closed") {
  SharedRegion region;
  FakeKernel kernel;
  // Every futex wait of the client's exchange fails with EINVAL.
  std::atomic<int> client_tid{0};
  std::atomic<int> failures{0};
  std::atomic<bool> inject{false};
  kernel.SetRawHandler(SYS_futex, [&](const FakeKernel::Call& call) -> long {
    if (inject.load() && call.args[1] == FUTEX_WAIT && call.tid == client_tid.load() &&
        call.args[2] == Header::kServerOwned) {
      ++failures;
      return -EINVAL;
    }
    // The kernel's own answer, in the raw convention.
    const long r = syscall(SYS_futex, call.args[0], call.args[1], call.args[2], call.args[3],
                           call.args[4], call.args[5]);
    return r == -1 ? -errno : r;
  });
  testing::LogLines log;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  std::thread server_thread([&] {
    REQUIRE(server.Accept().ok());
    char* data;
    int length;
    REQUIRE(server.Exchange(&data, &length).ok());  // empty out, the request in
    // From now on the client's waits fail; a spurious wake makes it wait
    // again. The answer comes once a wait has failed.
    inject = true;
    while (failures.load() == 0) {
      syscall(SYS_futex, &region.header()->state, FUTEX_WAKE, 1, nullptr, nullptr, 0);
      usleep(100);
    }
    Send(&server, "late");
    EXPECT_FALSE(server.Exchange(&data, &length).ok());
    server.Close();
  });
  client_tid = static_cast<int>(syscall(SYS_gettid));
  REQUIRE(client.Connect().ok());
  Send(&client, "x");
  char* data;
  int length;
  const Status s = client.Exchange(&data, &length);
  client.Close();
  server_thread.join();
  EXPECT_EQ(s.ToString(), "generic::failed_precondition: Connection closed");
  EXPECT(log.HasPrefix("unexpected futex return: "));
}

TEST_CASE("two processes exchange over one shared file mapping, in either order") {
  for (bool client_first : {true, false}) {
    CAPTURE(client_first);
    SharedRegion region;
    const pid_t child = fork();
    REQUIRE(child >= 0);
    if (child == 0) {
      if (!client_first) region.WaitForState(Header::kServerWaiting);
      SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
      _exit(EchoClient(&client, 500) ? 0 : 1);
    }
    if (client_first) region.WaitForState(Header::kClientWaiting);
    SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
    EXPECT_EQ(EchoServer(&server), 500);
    int status = 0;
    REQUIRE(waitpid(child, &status, 0) == child);
    EXPECT(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(region.header()->synchronization, kSynchronizationFutex);
  }
}

// ---- Cross-process switching, on a kernel double.
//
// The machine's kernel has no switch call. The double answers it, and the
// thread-id call, over a table in a MAP_SHARED mapping: one futex word per
// thread, keyed by thread id, so that two processes can switch to each
// other. A wake records the waker's source token, as the kernel reports it.
struct SwitchTable {
  struct Slot {
    int32_t pid, tid;
    int64_t gtid;
    int32_t woken;
    int64_t source;
    int64_t source_token;
  };
  int32_t lock;
  int32_t used;
  int64_t switches;  // cross-process switches made
  int64_t resumes;   // cross-process resumes made
  Slot slots[32];
};

class SwitchKernel {
 public:
  SwitchKernel() {
    table_ = static_cast<SwitchTable*>(mmap(nullptr, sizeof(SwitchTable),
                                            PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                                            -1, 0));
    REQUIRE(table_ != MAP_FAILED);
    kernel_.SetHandler(TavrelSyscalls::TSYSCALL_GET_GTID, [this](const FakeKernel::Call& c) {
      *reinterpret_cast<int64_t*>(c.args[0]) = Self()->gtid;
      return 0L;
    });
    kernel_.SetHandler(TavrelSyscalls::TSYSCALL_SWITCHTO_EX,
                       [this](const FakeKernel::Call& c) { return Switch(c); });
  }
  ~SwitchKernel() { munmap(table_, sizeof(SwitchTable)); }

  SwitchTable* table() { return table_; }

  // Wakes the thread gtid as if source had resumed it.
  long Wake(int64_t gtid, int64_t source) {
    SwitchTable::Slot* target = Find(gtid);
    if (target == nullptr) return -ESRCH;
    __atomic_store_n(&target->source, source, __ATOMIC_RELEASE);
    __atomic_store_n(&target->woken, 1, __ATOMIC_RELEASE);
    syscall(SYS_futex, &target->woken, FUTEX_WAKE, 1, nullptr, nullptr, 0);
    return 0;
  }

 private:
  void Lock() {
    while (__atomic_exchange_n(&table_->lock, 1, __ATOMIC_ACQUIRE) != 0) sched_yield();
  }
  void Unlock() { __atomic_store_n(&table_->lock, 0, __ATOMIC_RELEASE); }

  SwitchTable::Slot* Self() {
    const int pid = getpid();
    const int tid = static_cast<int>(syscall(SYS_gettid));
    Lock();
    for (int i = 0; i < table_->used; ++i) {
      if (table_->slots[i].pid == pid && table_->slots[i].tid == tid) {
        Unlock();
        return &table_->slots[i];
      }
    }
    SwitchTable::Slot* slot = &table_->slots[table_->used++];
    slot->pid = pid;
    slot->tid = tid;
    slot->gtid = 7000 + table_->used;
    slot->source_token = slot->gtid;
    Unlock();
    return slot;
  }

  SwitchTable::Slot* Find(int64_t gtid) {
    Lock();
    SwitchTable::Slot* found = nullptr;
    for (int i = 0; i < table_->used; ++i) {
      if (table_->slots[i].gtid == gtid) found = &table_->slots[i];
    }
    Unlock();
    return found;
  }

  long Wait(SwitchTable::Slot* self) {
    for (;;) {
      if (__atomic_exchange_n(&self->woken, 0, __ATOMIC_ACQ_REL) == 1) {
        return __atomic_load_n(&self->source, __ATOMIC_ACQUIRE);
      }
      syscall(SYS_futex, &self->woken, FUTEX_WAIT, 0, nullptr, nullptr, 0);
    }
  }

  long Switch(const FakeKernel::Call& c) {
    SwitchTable::Slot* self = Self();
    const int op = static_cast<int>(c.args[0]);
    const int64_t token = c.args[1];
    switch (op) {
      case -1:  // mode flags
        return 0;
      case 0:
        self->source_token = token;
        return 0;
      case 1:
        return Wait(self);
      case 4: {
        __atomic_add_fetch(&table_->switches, 1, __ATOMIC_RELAXED);
        const long r = Wake(token, self->source_token);
        return r != 0 ? r : Wait(self);
      }
      case 3:  // a resume names no source: the caller is the source
        return Wake(token, c.args[2] != 0 ? c.args[2] : self->source_token);
      case 5:
        __atomic_add_fetch(&table_->resumes, 1, __ATOMIC_RELAXED);
        return Wake(token, self->source_token);
    }
    return -EINVAL;
  }

  FakeKernel kernel_;
  SwitchTable* table_;
};

TEST_CASE("between two processes that offer it, the turn passes by switching") {
  SwitchKernel kernel;
  REQUIRE(SwitchTo::CrossProcessAvailable());
  SharedRegion region;
  const pid_t child = fork();
  REQUIRE(child >= 0);
  if (child == 0) {
    SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
    _exit(EchoClient(&client, 200) ? 0 : 1);
  }
  // A fresh thread: thread ids are cached per thread, and this one's may
  // come from an earlier kernel double.
  std::thread server_thread([&] {
    SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
    EXPECT_EQ(EchoServer(&server), 200);
  });
  server_thread.join();
  int status = 0;
  REQUIRE(waitpid(child, &status, 0) == child);
  EXPECT(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(region.header()->synchronization, kSynchronizationSwitchTo);
  // Each round trip is two direct switches; the handshake and Close add a few.
  EXPECT_GE(kernel.table()->switches, 400);
}

TEST_CASE("in one process the futex is used even when switching is offered") {
  SwitchKernel kernel;
  SharedRegion region;
  SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
  SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
  std::thread server_thread([&] { EXPECT_EQ(EchoServer(&server), 20); });
  std::thread client_thread([&] { EXPECT(EchoClient(&client, 20)); });
  client_thread.join();
  server_thread.join();
  EXPECT_EQ(region.header()->synchronization, kSynchronizationFutex);
  EXPECT_EQ(kernel.table()->switches, 0);
}

TEST_CASE("a switch from an unknown source marks the error state and both sides close") {
  SwitchKernel kernel;
  SharedRegion region;
  const pid_t child = fork();
  REQUIRE(child >= 0);
  if (child == 0) {
    SynchronousByteTransport server(SynchronousByteTransport::kServer, region.Block());
    if (!server.Accept().ok()) _exit(2);
    char* data;
    int length;
    // Receives the request and never answers; an impostor wakes the client.
    if (!server.Exchange(&data, &length).ok()) _exit(3);
    kernel.Wake(*region.header()->LocalGTID(SynchronousByteTransport::kClient), 4242);
    region.WaitForState(Header::kClosed);
    const bool closed = !server.Exchange(&data, &length).ok();
    server.Close();
    _exit(closed ? 0 : 5);
  }
  testing::LogLines log;
  std::thread client_thread([&] {
    SynchronousByteTransport client(SynchronousByteTransport::kClient, region.Block());
    REQUIRE(client.Connect().ok());
    char* data;
    int length;
    Send(&client, "one");
    EXPECT_FALSE(client.Exchange(&data, &length).ok());
    client.Close();
  });
  client_thread.join();
  int status = 0;
  REQUIRE(waitpid(child, &status, 0) == child);
  EXPECT(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT(log.HasPrefix("SwitchTo operation received from unknown source: 1092"));
}

}  // namespace
}  // namespace ipc
}  // namespace util
