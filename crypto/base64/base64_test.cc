#include "crypto/base64/base64.h"

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;

// Strict decoding; "<fail>" when refused.
std::string Strict(const std::string& text, size_t capacity) {
  std::string out(capacity, 0);
  size_t len = 0;
  if (!EVP_DecodeBase64(reinterpret_cast<uint8_t*>(out.data()), &len, capacity, Bytes(text),
                        text.size())) {
    return "<fail>";
  }
  return out.substr(0, len);
}

// One streaming update over a fresh context.
struct Update {
  int ret;
  std::string out;
  EVP_ENCODE_CTX ctx;

  explicit Update(const std::string& text) {
    EVP_DecodeInit(&ctx);
    std::string buf(text.size() + 3, 0);
    int len = -1;
    ret = EVP_DecodeUpdate(&ctx, reinterpret_cast<uint8_t*>(buf.data()), &len, Bytes(text),
                           text.size());
    out = buf.substr(0, static_cast<size_t>(len));
  }
};

TEST_CASE("strict decoding of the RFC 4648 vectors") {
  struct Case {
    const char* text;
    const char* decoded;
  };
  const Case cases[] = {{"", ""},
                        {"Zg==", "f"},
                        {"Zm8=", "fo"},
                        {"Zm9v", "foo"},
                        {"Zm9vYg==", "foob"},
                        {"Zm9vYmE=", "fooba"},
                        {"Zm9vYmFy", "foobar"},
                        {"+/+/", "\xfb\xff\xbf"}};
  for (const Case& c : cases) {
    const std::string text = c.text;
    CAPTURE(text);
    EXPECT_EQ(Strict(text, text.size() / 4 * 3), c.decoded);
  }
}

TEST_CASE("strict decoding refuses lengths, small buffers, misplaced padding and white space") {
  struct Case {
    std::string text;
    size_t capacity;
  };
  const Case cases[] = {
      {"Zm9vY", 6},       // not a multiple of 4
      {"Zg==", 1},        // the capacity must be 3 for a quad, padding or not
      {"Zg==Zm9v", 6},    // padding before the last quad
      {"Zm=v", 3},        // a third "=" with a fourth that is not
      {"Zm9v\nZm9v", 9},  // a line break
      {"Zm 9", 3},        // a space
      {"Z===", 3},        // three "="
      {"Zm9\x80", 3},     // a byte above ASCII
      {"Zm9*", 3},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(Strict(c.text, c.capacity), "<fail>");
  }
  size_t len;
  EXPECT_EQ(EVP_DecodedLength(&len, 5), 0);
  REQUIRE(EVP_DecodedLength(&len, 8));
  EXPECT_EQ(len, 6u);
}

TEST_CASE("EVP_EncodedLength is 4 * ceil(len / 3) + 1") {
  struct Case {
    size_t len;
    int ok;
    size_t encoded;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 5},   {2, 1, 5},        {3, 1, 5},
                        {4, 1, 9}, {48, 1, 65}, {SIZE_MAX, 0, 0}, {SIZE_MAX / 4 * 3 + 3, 0, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.len);
    size_t out = 0;
    EXPECT_EQ(EVP_EncodedLength(&out, c.len), c.ok);
    if (c.ok) EXPECT_EQ(out, c.encoded);
  }
}

