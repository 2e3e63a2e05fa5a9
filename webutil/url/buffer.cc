#include "webutil/url/buffer.h"

#include <string.h>

#include <new>

#include "base/commandlineflags.h"
#include "base/logging.h"

DEFINE_bool(url_buffer_garbage, false,
            "NOTE: Not intended for use in production. True if you want to try to catch "
            "callers who depend on accessor and Assemble() pointers not changing during the "
            "lifetime of the URL object. This flag causes a new buffer to be allocated when "
            "the requested size is smaller or bigger. The old buffer is filled with garbage. "
            "See comments below.");

namespace webutil_url {

// The first block starts right behind the object, in the same allocation.
Arena::Arena(size_t first_block_size)
    : UnsafeArena(reinterpret_cast<char*>(this) + sizeof(Arena), first_block_size) {}

Arena::~Arena() {}

Arena* Arena::New(size_t n) { return new (n + 8) Arena(n + 8); }

// Through the global operator new, so that allocation counters see the one
// allocation a parse makes.
void* Arena::operator new(size_t size, size_t extra) { return ::operator new(size + extra); }

void Arena::operator delete(void* p) { ::operator delete(p); }

char* Arena::Alloc(size_t size, Buffer* buf) {
  CHECK(size > 0);
  if (buf->ptr() != nullptr) {
    if (buf->alloc() == size) return buf->ptr();
    if (FLAGS_url_buffer_garbage) {
      memset(buf->ptr(), '*', buf->alloc() - 1);
      buf->ptr()[buf->alloc() - 1] = '\0';
    } else if (size < buf->alloc()) {
      if (AdjustLastAlloc(buf->ptr(), size)) buf->set_alloc(size);
      return buf->ptr();
    } else if (AdjustLastAlloc(buf->ptr(), size)) {
      buf->set_alloc(size);
      return buf->ptr();
    }
  }
  buf->set_ptr_alloc(UnsafeArena::Alloc(size), size);
  return buf->ptr();
}

bool Arena::Shrink(size_t size, Buffer* buf) {
  if (size == 1) size = 0;
  if (size < buf->alloc()) {
    if (!AdjustLastAlloc(buf->ptr(), size)) return false;
    if (size == 0) {
      buf->init();
    } else {
      buf->set_alloc(size);
    }
    return true;
  }
  if (size == buf->alloc()) return true;
  LOG(FATAL) << "size " << size << " alloc " << buf->alloc();
}

void Arena::Clear(Buffer* buf) {
  if (!Shrink(0, buf)) buf->clear();
}

char* Arena::CopyString(StringPiece s, Buffer* buf) {
  if (s.data() == buf->ptr() && buf->ptr() != nullptr) return buf->ptr();
  if (s.empty()) {
    Clear(buf);
    return buf->ptr();
  }
  char* p = Alloc(s.size() + 1, buf);
  memmove(p, s.data(), s.size());
  buf->terminate(p + s.size());
  return p;
}

}  // namespace webutil_url
