#include <string.h>

#include <algorithm>
#include <string>

#include "crypto/bio/bio.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

// A Base64 filter in front of a memory BIO.
struct Chain {
  explicit Chain(int flags = 0, BIO* sink = BIO_new(BIO_s_mem())) : mem(sink) {
    b64 = BIO_new(BIO_f_base64());
    BIO_set_flags(b64, flags);
    BIO_push(b64, mem);
  }
  ~Chain() { BIO_free_all(b64); }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  std::string Written() {
    char* data = nullptr;
    const long len = BIO_get_mem_data(mem, &data);
    return std::string(data, static_cast<size_t>(len));
  }
  std::string ReadAll() {
    std::string out;
    char buf[100];
    for (int n; (n = BIO_read(b64, buf, sizeof(buf))) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
  }

  BIO* b64;
  BIO* mem;
};

TEST_CASE("Base64 filter encodes writes into lines once flushed") {
  Chain lines;
  EXPECT_EQ(BIO_write(lines.b64, "abc", 3), 3);
  EXPECT_EQ(lines.Written(), "");
  EXPECT_EQ(BIO_wpending(lines.b64), 1u);
  EXPECT_EQ(BIO_flush(lines.b64), 1);
  EXPECT_EQ(lines.Written(), "YWJj\n");

  Chain plain(BIO_FLAGS_BASE64_NO_NL);
  EXPECT_EQ(BIO_puts(plain.b64, "abc"), 3);
  EXPECT_EQ(BIO_flush(plain.b64), 1);
  EXPECT_EQ(plain.Written(), "YWJj");
}

TEST_CASE("Base64 filter without line breaks holds a partial group") {
  Chain chain(BIO_FLAGS_BASE64_NO_NL);
  EXPECT_EQ(BIO_write(chain.b64, "a", 1), 1);
  EXPECT_EQ(chain.Written(), "");
  EXPECT_EQ(BIO_write(chain.b64, "bc", 2), 2);
  EXPECT_EQ(chain.Written(), "YWJj");
  EXPECT_EQ(BIO_write(chain.b64, "d", 1), 1);
  EXPECT_EQ(BIO_flush(chain.b64), 1);
  EXPECT_EQ(chain.Written(), "YWJjZA==");
}

TEST_CASE("Base64 filter round-trips data in both modes") {
  for (int flags : {0, BIO_FLAGS_BASE64_NO_NL}) {
    for (size_t len : {1, 47, 48, 1000, 5000}) {
      CAPTURE(flags);
      CAPTURE(len);
      const std::string data = testing::RandomBytes(len, static_cast<uint32_t>(len));
      Chain out(flags);
      // Writes of varying sizes.
      for (size_t at = 0, piece = 1; at < len; at += piece, piece = piece * 3 % 1500 + 1) {
        const int n = static_cast<int>(std::min(piece, len - at));
        REQUIRE(BIO_write(out.b64, data.data() + at, n) == n);
      }
      REQUIRE(BIO_flush(out.b64) == 1);
      const std::string text = out.Written();
      Chain in(flags, BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
      EXPECT(in.ReadAll() == data);
    }
  }
}

std::string Decode(const std::string& text, int flags = 0) {
  Chain in(flags, BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  return in.ReadAll();
}

TEST_CASE("Base64 filter skips junk lines before the data") {
  EXPECT_EQ(Decode("-----BEGIN DATA-----\njunk!!!!\n- a dash line\nYWJj\n"), "abc");
  // A 1,100-character line without a line end is discarded up to its end.
  EXPECT_EQ(Decode(std::string(1100, 'x') + "\nYWJj\n"), "abc");
  EXPECT_EQ(Decode("-----BEGIN DATA-----\n"), "");
}

TEST_CASE("Base64 filter decodes a last line without a line end") {
  EXPECT_EQ(Decode("YWJj"), "abc");
  EXPECT_EQ(Decode("-----BEGIN DATA-----\nYWJjZA=="), "abcd");
}

// A source that hands out its text five bytes per read.
struct Trickle {
  std::string text;
  size_t at = 0;
};

int trickle_read(BIO* bio, char* buf, int len) {
  Trickle* t = static_cast<Trickle*>(bio->ptr);
  const size_t n = std::min({static_cast<size_t>(len), size_t{5}, t->text.size() - t->at});
  memcpy(buf, t->text.data() + t->at, n);
  t->at += n;
  return static_cast<int>(n);
}

long trickle_ctrl(BIO* bio, int cmd, long, void*) {
  Trickle* t = static_cast<Trickle*>(bio->ptr);
  return cmd == BIO_CTRL_EOF ? t->at == t->text.size() : 0;
}

int trickle_new(BIO* bio) {
  bio->init = 1;
  return 1;
}

const BIO_METHOD kTrickle = {BIO_TYPE_SOURCE_SINK | 100, "trickle", nullptr, trickle_read,
                             nullptr, nullptr, trickle_ctrl, trickle_new, nullptr, nullptr};

TEST_CASE("Base64 filter without line breaks decodes a source of five bytes per read") {
  const std::string data = testing::RandomBytes(301, 8);
  Chain out(BIO_FLAGS_BASE64_NO_NL);
  REQUIRE(BIO_write(out.b64, data.data(), static_cast<int>(data.size())) == 301);
  REQUIRE(BIO_flush(out.b64) == 1);
  Trickle source{out.Written()};
  BIO* src = BIO_new(&kTrickle);
  src->ptr = &source;
  Chain in(BIO_FLAGS_BASE64_NO_NL, src);
  EXPECT(in.ReadAll() == data);
}

TEST_CASE("Base64 filter reports the end only after the next BIO ended") {
  const std::string text = "YWJj\n";
  Chain in(0, BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(BIO_ctrl(in.b64, BIO_CTRL_EOF, 0, nullptr), 0);
  EXPECT_EQ(in.ReadAll(), "abc");
  EXPECT_EQ(BIO_ctrl(in.b64, BIO_CTRL_EOF, 0, nullptr), 1);
}

}  // namespace
