#include "crypto/err/err.h"

#include <errno.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "crypto/err/err_data.h"
#include "testing/test.h"

namespace {

const char kFile[] = "crypto/err/err_test";

TEST_CASE("error queue keeps the last 15 of 16 pushes, oldest first") {
  ERR_clear_error();
  for (int i = 1; i <= 16; i++) ERR_put_error(ERR_LIB_BN, 0, 100 + i, kFile, i);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BN, 116));
  for (int i = 2; i <= 16; i++) {
    const char* file;
    int line;
    CAPTURE(i);
    EXPECT_EQ(ERR_get_error_line(&file, &line), ERR_PACK(ERR_LIB_BN, 100 + i));
    EXPECT_EQ(line, i);
    EXPECT_EQ(std::string(file), kFile);
  }
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_CASE("error records pack the low 8 bits of the library and 12 of the reason") {
  ERR_clear_error();
  ERR_put_error(0x1FF, 0, 0x1ABC, nullptr, 0x12345);
  const char* file;
  int line;
  EXPECT_EQ(ERR_peek_error_line(&file, &line), 0xFF000ABCu);
  EXPECT_EQ(std::string(file), "NA");  // a record without a file
  EXPECT_EQ(line, 0);
  ERR_clear_error();
  ERR_put_error(ERR_LIB_SSL, 0, 100, kFile, 0x12345);
  EXPECT_EQ(ERR_peek_error_line(&file, &line), ERR_PACK(ERR_LIB_SSL, 100));
  EXPECT_EQ(line, 0x2345);  // lines keep 16 bits
  ERR_clear_error();
}

