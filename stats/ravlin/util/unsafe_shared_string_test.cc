#include "stats/ravlin/util/unsafe_shared_string.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/malloc_extension.h"
#include "stats/ravlin/util/counting_allocator.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace util {
namespace {

int64 Block(size_t length) {
  return static_cast<int64>(MallocExtension::instance()->GetEstimatedAllocatedSize(length + 25));
}

TEST_CASE("a default UnsafeSharedString before StaticInit dies") {
  if (!::testing::RunningInFreshProcess("a default UnsafeSharedString before StaticInit dies")) {
    return;
  }
  EXPECT_DEATH(UnsafeSharedString(), "Check failed: empty_obj_ != nullptr ");
  UnsafeSharedString::StaticInit();
  EXPECT_EQ(UnsafeSharedString().AsStringPiece(), "");
}

TEST_CASE("interning keeps one counted copy per text and frees it with its last handle") {
  UnsafeSharedString::StaticInit();
  UnsafeSharedStringTable table;
  const int64 empty_table = table.BytesUsed();
  {
    UnsafeSharedString a = table.Intern("method");
    UnsafeSharedString b = table.Intern(PreHashedStringPiece("method"));
    EXPECT(a == b);
    EXPECT_EQ(a.data()->refcount(), 2);
    EXPECT_EQ(a.AsStringPiece(), "method");
    EXPECT_EQ(a.hash64(), PreHashedStringPiece("method").hash64());
    EXPECT_EQ(a.AsPreHashedStringPiece().hash64(), a.hash64());
    EXPECT_EQ(a.data()->data()[6], '\0');
    EXPECT_EQ(table.BytesUsed(), empty_table + Block(6));
    UnsafeSharedString c = table.Intern("caller");
    EXPECT(a != c);
    EXPECT_EQ(table.BytesUsed(), empty_table + Block(6) + Block(6));
    c = a;  // releases "caller"
    EXPECT_EQ(a.data()->refcount(), 3);
    EXPECT_EQ(table.BytesUsed(), empty_table + Block(6));
    std::multiset<std::string> texts;
    table.ForEach([&](StringPiece s) { texts.insert(s.ToString()); });
    EXPECT_EQ(texts, std::multiset<std::string>{"method"});
  }
  EXPECT_EQ(table.BytesUsed(), empty_table);
  // Interned again: a fresh object, counted again.
  UnsafeSharedString again = table.Intern("method");
  EXPECT_EQ(again.data()->refcount(), 1);
  EXPECT_EQ(table.BytesUsed(), empty_table + Block(6));
}

TEST_CASE("a text whose hash equals an interned text's receives that text's object") {
  UnsafeSharedString::StaticInit();
  UnsafeSharedStringTable table;
  char first[] = "alpha";
  char second[] = "alpha";
  const PreHashedStringPiece a(first);
  const PreHashedStringPiece b(second);
  second[0] = 'X';  // same hash as "alpha", other bytes
  UnsafeSharedString interned = table.Intern(a);
  UnsafeSharedString collided = table.Intern(b);
  EXPECT(interned == collided);
  EXPECT_EQ(collided.AsStringPiece(), "alpha");
}

TEST_CASE("the interned empty text is an ordinary object, not the shared empty one") {
  UnsafeSharedString::StaticInit();
  UnsafeSharedStringTable table;
  const UnsafeSharedString shared;
  EXPECT_EQ(shared.hash64(), internal::kEmptyHash);
  const int refs = shared.data()->refcount();
  {
    UnsafeSharedString copy = shared;
    UnsafeSharedString other = copy;
    EXPECT_EQ(shared.data()->refcount(), refs);  // never counted
  }
  const int64 before = table.BytesUsed();
  UnsafeSharedString interned = table.Intern("");
  EXPECT(interned != shared);
  EXPECT_EQ(interned.hash64(), shared.hash64());
  EXPECT_EQ(interned.data()->refcount(), 1);
  EXPECT_EQ(table.BytesUsed(), before + Block(0));
}

TEST_CASE("UnsafeSharedPtr counts copies and assignments, and moves without counting") {
  UnsafeSharedString::StaticInit();
  UnsafeSharedStringTable table;
  UnsafeSharedString a = table.Intern("k");
  internal::UnsafeSharedStringData* data = a.data();
  UnsafeSharedPtr<internal::UnsafeSharedStringData> p(data);
  EXPECT_EQ(data->refcount(), 2);
  p = data;  // the same pointer: nothing changes
  EXPECT_EQ(data->refcount(), 2);
  UnsafeSharedPtr<internal::UnsafeSharedStringData> q(std::move(p));
  EXPECT(p.get() == nullptr);
  EXPECT_EQ(data->refcount(), 2);
  UnsafeSharedPtr<internal::UnsafeSharedStringData> r;
  r = std::move(q);
  EXPECT_EQ(data->refcount(), 2);
  EXPECT(r == data);
  r = nullptr;
  EXPECT_EQ(data->refcount(), 1);
  UnsafeSharedString moved = std::move(a);
  EXPECT_EQ(data->refcount(), 1);
  EXPECT(moved.data() == data);
}

TEST_CASE("an interned string's handle hashes it again when it becomes a pre-hashed piece") {
  UnsafeSharedString::StaticInit();
  UnsafeSharedStringTable table;
  UnsafeSharedString s = table.Intern("value");
  char* bytes = const_cast<char*>(s.data()->data());
  EXPECT_DEATH((bytes[0] = 'V', (void)s.AsPreHashedStringPiece()), "Hash mismatch: Value");
}

}  // namespace
}  // namespace util
}  // namespace stats_ravlin
