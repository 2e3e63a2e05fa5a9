#include "crypto/bio/bio.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Unhex;

// The unread bytes of a memory BIO.
std::string Contents(const BIO* bio) {
  const uint8_t* data;
  size_t len;
  REQUIRE(BIO_mem_contents(bio, &data, &len));
  return std::string(reinterpret_cast<const char*>(data), len);
}

// The reason of the oldest queued error, which is removed; 0 for none.
int PopReason(int library) {
  const uint32_t e = ERR_get_error();
  if (e == 0) return 0;
  EXPECT_EQ(ERR_GET_LIB(e), library);
  return ERR_GET_REASON(e);
}

// A kind that records what reaches it: reads fill with 'r', writes are
// accepted whole.
struct Recorder {
  int reads = 0;
  int writes = 0;
  int gets = 0;
};
Recorder g_recorder;

int RecordingRead(BIO*, char* buf, int len) {
  g_recorder.reads++;
  memset(buf, 'r', static_cast<size_t>(len));
  return len;
}
int RecordingWrite(BIO*, const char*, int len) {
  g_recorder.writes++;
  return len;
}
int RecordingGets(BIO*, char* buf, int) {
  g_recorder.gets++;
  buf[0] = 0;
  return 0;
}
int RecordingCreate(BIO* bio) {
  bio->init = 1;
  return 1;
}
int DestroyCount = 0;
int RecordingDestroy(BIO*) {
  DestroyCount++;
  return 1;
}

const BIO_METHOD kRecordingMethod = {
    0x0463,        "recording", RecordingWrite,  RecordingRead,    nullptr,
    RecordingGets, nullptr,     RecordingCreate, RecordingDestroy, nullptr};
const BIO_METHOD kUninitialisedMethod = {0x0464,  "uninitialised", RecordingWrite, RecordingRead,
                                         nullptr, nullptr,         nullptr,        nullptr,
                                         nullptr, nullptr};

// Callback log: (operation, length or command, result so far).
struct CallbackCall {
  int oper;
  int argi;
  long ret;
};
std::vector<CallbackCall> g_calls;
long g_refuse_oper = -1;  // an operation the callback refuses with 0

long LoggingCallback(BIO*, int oper, const char*, int argi, long, long ret) {
  g_calls.push_back({oper, argi, ret});
  if (oper == g_refuse_oper) return 0;
  return ret;
}

TEST_CASE("a zero length never reaches the kind, though the callback sees both calls") {
  g_recorder = Recorder();
  g_calls.clear();
  BIO* bio = BIO_new(&kRecordingMethod);
  REQUIRE(bio != nullptr);
  BIO_set_callback(bio, LoggingCallback);
  char buf[8];
  EXPECT_EQ(BIO_read(bio, buf, 0), 0);
  EXPECT_EQ(BIO_read(bio, nullptr, 8), 0);
  EXPECT_EQ(BIO_write(bio, buf, -1), 0);
  EXPECT_EQ(g_recorder.reads, 0);
  EXPECT_EQ(g_recorder.writes, 0);
  REQUIRE_EQ(g_calls.size(), 6u);
  EXPECT_EQ(g_calls[0].oper, BIO_CB_READ);
  EXPECT_EQ(g_calls[1].oper, BIO_CB_READ | BIO_CB_RETURN);
  EXPECT_EQ(g_calls[1].ret, 0);
  EXPECT_EQ(g_calls[4].oper, BIO_CB_WRITE);
  EXPECT_EQ(g_calls[4].argi, -1);

  g_calls.clear();
  EXPECT_EQ(BIO_read(bio, buf, 8), 8);
  EXPECT_EQ(BIO_puts(bio, "hello"), 5);
  EXPECT_EQ(BIO_number_read(bio), 8u);
  EXPECT_EQ(BIO_number_written(bio), 5u);
  REQUIRE_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[1].ret, 8);
  EXPECT_EQ(g_calls[2].oper, BIO_CB_WRITE);  // puts is a write
  EXPECT_EQ(g_calls[2].argi, 5);

  // A callback refusing the call stops it before the kind.
  g_calls.clear();
  g_refuse_oper = BIO_CB_READ;
  EXPECT_EQ(BIO_read(bio, buf, 8), 0);
  EXPECT_EQ(g_recorder.reads, 1);
  g_refuse_oper = BIO_CB_WRITE | BIO_CB_RETURN;  // the after-call replaces the result
  EXPECT_EQ(BIO_write(bio, "x", 1), 0);
  EXPECT_EQ(BIO_number_written(bio), 6u);
  g_refuse_oper = -1;
  BIO_free(bio);
}