TEST_CASE("error text lines and their cuts") {
  struct Case {
    uint32_t packed;
    size_t len;
    const char* text;
  };
  const Case cases[] = {
      {0x0C000064, 256, "error:0c000064:ASN.1 encoding routines:TESSEL_internal:ASN1_LENGTH_MISMATCH"},
      {0x280003E8, 256, "error:280003e8:lib(40):TESSEL_internal:reason(1000)"},
      {0x0C000064, 8, "err::::"},
      {0x0C000064, 4, "err"},
      {0x0C000064, 20, "error:0c000064:AS::"},
      {0x0C000064, 40, "error:0c000064:ASN.1 encoding routine::"},
      {0x1F000064, 256, "error:1f000064:HKDF functions:TESSEL_internal:OUTPUT_TOO_LARGE"},
      {0x10000456, 256, "error:10000456:SSL routines:TESSEL_internal:TLSV1_UNSUPPORTED_EXTENSION"},
      {0x06000066, 256, "error:06000066:public key routines:TESSEL_internal:reason(102)"},
      {0x07000041, 256, "error:07000041:memory buffer routines:TESSEL_internal:malloc failure"},
      {0x0E000045, 256, "error:0e000045:common crypto routines:TESSEL_internal:overflow"},
      {0x1F00001C, 256, "error:1f00001c:HKDF functions:TESSEL_internal:HMAC routines"},
      {0x0C000021, 256, "error:0c000021:ASN.1 encoding routines:TESSEL_internal:reason(33)"},
      {0x0C000046, 256, "error:0c000046:ASN.1 encoding routines:TESSEL_internal:reason(70)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.packed);
    CAPTURE(c.len);
    char buf[256];
    memset(buf, 'x', sizeof(buf));
    ERR_error_string_n(c.packed, buf, c.len);
    EXPECT_EQ(std::string(buf), c.text);
  }
  char untouched[4] = {'x', 'x', 'x', 0};
  ERR_error_string_n(0x0C000064, untouched, 0);
  EXPECT_EQ(std::string(untouched), "xxx");
}

TEST_CASE("ERR_error_string writes the caller's buffer or one static buffer") {
  char buf[256];
  EXPECT_EQ(ERR_error_string(0x0C000064, buf), buf);
  EXPECT_EQ(std::string(buf),
            "error:0c000064:ASN.1 encoding routines:TESSEL_internal:ASN1_LENGTH_MISMATCH");
  char* shared = ERR_error_string(0x280003E8, nullptr);
  EXPECT_EQ(ERR_error_string(0x0C000064, nullptr), shared);
  EXPECT_EQ(std::string(shared),
            "error:0c000064:ASN.1 encoding routines:TESSEL_internal:ASN1_LENGTH_MISMATCH");
}

TEST_CASE("reason texts by library and reason range") {
  struct Case {
    uint32_t packed;
    const char* reason;  // null: none
    const char* library;
  };
  const Case cases[] = {
      {ERR_PACK(ERR_LIB_BN, 100), "ARG2_LT_ARG3", "bignum routines"},
      {ERR_PACK(ERR_LIB_BN, 118), "ENCODE_ERROR", "bignum routines"},
      {ERR_PACK(ERR_LIB_BN, 119), nullptr, "bignum routines"},
      {ERR_PACK(ERR_LIB_EVP, 107), "EXPECTING_AN_EC_KEY_KEY", "public key routines"},
      {ERR_PACK(ERR_LIB_EVP, 108), nullptr, "public key routines"},
      {ERR_PACK(ERR_LIB_SSL, 1000), "SSLV3_ALERT_CLOSE_NOTIFY", "SSL routines"},
      {ERR_PACK(ERR_LIB_SSL, 1086), "TLSV1_ALERT_INAPPROPRIATE_FALLBACK", "SSL routines"},
      {ERR_PACK(ERR_LIB_CIPHER, 124), "NO_DIRECTION_SET", "Cipher functions"},
      {ERR_PACK(ERR_LIB_ASN1, 3), "bignum routines", "ASN.1 encoding routines"},
      {ERR_PACK(ERR_LIB_ASN1, 0), "invalid library (0)", "ASN.1 encoding routines"},
      {ERR_PACK(ERR_LIB_ASN1, 66), "function should not have been called", "ASN.1 encoding routines"},
      {ERR_PACK(ERR_LIB_ASN1, 67), "passed a null parameter", "ASN.1 encoding routines"},
      {ERR_PACK(ERR_LIB_ASN1, 68), "internal error", "ASN.1 encoding routines"},
      {ERR_PACK(ERR_LIB_USER, 100), nullptr, "User defined functions"},
      {ERR_PACK(33, 1), "unknown library", nullptr},
      {ERR_PACK(64, 100), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.packed);
    const char* reason = ERR_reason_error_string(c.packed);
    const char* library = ERR_lib_error_string(c.packed);
    EXPECT_EQ(std::string(reason ? reason : "(null)"), c.reason ? c.reason : "(null)");
    EXPECT_EQ(std::string(library ? library : "(null)"), c.library ? c.library : "(null)");
  }
  EXPECT_EQ(std::string(ERR_func_error_string(0x0C000064)), "TESSEL_internal");
}

TEST_CASE("system errors carry errno and read as strerror") {
  ERR_clear_error();
  errno = ENOENT;
  ERR_put_error(ERR_LIB_SYS, 0, 0, kFile, 1);
  const uint32_t packed = ERR_get_error();
  EXPECT_EQ(packed, ERR_PACK(ERR_LIB_SYS, ENOENT));
  EXPECT_EQ(std::string(ERR_reason_error_string(packed)), strerror(ENOENT));
  EXPECT_EQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_SYS, 127)), nullptr);
  ERR_clear_system_error();
  EXPECT_EQ(errno, 0);
}