TEST_CASE("EVP_DecodeBlock trims, decodes and pads to a multiple of 3") {
  struct Case {
    std::string text;
    int ret;
    std::string out;
  };
  const Case cases[] = {
      {"QUJD\r\n", 3, "ABC"},
      {"", 0, ""},
      {"QQ==", 3, std::string("A\0\0", 3)},
      {"QUI=", 3, std::string("AB\0", 3)},
      {" \tQUJD-", 3, "ABC"},
      {"QUJ", -1, ""},
      {"QUJD QUJD", -1, ""},  // inner white space
      {"QUJDQQ==\n\n", 6, std::string("ABCA\0\0", 6)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    std::string out(c.text.size(), 'x');
    EXPECT_EQ(EVP_DecodeBlock(reinterpret_cast<uint8_t*>(out.data()), Bytes(c.text), c.text.size()),
              c.ret);
    if (c.ret >= 0) EXPECT_EQ(out.substr(0, static_cast<size_t>(c.ret)), c.out);
  }
}

TEST_CASE("streaming: a short padded line ends the data") {
  Update u("QUJD\nQQ==\n");
  EXPECT_EQ(u.ret, 0);
  EXPECT_EQ(u.out, "ABCA");
  EXPECT_EQ(u.ctx.num, 0u);
}

TEST_CASE("streaming: full 64-character lines return 1; their newlines are swallowed") {
  const std::string line = [] {
    std::string s;
    for (int i = 0; i < 16; i++) s += "QUJD";
    return s;
  }();
  std::string abc48;
  for (int i = 0; i < 16; i++) abc48 += "ABC";

  Update full(line + "\n" + line + "\n" + line + "\n");
  EXPECT_EQ(full.ret, 1);
  EXPECT_EQ(full.out, abc48 + abc48 + abc48);
  EXPECT_EQ(full.ctx.length, 48u);

  Update with_cr(line + "\r\n" + line + "\r\n");
  EXPECT_EQ(with_cr.ret, 1);
  EXPECT_EQ(with_cr.out, abc48 + abc48);

  Update padded_end(line + "\n" + "QUI=\n");
  EXPECT_EQ(padded_end.ret, 0);
  EXPECT_EQ(padded_end.out, abc48 + "AB");

  // The end line of a PEM body arrives in a later update.
  Update first(line + "\n");
  EXPECT_EQ(first.ret, 1);
  uint8_t out[8];
  int len = -1;
  EXPECT_EQ(EVP_DecodeUpdate(&first.ctx, out, &len, Bytes("-----END"), 8), 0);
  EXPECT_EQ(len, 0);
}

TEST_CASE("streaming: 80 collected characters on a line give -1, 79 pass") {
  struct Case {
    std::string text;
    int ret;
  };
  const Case cases[] = {
      {std::string(80, 'A') + "\n", -1},
      {std::string(79, 'A') + "\n", 1},
      // Spaces and tabs are not collected and do not count.
      {std::string(40, 'A') + std::string(10, ' ') + "\t" + std::string(39, 'A') + "\n", 1},
      {"QQ===\n", -1},  // a third "="
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(Update(c.text).ret, c.ret);
  }
}

TEST_CASE("streaming: a leading '-' ends at once; a bad block ends with what came before") {
  Update dash("-----END CERTIFICATE-----\n");
  EXPECT_EQ(dash.ret, 0);
  EXPECT_EQ(dash.out, "");
  EXPECT_EQ(Update("").ret, 0);

  std::string line;
  for (int i = 0; i < 16; i++) line += "QUJD";
  Update bad(line + "\nQU*D\n");
  EXPECT_EQ(bad.ret, 0);
  EXPECT_EQ(bad.out.size(), 48u);
}

TEST_CASE("streaming: an incomplete quad stays collected and fails at the end") {
  Update u("QQ=");
  EXPECT_EQ(u.ret, 1);
  EXPECT_EQ(u.ctx.num, 3u);
  uint8_t out[8];
  int len = -1;
  EXPECT_EQ(EVP_DecodeFinal(&u.ctx, out, &len), -1);
  EXPECT_EQ(len, 0);

  Update two_lines("QUJD\nQUI");
  EXPECT_EQ(two_lines.ret, 1);
  EXPECT_EQ(two_lines.ctx.num, 7u);
  EXPECT_EQ(EVP_DecodeFinal(&two_lines.ctx, out, &len), -1);

  Update pending("QUJD\nQUJE");
  EXPECT_EQ(pending.ret, 1);
  EXPECT_EQ(pending.out, "ABCABD");
  EXPECT_EQ(EVP_DecodeFinal(&pending.ctx, out, &len), 1);
  EXPECT_EQ(len, 0);
}

TEST_CASE("streaming: a lone newline ends the data; a lone = stays collected") {
  // At the end of the input the "=" are counted among the last two
  // collected characters, of which there may be fewer.
  Update newline("\n");
  EXPECT_EQ(newline.ret, 0);
  EXPECT_EQ(newline.out, "");
  Update equals("=");
  EXPECT_EQ(equals.ret, 1);
  EXPECT_EQ(equals.ctx.num, 1u);
  uint8_t out[4];
  int len;
  EXPECT_EQ(EVP_DecodeFinal(&equals.ctx, out, &len), -1);
}

TEST_CASE("streaming over 64-character lines agrees with the strict decoder") {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 rng(64);
  for (int trial = 0; trial < 200; trial++) {
    CAPTURE(trial);
    // Any run of alphabet characters of a length divisible by 4 is valid.
    const size_t quads = rng() % 80 + 1;
    std::string text;
    for (size_t i = 0; i < 4 * quads; i++) text += kAlphabet[rng() % 64];
    const std::string want = Strict(text, text.size() / 4 * 3);
    std::string lines;
    for (size_t i = 0; i < text.size(); i += 64) lines += text.substr(i, 64) + "\n";

    EVP_ENCODE_CTX ctx;
    EVP_DecodeInit(&ctx);
    std::string out(text.size(), 0);
    int len = 0;
    const int ret = EVP_DecodeUpdate(&ctx, reinterpret_cast<uint8_t*>(out.data()), &len,
                                     Bytes(lines), lines.size());
    EXPECT_GE(ret, 0);
    int final_len = 0;
    REQUIRE_EQ(EVP_DecodeFinal(&ctx, reinterpret_cast<uint8_t*>(out.data()) + len, &final_len), 1);
    EXPECT_EQ(out.substr(0, static_cast<size_t>(len + final_len)), want);
  }
}

}  // namespace

