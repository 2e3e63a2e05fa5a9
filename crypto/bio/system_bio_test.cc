// The descriptor, file, socket and connect BIOs over pipes, files,
// socketpairs and loopback connections.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "crypto/bio/bio.h"
#include "crypto/bio/internal.h"
#include "crypto/err/err.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

struct Record {
  int library;
  int reason;
  std::string data;
};

// Removes every queued error, oldest first.
std::vector<Record> DrainErrors() {
  std::vector<Record> records;
  const char* file;
  int line;
  const char* data;
  int flags;
  uint32_t e;
  while ((e = ERR_get_error_line_data(&file, &line, &data, &flags)) != 0) {
    records.push_back({ERR_GET_LIB(e), ERR_GET_REASON(e), data});
  }
  return records;
}

// A listening TCP socket on a loopback address.
class Listener {
 public:
  explicit Listener(int family) : family_(family) {
    fd_ = socket(family, SOCK_STREAM, 0);
    REQUIRE(fd_ >= 0);
    sockaddr_storage addr;
    socklen_t len = Loopback(family, 0, &addr);
    REQUIRE(bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0);
    REQUIRE(listen(fd_, 8) == 0);
    len = sizeof(addr);
    REQUIRE(getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&addr)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  }
  ~Listener() { close(fd_); }

  static socklen_t Loopback(int family, int port, sockaddr_storage* addr) {
    memset(addr, 0, sizeof(*addr));
    if (family == AF_INET) {
      sockaddr_in* in = reinterpret_cast<sockaddr_in*>(addr);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in->sin_port = htons(static_cast<uint16_t>(port));
      return sizeof(*in);
    }
    sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(addr);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    in6->sin6_port = htons(static_cast<uint16_t>(port));
    return sizeof(*in6);
  }

  int Accept() {
    const int fd = accept(fd_, nullptr, nullptr);
    REQUIRE(fd >= 0);
    return fd;
  }
  int port() const { return port_; }

 private:
  int family_;
  int fd_;
  int port_;
};

// A loopback port with nothing listening on it.
int ClosedPort() {
  Listener l(AF_INET);
  return l.port();
}

std::string ReadSome(int fd) {
  char buf[64];
  const ssize_t n = read(fd, buf, sizeof(buf));
  REQUIRE(n >= 0);
  return std::string(buf, static_cast<size_t>(n));
}

void WaitWritable(int fd) {
  pollfd p = {fd, POLLOUT, 0};
  REQUIRE(poll(&p, 1, 10000) == 1);
}

TEST_CASE("bio_fd_should_retry: -1 with a temporary errno") {
  struct Case {
    int ret;
    int error;
    int retry;
  };
  const Case cases[] = {{-1, EINTR, 1},        {-1, EAGAIN, 1},   {-1, EPROTO, 1},
                        {-1, ENOTCONN, 1},     {-1, EALREADY, 1}, {-1, EINPROGRESS, 1},
                        {-1, ECONNREFUSED, 0}, {-1, EPIPE, 0},    {0, EAGAIN, 0},
                        {-2, EAGAIN, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.ret);
    CAPTURE(c.error);
    errno = c.error;
    EXPECT_EQ(bio_fd_should_retry(c.ret), c.retry);
  }
  EXPECT_EQ(bio_sock_error(-1), 1);
}

TEST_CASE("descriptor gets of ab, newline, cd returns ab, then cd") {
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  REQUIRE(write(fds[1], "ab\ncd", 5) == 5);
  close(fds[1]);
  BIO* bio = BIO_new_fd(fds[0], BIO_CLOSE);
  char buf[16];
  EXPECT_EQ(BIO_gets(bio, buf, sizeof(buf)), 2);
  EXPECT_EQ(std::string(buf), "ab");
  EXPECT_EQ(BIO_gets(bio, buf, sizeof(buf)), 2);
  EXPECT_EQ(std::string(buf), "cd");
  EXPECT_EQ(BIO_gets(bio, buf, sizeof(buf)), 0);
  EXPECT_EQ(BIO_number_read(bio), 4u);
  BIO_free(bio);
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);  // closed with the BIO
}

