#include "crypto/directory.h"

#include <errno.h>

#include <set>
#include <string>

#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

std::set<std::string> ListAll(const std::string& path, int* end_errno) {
  std::set<std::string> names;
  TESSEL_DIR_CTX* ctx = nullptr;
  const char* name;
  while ((name = TESSEL_DIR_read(&ctx, path.c_str())) != nullptr) names.insert(name);
  *end_errno = errno;
  EXPECT_EQ(TESSEL_DIR_end(&ctx), 1);
  EXPECT_EQ(ctx, nullptr);
  return names;
}

TEST_CASE("TESSEL_DIR_read lists every entry, . and .. included, then null with errno 0") {
  testing::TempDir dir;
  int end_errno = -1;
  EXPECT_EQ(ListAll(dir.path(), &end_errno), (std::set<std::string>{".", ".."}));
  EXPECT_EQ(end_errno, 0);
  testing::WriteFileOrDie(dir.File("a.pem"), "x");
  testing::WriteFileOrDie(dir.File("b.0"), "y");
  EXPECT_EQ(ListAll(dir.path(), &end_errno), (std::set<std::string>{".", "..", "a.pem", "b.0"}));
}

TEST_CASE("TESSEL_DIR_read of a missing directory leaves no context and errno ENOENT") {
  testing::TempDir dir;
  TESSEL_DIR_CTX* ctx = nullptr;
  EXPECT_EQ(TESSEL_DIR_read(&ctx, dir.File("missing").c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(TESSEL_DIR_end(&ctx), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(TESSEL_DIR_read(nullptr, "."), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(TESSEL_DIR_read(&ctx, nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