namespace {

std::string Block(const std::string& in) {
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\x55');
  const size_t n = EVP_EncodeBlock(reinterpret_cast<uint8_t*>(out.data()),
                                   reinterpret_cast<const uint8_t*>(in.data()), in.size());
  EXPECT_EQ(out[n], '\0');
  return out.substr(0, n);
}

TEST_CASE("Block encoding pads the last group") {
  EXPECT_EQ(Block(""), "");
  EXPECT_EQ(Block("a"), "YQ==");
  EXPECT_EQ(Block("ab"), "YWI=");
  EXPECT_EQ(Block("abc"), "YWJj");
  EXPECT_EQ(Block(std::string("\xff\xfe\x00\x01", 4)), "//4AAQ==");
}

// Streams in through the encoder in the given pieces; returns the text and
// checks each call's count.
std::string Encode(const std::string& in, std::initializer_list<size_t> pieces) {
  EVP_ENCODE_CTX ctx;
  EVP_EncodeInit(&ctx);
  std::string out;
  size_t at = 0;
  for (size_t piece : pieces) {
    std::string buf(65 * (piece / 48 + 2) + 1, '\0');
    int n = -1;
    EVP_EncodeUpdate(&ctx, reinterpret_cast<uint8_t*>(buf.data()), &n,
                     reinterpret_cast<const uint8_t*>(in.data()) + at, piece);
    at += piece;
    REQUIRE(n >= 0);
    out += buf.substr(0, static_cast<size_t>(n));
  }
  std::string buf(67, '\x55');
  int n = -1;
  EVP_EncodeFinal(&ctx, reinterpret_cast<uint8_t*>(buf.data()), &n);
  REQUIRE(n >= 0);
  if (n == 0) EXPECT_EQ(buf[0], '\x55');  // nothing written, not even a NUL
  return out + buf.substr(0, static_cast<size_t>(n));
}

TEST_CASE("Streaming encoding writes 64-character lines") {
  const std::string data = testing::RandomBytes(200, 3);
  EVP_ENCODE_CTX ctx;
  EVP_EncodeInit(&ctx);
  uint8_t out[400];
  int n = -1;
  EVP_EncodeUpdate(&ctx, out, &n, reinterpret_cast<const uint8_t*>(data.data()), 47);
  EXPECT_EQ(n, 0);
  EVP_EncodeUpdate(&ctx, out, &n, reinterpret_cast<const uint8_t*>(data.data()) + 47, 1);
  EXPECT_EQ(n, 65);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 65), Block(data.substr(0, 48)) + "\n");

  EVP_EncodeInit(&ctx);
  EVP_EncodeUpdate(&ctx, out, &n, reinterpret_cast<const uint8_t*>(data.data()), 100);
  EXPECT_EQ(n, 130);
  EXPECT_EQ(ctx.num, 4u);
  EVP_EncodeFinal(&ctx, out, &n);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 9), Block(data.substr(96, 4)) + "\n");

  // Pieces do not change the text.
  const std::string whole = Encode(data, {200});
  EXPECT_EQ(Encode(data, {1, 46, 1, 100, 0, 52}), whole);
  EXPECT_EQ(Encode(data, {48, 48, 48, 48, 8}), whole);
  EXPECT_EQ(Encode("", {0}), "");
}

TEST_CASE("Encoded lines decode back through the streaming decoder") {
  for (size_t len : {1, 47, 48, 49, 96, 1000}) {
    CAPTURE(len);
    const std::string data = testing::RandomBytes(len, static_cast<uint32_t>(len));
    const std::string text = Encode(data, {len});
    EVP_ENCODE_CTX ctx;
    EVP_DecodeInit(&ctx);
    std::string out(text.size(), '\0');
    int n = 0, m = 0;
    REQUIRE(EVP_DecodeUpdate(&ctx, reinterpret_cast<uint8_t*>(out.data()), &n,
                             reinterpret_cast<const uint8_t*>(text.data()), text.size()) >= 0);
    REQUIRE(EVP_DecodeFinal(&ctx, reinterpret_cast<uint8_t*>(out.data()) + n, &m) == 1);
    EXPECT_EQ(out.substr(0, static_cast<size_t>(n + m)), data);
  }
}

}  // namespace