TEST_CASE("descriptor gets stops at size - 1 bytes") {
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  REQUIRE(write(fds[1], "abcdef\n", 7) == 7);
  BIO* bio = BIO_new_fd(fds[0], BIO_CLOSE);
  char buf[4];
  EXPECT_EQ(BIO_gets(bio, buf, 4), 3);
  EXPECT_EQ(std::string(buf), "abc");
  EXPECT_EQ(BIO_gets(bio, buf, 4), 3);
  EXPECT_EQ(std::string(buf), "def");
  EXPECT_EQ(BIO_gets(bio, buf, 4), 0);  // the newline alone
  EXPECT_EQ(std::string(buf), "");
  BIO_free(bio);
  close(fds[1]);
}

TEST_CASE("descriptor BIOs: no descriptor reads -1, close flag 0 keeps it, empty pipes retry") {
  BIO* bio = BIO_new(BIO_s_fd());
  EXPECT_EQ(BIO_get_fd(bio, nullptr), -1);
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  REQUIRE(fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0);
  REQUIRE(BIO_set_fd(bio, fds[0], BIO_NOCLOSE));
  int fd = -1;
  EXPECT_EQ(BIO_get_fd(bio, &fd), fds[0]);
  EXPECT_EQ(fd, fds[0]);
  char buf[4];
  EXPECT_EQ(BIO_read(bio, buf, 4), -1);
  EXPECT(BIO_should_read(bio));
  EXPECT(BIO_should_retry(bio));
  BIO* writer = BIO_new_fd(fds[1], BIO_NOCLOSE);
  EXPECT_EQ(BIO_puts(writer, "hey"), 3);
  EXPECT_EQ(BIO_read(bio, buf, 4), 3);
  EXPECT_FALSE(BIO_should_retry(bio));
  BIO_free(bio);
  BIO_free(writer);
  EXPECT_NE(fcntl(fds[0], F_GETFD), -1);  // left open
  close(fds[0]);
  close(fds[1]);
}

TEST_CASE("descriptor BIOs seek, tell and reset on a file") {
  testing::TempDir dir;
  testing::WriteFileOrDie(dir.File("f"), "0123456789");
  const int fd = open(dir.File("f").c_str(), O_RDONLY);
  REQUIRE(fd >= 0);
  BIO* bio = BIO_new_fd(fd, BIO_CLOSE);
  char buf[4];
  EXPECT_EQ(BIO_read(bio, buf, 4), 4);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_FILE_TELL, 0, nullptr), 4);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_FILE_SEEK, 8, nullptr), 8);
  EXPECT_EQ(BIO_read(bio, buf, 4), 2);
  EXPECT_EQ(BIO_reset(bio), 0);
  EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_INFO, 0, nullptr), 0);
  EXPECT_EQ(BIO_read(bio, buf, 1), 1);
  EXPECT_EQ(buf[0], '0');
  BIO_free(bio);
}

TEST_CASE("file BIOs: write, reset, read back; gets keeps the newline") {
  testing::TempDir dir;
  const std::string path = dir.File("notes");
  BIO* bio = BIO_new_file(path.c_str(), "w+");
  REQUIRE(bio != nullptr);
  EXPECT_EQ(BIO_puts(bio, "one\ntwo\n"), 8);
  EXPECT_EQ(BIO_flush(bio), 1);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_FILE_TELL, 0, nullptr), 8);
  EXPECT_EQ(BIO_reset(bio), 0);  // fseek's 0 for success
  char buf[16];
  EXPECT_EQ(BIO_gets(bio, buf, sizeof(buf)), 4);
  EXPECT_EQ(std::string(buf), "one\n");
  EXPECT_EQ(BIO_read(bio, buf, sizeof(buf)), 4);
  EXPECT_EQ(BIO_read(bio, buf, sizeof(buf)), 0);
  EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_EOF, 0, nullptr), 1);
  EXPECT_EQ(BIO_gets(bio, buf, sizeof(buf)), 0);
  EXPECT_EQ(buf[0], 0);
  FILE* fp = nullptr;
  EXPECT_EQ(BIO_get_fp(bio, &fp), 1);
  EXPECT_NE(fp, nullptr);
  BIO_free(bio);

  bio = BIO_new(BIO_s_file());
  REQUIRE(BIO_append_filename(bio, path.c_str()));
  EXPECT_EQ(BIO_puts(bio, "three\n"), 6);
  REQUIRE(BIO_read_filename(bio, path.c_str()));  // closes the appending stream first
  std::string all(32, 0);
  EXPECT_EQ(BIO_read(bio, all.data(), 32), 14);
  EXPECT_EQ(all.substr(0, 14), "one\ntwo\nthree\n");
  REQUIRE(BIO_rw_filename(bio, path.c_str()));
  EXPECT_EQ(BIO_write(bio, "ONE", 3), 3);
  REQUIRE(BIO_write_filename(bio, path.c_str()));  // truncates
  BIO_free(bio);
  EXPECT_EQ(testing::ReadFileOrDie(path), "");
}