TEST_CASE("generated reason table: 615 sorted values over a 12187-byte text block") {
  REQUIRE_EQ(kTesselReasonValuesLen, 615u);
  for (size_t i = 1; i < kTesselReasonValuesLen; i++) {
    CAPTURE(i);
    EXPECT_LT(kTesselReasonValues[i - 1] >> 15, kTesselReasonValues[i] >> 15);
  }
  // Each distinct text once, each NUL-terminated, plus the literal's NUL.
  size_t block = 0;
  for (size_t i = 0; i < kTesselReasonValuesLen; i++) {
    const size_t end = (kTesselReasonValues[i] & 0x7fff) +
                       strlen(&kTesselReasonStringData[kTesselReasonValues[i] & 0x7fff]) + 1;
    if (end > block) block = end;
  }
  EXPECT_EQ(block + 1, 12187u);
  struct Sample {
    size_t index;
    uint32_t library, reason;
    const char* text;
  };
  const Sample samples[] = {
      {0, 3, 100, "ARG2_LT_ARG3"},
      {18, 3, 118, "ENCODE_ERROR"},
      {19, 4, 100, "BAD_E_VALUE"},
      {614, 31, 100, "OUTPUT_TOO_LARGE"},
  };
  for (const Sample& s : samples) {
    CAPTURE(s.index);
    const uint32_t v = kTesselReasonValues[s.index];
    EXPECT_EQ(v >> 26, s.library);
    EXPECT_EQ((v >> 15) & 0x7ff, s.reason);
    EXPECT_EQ(std::string(&kTesselReasonStringData[v & 0x7fff]), s.text);
  }
  EXPECT_EQ(kTesselReasonValues[0], 3u << 26 | 100u << 15);  // the first text at offset 0
}

TEST_CASE("ERR_add_error_data concatenates onto the newest record") {
  ERR_clear_error();
  const std::string a(50, 'a'), b(50, 'b');
  ERR_add_error_data(2, a.c_str(), b.c_str());  // empty queue: nothing attached
  EXPECT_EQ(ERR_peek_error(), 0u);

  ERR_put_error(ERR_LIB_ASN1, 0, 100, kFile, 1);
  ERR_put_error(ERR_LIB_ASN1, 0, 101, kFile, 2);
  ERR_add_error_data(3, a.c_str(), nullptr, b.c_str());
  const char *file, *data;
  int line, flags;
  EXPECT_EQ(ERR_peek_last_error_line_data(&file, &line, &data, &flags),
            ERR_PACK(ERR_LIB_ASN1, 101));
  EXPECT_EQ(std::string(data), a + b);
  EXPECT_EQ(flags, ERR_FLAG_STRING);
  EXPECT_EQ(ERR_peek_error_line_data(&file, &line, &data, &flags), ERR_PACK(ERR_LIB_ASN1, 100));
  EXPECT_EQ(std::string(data), "");
  EXPECT_EQ(flags, 0);

  ERR_add_error_dataf("Field=%s, Type=%d", "version", 2);
  EXPECT_EQ(ERR_peek_last_error_line_data(&file, &line, &data, nullptr),
            ERR_PACK(ERR_LIB_ASN1, 101));
  EXPECT_EQ(std::string(data), "Field=version, Type=2");
  ERR_add_error_dataf("%s", std::string(300, 'z').c_str());
  ERR_peek_last_error_line_data(&file, &line, &data, nullptr);
  EXPECT_EQ(std::string(data), std::string(255, 'z'));
  ERR_clear_error();
}

TEST_CASE("a removed record's text lives until the next removal of owned text") {
  ERR_clear_error();
  ERR_put_error(ERR_LIB_ASN1, 0, 100, kFile, 1);
  ERR_add_error_data(1, "first");
  ERR_put_error(ERR_LIB_ASN1, 0, 101, kFile, 2);
  ERR_put_error(ERR_LIB_ASN1, 0, 102, kFile, 3);
  ERR_add_error_data(1, "third");
  const char *file, *first, *data;
  int line, flags;
  EXPECT_EQ(ERR_get_error_line_data(&file, &line, &first, &flags), ERR_PACK(ERR_LIB_ASN1, 100));
  EXPECT_EQ(ERR_get_error_line_data(&file, &line, &data, &flags), ERR_PACK(ERR_LIB_ASN1, 101));
  EXPECT_EQ(std::string(first), "first");  // a record without text keeps it
  EXPECT_EQ(ERR_get_error_line_data(&file, &line, &data, &flags), ERR_PACK(ERR_LIB_ASN1, 102));
  EXPECT_EQ(std::string(data), "third");
  ERR_clear_error();
}

