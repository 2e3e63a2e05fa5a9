#include "webutil/url/buffer.h"

#include <string.h>

#include <string>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace webutil_url {
namespace {

// Sets url_buffer_garbage for one scope.
class GarbageFlag {
 public:
  explicit GarbageFlag(bool on) : saved_(FLAGS_url_buffer_garbage) {
    FLAGS_url_buffer_garbage = on;
  }
  ~GarbageFlag() { FLAGS_url_buffer_garbage = saved_; }

 private:
  const bool saved_;
};

Buffer Unset() {
  Buffer b;
  b.init();
  return b;
}

TEST_CASE("Arena::New makes one allocation holding the object and its first block") {
  const int64_t before = testing::AllocationCount();
  Arena* arena = Arena::New(100);
  EXPECT(testing::AllocationCount() - before == 1);
  Buffer b = Unset();
  // 108 bytes of first block: room for a 100-byte reservation in place.
  arena->Alloc(100, &b);
  EXPECT(arena->block_count() == 1);
  EXPECT(testing::AllocationCount() - before == 1);
  delete arena;
}

TEST_CASE("Alloc with the size the buffer has keeps pointer and text, garbage flag or not") {
  for (const bool garbage : {false, true}) {
    CAPTURE(garbage);
    GarbageFlag flag(garbage);
    Arena* arena = Arena::New(512);
    Buffer b = Unset();
    arena->CopyString("abc", &b);
    char* p = b.ptr();
    EXPECT(arena->Alloc(4, &b) == p);
    EXPECT(std::string(b.str()) == "abc");
    delete arena;
  }
}

TEST_CASE("Alloc under url_buffer_garbage moves and fills the old memory with asterisks") {
  GarbageFlag flag(true);
  Arena* arena = Arena::New(512);
  Buffer b = Unset();
  arena->CopyString("abcdef", &b);
  char* old = b.ptr();
  char* p = arena->Alloc(3, &b);
  EXPECT(p != old);
  EXPECT(b.alloc() == 3u);
  EXPECT(memcmp(old, "******\0", 7) == 0);
  char* q = arena->Alloc(20, &b);
  EXPECT(q != p);
  EXPECT(memcmp(p, "**\0", 3) == 0);
  delete arena;
}

TEST_CASE("Alloc resizes the latest allocation in place and moves an older one only to grow") {
  Arena* arena = Arena::New(512);
  Buffer a = Unset();
  Buffer b = Unset();
  arena->Alloc(10, &a);
  char* pa = a.ptr();
  EXPECT(arena->Alloc(40, &a) == pa);  // latest: grows in place
  EXPECT(a.alloc() == 40u);
  EXPECT(arena->Alloc(5, &a) == pa);
  EXPECT(a.alloc() == 5u);
  arena->Alloc(10, &b);
  // a is no longer the latest allocation: a smaller size keeps the old
  // reservation, a larger one moves.
  EXPECT(arena->Alloc(3, &a) == pa);
  EXPECT(a.alloc() == 5u);
  char* moved = arena->Alloc(8, &a);
  EXPECT(moved != pa);
  EXPECT(a.alloc() == 8u);
  delete arena;
}

TEST_CASE("Shrink to 1 releases the latest allocation and fails on an older one") {
  Arena* arena = Arena::New(512);
  Buffer a = Unset();
  Buffer b = Unset();
  arena->CopyString("first", &a);
  arena->CopyString("second", &b);
  EXPECT_FALSE(arena->Shrink(1, &a));
  EXPECT(std::string(a.str()) == "first");
  EXPECT(arena->Shrink(4, &b));
  EXPECT(b.alloc() == 4u);
  EXPECT(arena->Shrink(4, &b));
  EXPECT(arena->Shrink(1, &b));
  EXPECT(b.ptr() == nullptr);
  EXPECT(b.len() == 0u);
  EXPECT(b.alloc() == 0u);
  delete arena;
}

TEST_CASE("Shrink to a size above the reservation is fatal") {
  EXPECT_DEATH(
      {
        Arena* arena = Arena::New(512);
        Buffer b = Unset();
        arena->CopyString("ab", &b);
        arena->Shrink(10, &b);
      },
      "size 10 alloc 3");
}

TEST_CASE("Alloc of size 0 is fatal") {
  EXPECT_DEATH(
      {
        Arena* arena = Arena::New(512);
        Buffer b = Unset();
        arena->Alloc(0, &b);
      },
      "Check failed: size > 0");
}

TEST_CASE("Clear releases the latest allocation, empties an older one, ignores an unset one") {
  Arena* arena = Arena::New(512);
  Buffer a = Unset();
  Buffer b = Unset();
  Buffer never = Unset();
  arena->CopyString("aaa", &a);
  arena->CopyString("bbb", &b);
  arena->Clear(&b);
  EXPECT(b.ptr() == nullptr);
  arena->Clear(&a);
  EXPECT(a.ptr() != nullptr);
  EXPECT(a.empty());
  EXPECT(a.alloc() == 4u);
  EXPECT(std::string(a.str()).empty());
  arena->Clear(&never);
  EXPECT(never.ptr() == nullptr);
  EXPECT(never.alloc() == 0u);
  delete arena;
}

TEST_CASE("CopyString copies with a terminator and leaves a view of its own memory alone") {
  Arena* arena = Arena::New(512);
  Buffer b = Unset();
  char* p = arena->CopyString(StringPiece("hello", 5), &b);
  EXPECT(std::string(p) == "hello");
  EXPECT(b.len() == 5u);
  EXPECT(b.alloc() == 6u);
  EXPECT(arena->CopyString(StringPiece(b.ptr(), 2), &b) == p);
  EXPECT(b.len() == 5u);
  EXPECT(std::string(b.str()) == "hello");
  arena->CopyString("", &b);
  EXPECT(b.empty());
  delete arena;
}

TEST_CASE("Buffer readers give empty text, never null, and search with -1 for absent") {
  Buffer b = Unset();
  EXPECT(b.str() != nullptr);
  EXPECT(std::string(b.str()).empty());
  EXPECT(std::string(b.str_old()).empty());
  char mem[16] = "?a=b&c";
  Buffer w(mem, sizeof(mem));
  EXPECT(w.len() == 0u);
  w.terminate(mem + 6);
  EXPECT(w.len() == 6u);
  EXPECT(std::string(w.str_old()) == "a=b&c");
  EXPECT(w.find('&') == 4);
  EXPECT(w.find('x') == -1);
  EXPECT(w.find(StringPiece("b&"), 1) == 3);
  EXPECT(w.rfind('a') == 1);
  EXPECT(w[2] == '=');
  EXPECT(StringPiece(w) == StringPiece("?a=b&c"));
}

TEST_CASE("FastEncoder appends pieces and buffers without a terminator") {
  char mem[8];
  memset(mem, 'x', sizeof(mem));
  FastEncoder e(mem, sizeof(mem));
  e.putsp_without_null("ab");
  e.putsp_without_null("c");
  char text[] = "de";
  Buffer b(text, 3);
  b.set_len(2);
  e.putbuf_without_null(b);
  EXPECT(e.length() == 5u);
  EXPECT(memcmp(mem, "abcdex", 6) == 0);
}

}  // namespace
}  // namespace webutil_url