TEST_CASE("a file BIO without a stream reads nothing and cannot be positioned") {
  BIO* bio = BIO_new(BIO_s_file());
  char buf[4];
  EXPECT_EQ(BIO_read(bio, buf, 4), -2);  // not initialised
  ERR_clear_error();
  EXPECT_EQ(BIO_reset(bio), -1);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_FILE_TELL, 0, nullptr), -1);
  EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_EOF, 0, nullptr), 1);
  EXPECT_EQ(BIO_flush(bio), 0);
  BIO_free(bio);
}

TEST_CASE("opening files: NO_SUCH_FILE, SYS_LIB and BAD_FOPEN_MODE with their records") {
  testing::TempDir dir;
  const std::string missing = dir.File("missing");
  ERR_clear_error();
  EXPECT_EQ(BIO_new_file(missing.c_str(), "r"), nullptr);
  std::vector<Record> records = DrainErrors();
  REQUIRE_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].library, ERR_LIB_SYS);
  EXPECT_EQ(records[0].reason, ENOENT);
  EXPECT_EQ(records[0].data, "fopen('" + missing + "','r')");
  EXPECT_EQ(records[1].library, ERR_LIB_BIO);
  EXPECT_EQ(records[1].reason, BIO_R_NO_SUCH_FILE);

  EXPECT_EQ(BIO_new_file(dir.path().c_str(), "w"), nullptr);
  records = DrainErrors();
  REQUIRE_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].reason, EISDIR);
  EXPECT_EQ(records[1].reason, BIO_R_SYS_LIB);

  BIO* bio = BIO_new(BIO_s_file());
  EXPECT_EQ(BIO_read_filename(bio, missing.c_str()), 0);
  records = DrainErrors();
  REQUIRE_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].library, ERR_LIB_SYS);
  EXPECT_EQ(records[1].library, ERR_LIB_BIO);
  EXPECT_EQ(records[1].reason, ERR_R_SYS_LIB);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_SET_FILENAME, BIO_CLOSE, const_cast<char*>(missing.c_str())), 0);
  records = DrainErrors();
  REQUIRE_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].reason, BIO_R_BAD_FOPEN_MODE);
  BIO_free(bio);
}