TEST_CASE(
    "missing slots give -2 and UNSUPPORTED_METHOD; an uninitialised kind -2 and UNINITIALIZED") {
  ERR_clear_error();
  BIO* bio = BIO_new(&kRecordingMethod);
  char buf[4];
  EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_FLUSH, 0, nullptr), -2);
  EXPECT_EQ(PopReason(ERR_LIB_BIO), BIO_R_UNSUPPORTED_METHOD);
  EXPECT_EQ(BIO_callback_ctrl(bio, BIO_CTRL_SET_CALLBACK, nullptr), 0);
  EXPECT_EQ(PopReason(ERR_LIB_BIO), BIO_R_UNSUPPORTED_METHOD);
  EXPECT_EQ(BIO_read(nullptr, buf, 4), -2);
  EXPECT_EQ(PopReason(ERR_LIB_BIO), BIO_R_UNSUPPORTED_METHOD);
  EXPECT_EQ(BIO_ctrl(nullptr, BIO_CTRL_FLUSH, 0, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  BIO_free(bio);

  bio = BIO_new(&kUninitialisedMethod);
  EXPECT_EQ(BIO_gets(bio, buf, 4), -2);
  EXPECT_EQ(PopReason(ERR_LIB_BIO), BIO_R_UNSUPPORTED_METHOD);
  EXPECT_EQ(BIO_read(bio, buf, 4), -2);
  EXPECT_EQ(PopReason(ERR_LIB_BIO), BIO_R_UNINITIALIZED);
  char text[80];
  ERR_error_string_n(ERR_PACK(ERR_LIB_BIO, BIO_R_UNINITIALIZED), text, sizeof(text));
  EXPECT_NE(std::string(text).find("UNINITIALIZED"), std::string::npos);
  BIO_free(bio);
}

TEST_CASE("BIO_free honours references along a chain") {
  DestroyCount = 0;
  BIO* a = BIO_new(&kRecordingMethod);
  BIO* b = BIO_new(&kRecordingMethod);
  BIO* c = BIO_new(&kRecordingMethod);
  EXPECT_EQ(BIO_push(BIO_push(a, b), c), a);
  EXPECT_EQ(BIO_next(a), b);
  EXPECT_EQ(BIO_next(nullptr), nullptr);

  BIO_up_ref(a);
  EXPECT_EQ(BIO_free(a), 0);  // two references: only one released
  EXPECT_EQ(a->references, 1u);
  EXPECT_EQ(DestroyCount, 0);

  BIO_up_ref(b);
  EXPECT_EQ(BIO_free(a), 0);  // frees a, stops at b which stays alive
  EXPECT_EQ(DestroyCount, 1);
  EXPECT_EQ(b->references, 1u);
  EXPECT_EQ(BIO_next(b), c);
  EXPECT_EQ(BIO_free(b), 1);  // b and c
  EXPECT_EQ(DestroyCount, 3);
  EXPECT_EQ(BIO_free(nullptr), 1);

  // A free callback that refuses stops the walk.
  g_calls.clear();
  BIO* d = BIO_new(&kRecordingMethod);
  BIO_set_callback(d, LoggingCallback);
  g_refuse_oper = BIO_CB_FREE;
  EXPECT_EQ(BIO_free(d), 0);
  EXPECT_EQ(DestroyCount, 3);
  g_refuse_oper = -1;
  BIO_set_callback(d, nullptr);
  d->references = 1;
  EXPECT_EQ(BIO_free(d), 1);
}

TEST_CASE("BIO_find_type: exact kinds, or a category by its bits") {
  BIO* buffer = BIO_new(BIO_f_buffer());
  BIO* fd = BIO_new(BIO_s_fd());
  BIO* mem = BIO_new(BIO_s_mem());
  BIO_push(BIO_push(buffer, fd), mem);
  EXPECT_EQ(BIO_find_type(buffer, BIO_TYPE_DESCRIPTOR), fd);
  EXPECT_EQ(BIO_find_type(buffer, BIO_TYPE_MEM), mem);
  EXPECT_EQ(BIO_find_type(buffer, BIO_TYPE_SOURCE_SINK), fd);
  EXPECT_EQ(BIO_find_type(buffer, BIO_TYPE_FILTER), buffer);
  EXPECT_EQ(BIO_find_type(buffer, BIO_TYPE_SOCKET), nullptr);
  EXPECT_EQ(BIO_find_type(fd, BIO_TYPE_BUFFER), nullptr);
  EXPECT_EQ(BIO_method_type(mem), 0x0401);
  EXPECT_EQ(BIO_pop(buffer), fd);
  EXPECT_EQ(BIO_next(buffer), nullptr);
  BIO_free(buffer);
  BIO_free(fd);
}

TEST_CASE("retry flags: set, test, copy from the next BIO") {
  BIO* a = BIO_new(BIO_s_mem());
  BIO* b = BIO_new(BIO_s_mem());
  BIO_push(a, b);
  BIO_set_retry_read(b);
  b->retry_reason = 7;
  BIO_set_flags(a, BIO_FLAGS_WRITE);
  BIO_copy_next_retry(a);
  EXPECT_EQ(BIO_get_retry_flags(a), BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
  EXPECT(BIO_should_read(a));
  EXPECT_FALSE(BIO_should_write(a));
  EXPECT_EQ(BIO_get_retry_reason(a), 7);
  BIO_set_retry_write(a);
  EXPECT_EQ(BIO_test_flags(a, BIO_FLAGS_RWS), BIO_FLAGS_READ | BIO_FLAGS_WRITE);
  BIO_clear_retry_flags(a);
  EXPECT_EQ(BIO_get_retry_flags(a), 0);
  EXPECT_EQ(BIO_get_retry_reason(a), 0);
  BIO_free(a);
}

TEST_CASE("BIO_hexdump of 17 bytes gives a full row and a padded one") {
  BIO* bio = BIO_new(BIO_s_mem());
  REQUIRE(BIO_hexdump(bio, Bytes("0123456789abcdef\x7f"), 17, 2));
  EXPECT_EQ(Contents(bio),
            "  00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|\n"
            "  00000010  7f                                                |.|\n");
  BIO_free(bio);

  bio = BIO_new(BIO_s_mem());
  REQUIRE(BIO_hexdump(bio, Bytes("abcde"), 5, 0));
  const std::string row = Contents(bio);
  EXPECT_EQ(row, "00000000  61 62 63 64 65 " + std::string(35, ' ') + "|abcde|\n");
  EXPECT_EQ(row.find('|'), 60u);  // the opening bar is the 61st character
  BIO_free(bio);

  bio = BIO_new(BIO_s_mem());
  REQUIRE(BIO_hexdump(bio, nullptr, 0, 4));
  EXPECT_EQ(Contents(bio), "");
  BIO_free(bio);
}

TEST_CASE("BIO_printf goes to the heap at 256 characters and writes once") {
  for (size_t n : {0, 1, 255, 256, 5000}) {
    CAPTURE(n);
    BIO* bio = BIO_new(BIO_s_mem());
    g_calls.clear();
    BIO_set_callback(bio, LoggingCallback);
    const std::string text(n, 'p');
    EXPECT_EQ(BIO_printf(bio, "%s%d", text.c_str(), 7), static_cast<int>(n + 1));
    EXPECT_EQ(Contents(bio), text + "7");
    EXPECT_EQ(g_calls.size(), 2u);
    BIO_free(bio);
  }
}

TEST_CASE("BIO_indent writes at most max_indent spaces") {
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_indent(bio, 5, 3), 1);
  EXPECT_EQ(BIO_indent(bio, 1, 3), 1);
  EXPECT_EQ(Contents(bio), "    ");
  BIO_free(bio);
  bio = BIO_new_mem_buf("", 0);
  ERR_clear_error();
  EXPECT_EQ(BIO_indent(bio, 1, 3), 0);  // read-only: the write fails
  EXPECT_EQ(BIO_indent(bio, 0, 3), 1);
  BIO_free(bio);
  ERR_clear_error();
}

TEST_CASE("ERR_print_errors drains the queue into the BIO, a line a record") {
  ERR_clear_error();
  ERR_put_error(ERR_LIB_BIO, 0, BIO_R_BROKEN_PIPE, "crypto/bio/x", 12);
  ERR_put_error(ERR_LIB_BN, 0, 102, "crypto/bn/y", 34);
  BIO* bio = BIO_new(BIO_s_mem());
  ERR_print_errors(bio);
  const std::string text = Contents(bio);
  EXPECT_NE(text.find(":BROKEN_PIPE:crypto/bio/x:12:\n"), std::string::npos);
  EXPECT_NE(text.find(":BIGNUM_TOO_LONG:crypto/bn/y:34:\n"), std::string::npos);
  EXPECT_LT(text.find("BROKEN_PIPE"), text.find("BIGNUM_TOO_LONG"));
  EXPECT_EQ(ERR_peek_error(), 0u);
  BIO_free(bio);
}

TEST_CASE("BIO_read_asn1 reads one element, header included") {
  struct Case {
    std::string in;
    size_t max_len;
    bool ok;
    size_t len;
  };
  const std::string c200(200, 'c');
  const std::string long_stream(10000, 'x');
  const Case cases[] = {
      {Unhex("3003020101") + "trailing", 100, true, 5},
      {Unhex("3081c8") + c200, 1000, true, 203},
      {Unhex("3081c8") + c200, 203, true, 203},
      {Unhex("3081c8") + c200, 202, false, 0},
      {Unhex("3081c8") + c200.substr(1), 1000, false, 0},  // short body
      {Unhex("308105") + "12345", 100, false, 0},          // long form below 128
      {Unhex("30820080") + c200, 1000, false, 0},          // leading zero byte
      {Unhex("1f0100"), 100, false, 0},                    // high tag number
      {Unhex("0480") + "abc", 100, false, 0},              // indefinite primitive
      {Unhex("30850000000001"), 100, false, 0},
      {Unhex("30"), 100, false, 0},
      // An indefinite length takes the rest of the stream, which must end
      // before max_len.
      {Unhex("3080") + "abc", 100, true, 5},
      {Unhex("3080") + "abc", 6, true, 5},
      {Unhex("3080") + "abc", 5, false, 0},
      {Unhex("3080") + long_stream, 20000, true, 10002},
      {Unhex("3080") + long_stream, 10002, false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in.substr(0, 8));
    CAPTURE(c.max_len);
    BIO* bio = BIO_new_mem_buf(c.in.data(), static_cast<int>(c.in.size()));
    uint8_t* out = nullptr;
    size_t len = 0;
    EXPECT_EQ(BIO_read_asn1(bio, &out, &len, c.max_len), c.ok);
    if (c.ok) {
      EXPECT_EQ(len, c.len);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), c.in.substr(0, c.len));
      free(out);
    } else {
      EXPECT_EQ(out, nullptr);  // a block freed on failure does not dangle
    }
    BIO_free(bio);
  }
}

