#include "file/base/file_toc.h"

#include <string.h>

#include <string>

#include "crypto/md5/md5.h"
#include "file/base/sample_files.h"
#include "testing/test.h"

namespace {

std::string AllBytes() {
  std::string s;
  for (int round = 0; round < 3; ++round) {
    for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
  }
  return s;
}

std::string Hex(const unsigned char* d) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out.push_back(kDigits[d[i] >> 4]);
    out.push_back(kDigits[d[i] & 15]);
  }
  return out;
}

TEST_CASE("an embedded table holds its files sorted by name, with size, bytes and MD5") {
  const FileToc* toc = filetoc_test::sample_files_create();
  REQUIRE(filetoc_test::sample_files_size() == 3);
  struct Want {
    const char* name;
    std::string data;
    const char* md5;
  };
  const Want kWant[] = {
      {"all bytes.bin", AllBytes(), nullptr},
      {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"zeta/abc.txt", "abc", "900150983cd24fb0d6963f7d28e17f72"},
  };
  for (int i = 0; i < 3; ++i) {
    CAPTURE(i);
    const FileToc& e = toc[i];
    REQUIRE(e.name != nullptr);
    EXPECT(std::string(e.name) == kWant[i].name);
    REQUIRE(e.size == kWant[i].data.size());
    EXPECT(std::string(e.data, e.size) == kWant[i].data);
    EXPECT(e.data[e.size] == '\0');
    unsigned char digest[16];
    MD5(reinterpret_cast<const uint8_t*>(kWant[i].data.data()), kWant[i].data.size(), digest);
    EXPECT(Hex(e.md5digest) == Hex(digest));
    if (kWant[i].md5 != nullptr) EXPECT(Hex(e.md5digest) == kWant[i].md5);
  }
  for (int i = 1; i < 3; ++i) EXPECT(strcmp(toc[i - 1].name, toc[i].name) < 0);
  const FileToc& end = toc[3];
  EXPECT(end.name == nullptr);
  EXPECT(end.data == nullptr);
  EXPECT(end.size == 0);
  for (unsigned char b : end.md5digest) EXPECT(b == 0);
}

}  // namespace