TEST_CASE("socket BIOs move bytes and retry on an empty non-blocking socket") {
  int sv[2];
  REQUIRE(socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0);
  REQUIRE(fcntl(sv[0], F_SETFL, O_NONBLOCK) == 0);
  BIO* a = BIO_new_socket(sv[0], BIO_CLOSE);
  BIO* b = BIO_new_socket(sv[1], BIO_CLOSE);
  EXPECT_EQ(BIO_method_type(a), BIO_TYPE_SOCKET);
  char buf[8];
  EXPECT_EQ(BIO_read(a, buf, 8), -1);
  EXPECT(BIO_should_read(a));
  EXPECT_EQ(BIO_write(b, "ping", 4), 4);
  EXPECT_EQ(BIO_read(a, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
  EXPECT_EQ(BIO_gets(a, buf, 8), -2);  // no gets
  ERR_clear_error();
  BIO_free(b);
  // The peer is gone: the write fails with EPIPE instead of a signal.
  errno = 0;
  EXPECT_EQ(BIO_write(a, "late", 4), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_FALSE(BIO_should_retry(a));
  BIO_free(a);
}

TEST_CASE("connect host strings: brackets for v6, one colon for a port") {
  struct Case {
    const char* name;
    bool ok;
    const char* host;
    const char* port;  // null: no port
  };
  const Case cases[] = {
      {"[::1]:443", true, "::1", "443"},
      {"[::1]", true, "::1", nullptr},
      {"[::1]x", false, nullptr, nullptr},
      {"[::1", false, nullptr, nullptr},
      {"::1", true, "::1", nullptr},
      {"example.test:80", true, "example.test", "80"},
      {"example.test", true, "example.test", nullptr},
      {"host:", true, "host", ""},
      {"[]:7", true, "", "7"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    char* host = nullptr;
    char* port = nullptr;
    EXPECT_EQ(crypto_internal::SplitHostAndPort(&host, &port, c.name), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(host), c.host);
      if (c.port == nullptr) {
        EXPECT_EQ(port, nullptr);
      } else {
        REQUIRE(port != nullptr);
        EXPECT_EQ(std::string(port), c.port);
      }
    }
    free(host);
    free(port);
  }
}

TEST_CASE("a connect BIO connects at its first write, over IPv4 and IPv6") {
  for (int family : {AF_INET, AF_INET6}) {
    CAPTURE(family);
    Listener listener(family);
    const std::string host = family == AF_INET ? "127.0.0.1" : "[::1]";
    BIO* bio = BIO_new_connect((host + ":" + std::to_string(listener.port())).c_str());
    REQUIRE(bio != nullptr);
    EXPECT_EQ(BIO_write(bio, "hello", 5), 5);
    const int server = listener.Accept();
    EXPECT_EQ(ReadSome(server), "hello");
    REQUIRE(write(server, "back", 4) == 4);
    char buf[8];
    EXPECT_EQ(BIO_read(bio, buf, 8), 4);
    EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), 1);
    int fd;
    EXPECT_GE(BIO_get_fd(bio, &fd), 0);
    // Reset closes the socket; the next read connects again.
    EXPECT_EQ(BIO_reset(bio), 0);
    EXPECT_EQ(BIO_get_fd(bio, nullptr), -1);
    EXPECT_EQ(ReadSome(server), "");  // the old connection ended
    close(server);
    EXPECT_EQ(BIO_puts(bio, "again"), 5);
    const int second = listener.Accept();
    EXPECT_EQ(ReadSome(second), "again");
    close(second);
    BIO_free(bio);
  }
}

TEST_CASE("a host and a port set apart connect too") {
  Listener listener(AF_INET);
  BIO* bio = BIO_new(BIO_s_connect());
  REQUIRE(BIO_set_conn_hostname(bio, "127.0.0.1"));
  REQUIRE(BIO_set_conn_port(bio, std::to_string(listener.port()).c_str()));
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_SET_CONNECT, 2, const_cast<char*>("x")), 0);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), 1);
  close(listener.Accept());
  BIO_free(bio);
}

TEST_CASE("a pending non-blocking connect gives retry reason 2; command 101 finishes it") {
  Listener listener(AF_INET);
  BIO* bio = BIO_new_connect(("127.0.0.1:" + std::to_string(listener.port())).c_str());
  REQUIRE(BIO_set_nbio(bio, 1));
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), -1);
  EXPECT(BIO_should_io_special(bio));
  EXPECT(BIO_should_retry(bio));
  EXPECT_EQ(BIO_get_retry_reason(bio), BIO_RR_CONNECT);
  int fd;
  REQUIRE(BIO_get_fd(bio, &fd) >= 0);
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  WaitWritable(fd);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), 1);
  EXPECT_EQ(BIO_write(bio, "nb", 2), 2);
  const int server = listener.Accept();
  EXPECT_EQ(ReadSome(server), "nb");
  close(server);
  BIO_free(bio);
}