TEST_CASE("an empty memory BIO reads -1 with retry, or the end value without") {
  BIO* bio = BIO_new(BIO_s_mem());
  char buf[8];
  EXPECT_EQ(BIO_read(bio, buf, 8), -1);
  EXPECT(BIO_should_retry(bio));
  EXPECT(BIO_should_read(bio));
  EXPECT_EQ(BIO_gets(bio, buf, 8), 0);  // gets never asks for a retry
  EXPECT_FALSE(BIO_should_retry(bio));
  EXPECT_EQ(buf[0], 0);
  REQUIRE(BIO_set_mem_eof_return(bio, 0));
  EXPECT_EQ(BIO_read(bio, buf, 8), 0);
  EXPECT_FALSE(BIO_should_retry(bio));
  EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_EOF, 0, nullptr), 1);
  BIO_free(bio);
}

TEST_CASE("a memory BIO keeps what was written until it is read") {
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_write(bio, "line one\nline two\n", 18), 18);
  EXPECT_EQ(BIO_pending(bio), 18u);
  EXPECT_EQ(BIO_wpending(bio), 0u);
  char buf[64];
  EXPECT_EQ(BIO_gets(bio, buf, sizeof(buf)), 9);
  EXPECT_EQ(std::string(buf), "line one\n");
  EXPECT_EQ(BIO_gets(bio, buf, 4), 3);
  EXPECT_EQ(std::string(buf), "lin");
  EXPECT_EQ(BIO_read(bio, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "e t");
  char* data;
  EXPECT_EQ(BIO_get_mem_data(bio, &data), 3);
  EXPECT_EQ(std::string(data, 3), "wo\n");
  EXPECT_EQ(BIO_number_read(bio), 15u);
  EXPECT_EQ(BIO_reset(bio), 1);
  EXPECT_EQ(BIO_pending(bio), 0u);
  BIO_free(bio);
}

