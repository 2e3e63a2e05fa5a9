#include "util/os/core/image_info.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/commandlineflags_argv.h"
#include "base/tavrel_initializer.h"
#include "testing/death.h"
#include "testing/test.h"

// Outside any anonymous namespace: the macro declares the initializer.
void RunImageInfoInitializer() {
  REQUIRE_MODULE_INITIALIZED(util_os_core_image_info_initializer);
}

namespace util_os_core {
namespace {

bool IsLowerHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

const ImageInfo* LibC(const std::vector<ImageInfo>& images) {
  for (const ImageInfo& image : images) {
    if (image.path.find("/libc.so") != std::string::npos) return &image;
  }
  return nullptr;
}

TEST_CASE("the program comes first, named from argv[0] through realpath") {
  const char* argv[] = {"/proc/self/exe"};
  ResetArgv(1, argv);
  std::vector<ImageInfo> images(1);  // not cleared
  EXPECT(GetImageInfo(&images));
  REQUIRE_GE(images.size(), 3u);
  char resolved[PATH_MAX];
  REQUIRE(realpath("/proc/self/exe", resolved) != nullptr);
  EXPECT_EQ(images[1].path, resolved);
  FLAGS_util_os_core_image_info_use_realpath = false;
  std::vector<ImageInfo> unresolved;
  GetImageInfo(&unresolved);
  FLAGS_util_os_core_image_info_use_realpath = true;
  EXPECT_EQ(unresolved[0].path, "/proc/self/exe");
}

TEST_CASE("images carry their build identifier and the range of their first segment") {
  std::vector<ImageInfo> images;
  GetImageInfo(&images);
  const ImageInfo* libc = LibC(images);
  REQUIRE(libc != nullptr);
  EXPECT_GT(libc->size, 0u);
  // The program's identifier sits in its second note segment.
  EXPECT_EQ(images[0].build_id.size(), 40u);
  EXPECT_EQ(libc->build_id.size(), 40u);  // a 20-byte descriptor
  EXPECT(IsLowerHex(libc->build_id));
  EXPECT_EQ(libc->offset, 0u);
  bool vdso = false;
  for (const ImageInfo& image : images) {
    if (image.path.find("vdso") != std::string::npos) vdso = true;
  }
  EXPECT(vdso);
}

TEST_CASE("a stack of depth 0 gives only the base URL and the empty parts") {
  void* stack[1] = {nullptr};
  const std::string url = GetSymbolizeURL(stack, 0);
  EXPECT_EQ(url, "https://symbolize.invalid/r/?trace=&map=");
  EXPECT_DEATH(GetSymbolizeURL(nullptr, 0), "'stack' Must be non NULL");
}

TEST_CASE("trace addresses after the first point back into their call") {
  void* stack[3] = {reinterpret_cast<void*>(0x1000), reinterpret_cast<void*>(0x2001),
                    nullptr};
  const std::string url = GetSymbolizeURL(stack, 3);
  EXPECT_EQ(url.substr(0, url.find("&map=")), "https://symbolize.invalid/r/?trace=1000,2000,0");
}

TEST_CASE("the start-up table maps the images the stack falls in, in table order") {
  RunImageInfoInitializer();
  const LinkerBuildID* const* table = SignalSafeInitialLinkerBuildIDs();
  REQUIRE(table != nullptr);
  std::vector<ImageInfo> images;
  GetImageInfo(&images);
  size_t n = 0;
  for (; table[n] != nullptr; ++n) {
    REQUIRE_LT(n, images.size());
    EXPECT_EQ(std::string(table[n]->build_id), images[n].build_id);
    EXPECT_EQ(table[n]->start_address, images[n].start_address);
  }
  EXPECT_EQ(n, images.size());

  const ImageInfo* libc = LibC(images);
  const ImageInfo* program = &images[0];
  REQUIRE(libc != nullptr);
  // Two addresses in libc, one in the program: two map entries, program first.
  const void* stack[3] = {reinterpret_cast<const void*>(libc->start_address + 16),
                          reinterpret_cast<const void*>(program->start_address + 1),
                          reinterpret_cast<const void*>(libc->start_address + 32)};
  const std::string url = GetSymbolizeURL(stack, 3);
  char expected[400];
  snprintf(expected, sizeof expected, "&map=%s:%lx-%lx,%s:%lx-%lx", program->build_id.c_str(),
           static_cast<unsigned long>(program->start_address),
           static_cast<unsigned long>(program->start_address + program->size),
           libc->build_id.c_str(), static_cast<unsigned long>(libc->start_address),
           static_cast<unsigned long>(libc->start_address + libc->size));
  EXPECT_EQ(url.substr(url.find("&map=")), expected);
}

}  // namespace
}  // namespace util_os_core