TEST_CASE("marks: pop to the marked record, which stays unmarked") {
  ERR_clear_error();
  EXPECT_EQ(ERR_set_mark(), 0);
  ERR_put_error(ERR_LIB_BN, 0, 100, kFile, 1);
  EXPECT_EQ(ERR_set_mark(), 1);
  ERR_put_error(ERR_LIB_BN, 0, 101, kFile, 2);
  ERR_put_error(ERR_LIB_BN, 0, 102, kFile, 3);
  EXPECT_EQ(ERR_pop_to_mark(), 1);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BN, 100));
  EXPECT_EQ(ERR_peek_error(), ERR_PACK(ERR_LIB_BN, 100));
  EXPECT_EQ(ERR_pop_to_mark(), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // Attaching text to the marked record removes the mark.
  ERR_put_error(ERR_LIB_BN, 0, 100, kFile, 1);
  ERR_set_mark();
  ERR_add_error_data(1, "text");
  EXPECT_EQ(ERR_pop_to_mark(), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // A pop that wraps round the ring.
  for (int i = 0; i < 20; i++) ERR_put_error(ERR_LIB_BN, 0, 100 + i, kFile, i);
  ERR_set_mark();
  for (int i = 0; i < 10; i++) ERR_put_error(ERR_LIB_BN, 0, 200 + i, kFile, i);
  EXPECT_EQ(ERR_pop_to_mark(), 1);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BN, 119));
  ERR_clear_error();
}

TEST_CASE("each thread has its own queue") {
  ERR_clear_error();
  ERR_put_error(ERR_LIB_BN, 0, 100, kFile, 1);
  uint32_t seen = 1;
  std::thread([&] {
    seen = ERR_peek_error();
    ERR_put_error(ERR_LIB_RSA, 0, 100, kFile, 1);
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BN, 100));
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_CASE("ERR_print_errors_cb prints each record and stops when told") {
  ERR_clear_error();
  ERR_put_error(ERR_LIB_ASN1, 0, 100, kFile, 7);
  ERR_add_error_data(1, "Field=x");
  ERR_put_error(ERR_LIB_HKDF, 0, 100, kFile, 8);
  ERR_put_error(ERR_LIB_BN, 0, 100, kFile, 9);
  std::vector<std::string> lines;
  auto callback = [](const char* line, size_t len, void* ctx) -> int {
    auto* out = static_cast<std::vector<std::string>*>(ctx);
    EXPECT_EQ(strlen(line), len);
    out->push_back(line);
    return out->size() < 2 ? 1 : 0;
  };
  ERR_print_errors_cb(callback, &lines);
  REQUIRE_EQ(lines.size(), 2u);
  const std::string expected[] = {
      ":error:0c000064:ASN.1 encoding routines:TESSEL_internal:ASN1_LENGTH_MISMATCH:"
      "crypto/err/err_test:7:Field=x\n",
      ":error:1f000064:HKDF functions:TESSEL_internal:OUTPUT_TOO_LARGE:crypto/err/err_test:8:\n",
  };
  for (int i = 0; i < 2; i++) {
    CAPTURE(lines[i]);
    const size_t digits = lines[i].find_first_not_of("0123456789");
    EXPECT_GT(digits, 0u);
    EXPECT_EQ(lines[i].substr(digits), expected[i]);
  }
  // The third record stays queued.
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BN, 100));
}

TEST_CASE("library numbers handed out from 33 on, increasing") {
  const int first = ERR_get_next_error_library();
  EXPECT_GE(first, 33);
  EXPECT_EQ(ERR_get_next_error_library(), first + 1);
}

TEST_CASE("ERR_remove_thread_state and ERR_remove_state clear the queue") {
  ERR_put_error(ERR_LIB_BN, 0, 100, kFile, 1);
  ERR_remove_thread_state(nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  ERR_put_error(ERR_LIB_BN, 0, 100, kFile, 1);
  ERR_remove_state(0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