TEST_CASE("a read-only memory BIO rewinds on reset and refuses writes") {
  ERR_clear_error();
  const char hello[] = "hello";
  BIO* bio = BIO_new_mem_buf(hello, 5);
  char buf[8];
  EXPECT_EQ(BIO_read(bio, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(BIO_reset(bio), 1);
  EXPECT_EQ(BIO_read(bio, buf, 8), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(BIO_read(bio, buf, 8), 0);  // the end, without a retry
  EXPECT_FALSE(BIO_should_retry(bio));
  EXPECT_EQ(BIO_write(bio, "x", 1), -1);
  EXPECT_EQ(PopReason(ERR_LIB_BIO), BIO_R_WRITE_TO_READ_ONLY_BIO);
  BIO_free(bio);
  EXPECT_EQ(std::string(hello), "hello");  // neither wiped nor freed

  bio = BIO_new_mem_buf("abc", -1);
  EXPECT_EQ(Contents(bio), "abc");
  BIO_free(bio);
  EXPECT_EQ(BIO_new_mem_buf(nullptr, 3), nullptr);
  EXPECT_EQ(PopReason(ERR_LIB_BIO), BIO_R_NULL_PARAMETER);
  bio = BIO_new_mem_buf(nullptr, 0);
  EXPECT_EQ(Contents(bio), "");
  BIO_free(bio);

  BIO* fd = BIO_new(BIO_s_fd());
  const uint8_t* contents;
  size_t len;
  EXPECT_EQ(BIO_mem_contents(fd, &contents, &len), 0);
  BIO_free(fd);
}

TEST_CASE("BIO_set_mem_buf adopts a buffer; BIO_get_mem_ptr with no close keeps it") {
  BUF_MEM* mine = BUF_MEM_new();
  BIO* bio = BIO_new(BIO_s_mem());
  REQUIRE(BIO_set_mem_buf(bio, mine, BIO_NOCLOSE));
  EXPECT_EQ(BIO_puts(bio, "kept"), 4);
  BUF_MEM* got = nullptr;
  REQUIRE(BIO_get_mem_ptr(bio, &got));
  EXPECT_EQ(got, mine);
  EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_GET_CLOSE, 0, nullptr), BIO_NOCLOSE);
  BIO_free(bio);
  EXPECT_EQ(std::string(mine->data, mine->length), "kept");
  BUF_MEM_free(mine);
}

TEST_CASE("the buffering filter keeps small writes until flush and passes large ones on") {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* buffer = BIO_push(BIO_new(BIO_f_buffer()), mem);
  EXPECT_EQ(BIO_write(buffer, "0123456789", 10), 10);
  EXPECT_EQ(BIO_wpending(buffer), 10u);
  EXPECT_EQ(BIO_ctrl(buffer, BIO_CTRL_INFO, 0, nullptr), 10);
  EXPECT_EQ(Contents(mem), "");
  EXPECT_EQ(BIO_flush(buffer), 1);
  EXPECT_EQ(Contents(mem), "0123456789");
  EXPECT_EQ(BIO_wpending(buffer), 0u);

  const std::string big(5000, 'b');
  EXPECT_EQ(BIO_write(buffer, big.data(), 5000), 5000);
  EXPECT_EQ(BIO_wpending(buffer), 0u);
  EXPECT_EQ(Contents(mem).size(), 5010u);

  // A write that does not fit behind buffered bytes tops the buffer up and
  // passes it on; the rest stays.
  EXPECT_EQ(BIO_write(buffer, "xyz", 3), 3);
  const std::string more(4095, 'm');
  EXPECT_EQ(BIO_write(buffer, more.data(), 4095), 4095);
  EXPECT_EQ(BIO_wpending(buffer), 2u);
  EXPECT_EQ(Contents(mem).size(), 5010u + 4096);
  BIO_free(buffer);
}

TEST_CASE("the buffering filter reads and gets through its input buffer") {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* buffer = BIO_push(BIO_new(BIO_f_buffer()), mem);
  BIO_puts(mem, "first line\nsecond");
  char buf[64];
  EXPECT_EQ(BIO_gets(buffer, buf, sizeof(buf)), 11);
  EXPECT_EQ(std::string(buf), "first line\n");
  EXPECT_EQ(BIO_pending(buffer), 6u);  // what the filter holds
  // The rest of a line arrives in a second read.
  BIO_puts(mem, " half\n");
  EXPECT_EQ(BIO_gets(buffer, buf, sizeof(buf)), 12);
  EXPECT_EQ(std::string(buf), "second half\n");
  // Empty source: the memory BIO's retry comes through.
  EXPECT_EQ(BIO_gets(buffer, buf, sizeof(buf)), -1);
  EXPECT(BIO_should_read(buffer));
  EXPECT_EQ(BIO_read(buffer, buf, 10), -1);
  EXPECT(BIO_should_retry(buffer));

  const std::string big(6000, 'q');
  BIO_write(mem, big.data(), 6000);
  std::string got(6000, 0);
  EXPECT_EQ(BIO_read(buffer, got.data(), 6000), 6000);  // straight through
  EXPECT_EQ(got, big);
  BIO_free(buffer);
}

TEST_CASE("setting a buffer size discards buffered bytes and grows only above 4096") {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* buffer = BIO_push(BIO_new(BIO_f_buffer()), mem);
  BIO_puts(mem, "abc\ndef\n");
  char buf[8];
  EXPECT_EQ(BIO_gets(buffer, buf, sizeof(buf)), 4);
  BIO_write(buffer, "pending", 7);
  EXPECT_EQ(BIO_set_read_buffer_size(buffer, 1024), 1);
  EXPECT_EQ(BIO_wpending(buffer), 0u);
  EXPECT_EQ(BIO_pending(buffer), 0u);  // the memory BIO was drained into it
  EXPECT_EQ(BIO_set_write_buffer_size(buffer, 8192), 1);
  const std::string big(8000, 'w');
  EXPECT_EQ(BIO_write(buffer, big.data(), 8000), 8000);
  EXPECT_EQ(BIO_wpending(buffer), 8000u);  // fits the larger buffer
  EXPECT_EQ(BIO_reset(buffer), 1);         // empties the buffers and resets the memory BIO
  EXPECT_EQ(BIO_wpending(buffer), 0u);
  BIO_free(buffer);

  BIO* alone = BIO_new(BIO_f_buffer());
  EXPECT_EQ(BIO_write(alone, "x", 1), 0);  // no next BIO
  EXPECT_EQ(BIO_flush(alone), 0);
  BIO_free(alone);
}

}  // namespace