TEST_CASE("a refused non-blocking connect fails with NBIO_CONNECT_ERROR") {
  const std::string name = "127.0.0.1:" + std::to_string(ClosedPort());
  BIO* bio = BIO_new_connect(name.c_str());
  REQUIRE(BIO_set_nbio(bio, 1));
  // Loopback connections are pending at first even when refused.
  REQUIRE_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), -1);
  ERR_clear_error();
  int fd;
  BIO_get_fd(bio, &fd);
  WaitWritable(fd);
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), 0);
  EXPECT_FALSE(BIO_should_retry(bio));
  const std::vector<Record> records = DrainErrors();
  REQUIRE_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].library, ERR_LIB_SYS);
  EXPECT_EQ(records[0].reason, ECONNREFUSED);
  EXPECT_EQ(records[1].reason, BIO_R_NBIO_CONNECT_ERROR);
  EXPECT_EQ(records[1].data, "host=" + name);
  BIO_free(bio);
}

TEST_CASE("connect failures: no host, no port, refused") {
  ERR_clear_error();
  BIO* bio = BIO_new(BIO_s_connect());
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), -1);
  std::vector<Record> records = DrainErrors();
  REQUIRE_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].reason, BIO_R_NO_HOSTNAME_SPECIFIED);
  BIO_free(bio);

  for (const char* name : {"[::1]", "::1", "[::1]x"}) {
    CAPTURE(name);
    bio = BIO_new_connect(name);
    EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), -1);
    records = DrainErrors();
    REQUIRE_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].reason, BIO_R_NO_PORT_SPECIFIED);
    EXPECT_EQ(records[0].data, std::string("host=") + name);
    BIO_free(bio);
  }

  const int port = ClosedPort();
  bio = BIO_new_connect(("[::1]:" + std::to_string(port)).c_str());
  char buf[4];
  EXPECT_EQ(BIO_read(bio, buf, 4), -1);
  EXPECT_FALSE(BIO_should_retry(bio));
  records = DrainErrors();
  REQUIRE_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].reason, ECONNREFUSED);
  EXPECT_EQ(records[1].reason, BIO_R_CONNECT_ERROR);
  EXPECT_EQ(records[1].data, "host=::1:" + std::to_string(port));
  BIO_free(bio);

  bio = BIO_new_connect("127.0.0.1:notaport");
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), -1);
  records = DrainErrors();
  REQUIRE_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].library, ERR_LIB_SYS);
  EXPECT_NE(records[0].data, "");  // the resolver's message
  EXPECT_EQ(records[1].reason, BIO_R_UNABLE_TO_CREATE_SOCKET);
  BIO_free(bio);
}

std::vector<int> g_states;
int g_stop_at_state = -1;

// Its return becomes the machine's result: 1 lets it go on.
int RecordState(const BIO*, int state, int) {
  g_states.push_back(state);
  return state == g_stop_at_state ? 0 : 1;
}

TEST_CASE("the connect info callback sees each state and may end the machine") {
  Listener listener(AF_INET);
  const std::string name = "127.0.0.1:" + std::to_string(listener.port());
  BIO* bio = BIO_new_connect(name.c_str());
  // The callback travels as the generic function type.
  const bio_info_cb as_generic =
      reinterpret_cast<bio_info_cb>(reinterpret_cast<void (*)()>(RecordState));
  EXPECT_EQ(BIO_callback_ctrl(bio, BIO_CTRL_SET_CALLBACK, as_generic), 1);
  EXPECT_EQ(BIO_callback_ctrl(bio, BIO_CTRL_GET_CALLBACK, as_generic), 0);
  void (*got)() = nullptr;
  EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_GET_CALLBACK, 0, &got), 1);
  EXPECT((got == reinterpret_cast<void (*)()>(RecordState)));

  g_states.clear();
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), 1);
  EXPECT_EQ(g_states, (std::vector<int>{BIO_CONN_S_OK, BIO_CONN_S_OK}));
  close(listener.Accept());
  BIO_free(bio);

  bio = BIO_new_connect(name.c_str());
  BIO_callback_ctrl(bio, BIO_CTRL_SET_CALLBACK, as_generic);
  g_states.clear();
  g_stop_at_state = BIO_CONN_S_OK;
  EXPECT_EQ(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr), 0);
  EXPECT_EQ(g_states, (std::vector<int>{BIO_CONN_S_OK}));
  g_stop_at_state = -1;
  close(listener.Accept());
  BIO_free(bio);
}

}  // namespace
