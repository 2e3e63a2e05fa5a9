// The shared-memory byte transport between two processes: 64-byte round
// trips beside a pipe ping-pong between the same two processes, and 1 MB
// requests beside the caller's own memcpy of 1 MB (the transport copies
// nothing itself).
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "util/ipc/synchronous_byte_transport.h"

namespace {

using util::ipc::SynchronousByteTransport;

constexpr int kSmall = 64;
constexpr int kLarge = 1 << 20;

// Reads or writes exactly n bytes; false at end of file or error.
bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Answers each request: a small one with a small reply, a large one with
// an empty reply.
[[noreturn]] void TransportServer(char* region, size_t length) {
  SynchronousByteTransport server(SynchronousByteTransport::kServer,
                                  new NoCleanupMemBlock(region, length));
  if (!server.Accept().ok()) _exit(1);
  char* data;
  int n;
  util::Status s = server.Exchange(&data, &n);
  while (s.ok()) {
    if (n == kSmall) {
      char* out = server.StartEncoding(kSmall);
      memcpy(out, data, kSmall);
    }
    s = server.Exchange(&data, &n);
  }
  server.Close();
  _exit(0);
}

[[noreturn]] void PipeServer(int in, int out) {
  char buffer[kSmall];
  while (ReadAll(in, buffer, kSmall) && WriteAll(out, buffer, kSmall)) {
  }
  _exit(0);
}

}  // namespace

int main() {
  const size_t region_length = SynchronousByteTransport::RegionSizeRequired(kLarge);
  char path[] = "/tmp/ipc_transport_bench.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(region_length)) != 0) {
    perror("region file");
    return 1;
  }
  unlink(path);
  char* region = static_cast<char*>(
      mmap(nullptr, region_length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  close(fd);
  if (region == MAP_FAILED) {
    perror("mmap");
    return 1;
  }

  const pid_t transport_child = fork();
  if (transport_child == 0) TransportServer(region, region_length);
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return 1;
  const pid_t pipe_child = fork();
  if (pipe_child == 0) {
    close(to_child[1]);
    close(from_child[0]);
    PipeServer(to_child[0], from_child[1]);
  }
  close(to_child[0]);
  close(from_child[1]);

  SynchronousByteTransport client(SynchronousByteTransport::kClient,
                                  new NoCleanupMemBlock(region, region_length));
  if (!client.Connect().ok()) {
    fprintf(stderr, "connect failed\n");
    return 1;
  }
  char message[kSmall];
  memset(message, 'm', sizeof message);

  bench::Compare(
      "64-byte round trip, two processes", kSmall,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          char* out = client.StartEncoding(kSmall);
          memcpy(out, message, kSmall);
          char* data;
          int length;
          if (!client.Exchange(&data, &length).ok() || length != kSmall) abort();
          bench::DoNotOptimize(data[0]);
        }
      },
      [&](int64_t n) {
        char reply[kSmall];
        for (int64_t i = 0; i < n; ++i) {
          if (!WriteAll(to_child[1], message, kSmall) || !ReadAll(from_child[0], reply, kSmall)) {
            abort();
          }
          bench::DoNotOptimize(reply[0]);
        }
      });

  std::vector<char> large(kLarge, 'L');
  std::vector<char> target(kLarge);
  bench::Compare(
      "1 MB request with its memcpy vs the memcpy alone", kLarge,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          char* out = client.StartEncoding(kLarge);
          memcpy(out, large.data(), kLarge);
          char* data;
          int length;
          if (!client.Exchange(&data, &length).ok() || length != 0) abort();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(target.data(), large.data(), kLarge);
          bench::ClobberMemory();
        }
      });

  client.Close();
  close(to_child[1]);
  close(from_child[0]);
  waitpid(transport_child, nullptr, 0);
  waitpid(pipe_child, nullptr, 0);
  munmap(region, region_length);
  return 0;
}
