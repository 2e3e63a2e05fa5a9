#include "iobuffer/iobuffer.h"

#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <memory>

#include "base/c_locale.h"
#include "base/logging.h"
#include "base/strerror.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/memblock.h"
#include "util/vorl/stl_util.h"

namespace {

// I/O vectors of one read (each a block's append room) and one write.
const int kMaxReadVectors = 4;
const int kMaxWriteVectors = 16;
// scratch_ keeps a smaller buffer when cleared.
const size_t kKeptScratchCapacity = 512;
// printf formats this much on the stack.
const int kPrintfStackBuffer = 256;
// A format whose rendering fails is retried in heap buffers that double up
// to this size, then given up: the failure does not depend on the room.
const size_t kMaxPrintfRetryBuffer = 1 << 20;

// Formats under the "C" locale for the life of the object (uselocale is
// per thread).
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(base::CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }

 private:
  const locale_t previous_;
};

// The first CR or LF in [p, limit), or limit: the scan behind every line
// read, 16 bytes (32 with AVX2) at a time.
const char* FindLineEndPortable(const char* p, const char* limit) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; limit - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < limit && *p != '\n' && *p != '\r') ++p;
  return p;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) const char* FindLineEndAvx2(const char* p, const char* limit) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  for (; limit - p >= 32; p += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const int mask = _mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, lf), _mm256_cmpeq_epi8(bytes, cr)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return FindLineEndPortable(p, limit);
}

// Read once at load; a line read before that takes the portable scan.
const bool has_avx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

const char* FindLineEnd(const char* p, const char* limit) {
#if defined(__x86_64__)
  if (has_avx2) return FindLineEndAvx2(p, limit);
#endif
  return FindLineEndPortable(p, limit);
}

}  // namespace

IOBuffer::IOBuffer(int max_block_size, int prepend_size, int initial_block_size)
    : buffer_(max_block_size, prepend_size, initial_block_size),
      readpos_(&buffer_),
      pinpos_(nullptr),
      last_read_(0),
      max_readfd_length_(-1),
      pending_line_feed_(false) {}

IOBuffer::~IOBuffer() {
  delete pinpos_;
  readpos_.Clear();
}

void IOBuffer::ClearScratch() { STLClearIfBig(&scratch_, kKeptScratchCapacity); }

void IOBuffer::Clear() {
  delete pinpos_;
  pinpos_ = nullptr;
  buffer_.Clear();
  pending_line_feed_ = false;
  last_read_ = 0;
  ClearScratch();
}

void IOBuffer::Swap(IOBuffer& other) {
  if (&other == this) return;
  // The positions (read ends and pins) go with their bytes.
  buffer_.Swap(&other.buffer_);
  readpos_.Swap(&other.readpos_);
  std::swap(pinpos_, other.pinpos_);
  std::swap(max_readfd_length_, other.max_readfd_length_);
  std::swap(pending_line_feed_, other.pending_line_feed_);
  std::swap(last_read_, other.last_read_);
}

void IOBuffer::SetReadPosition(const DataPosition& p) {
  readpos_ = p;
  SetLastRead(0);
}

void IOBuffer::Unread() {
  readpos_.Retract(last_read_);
  last_read_ = 0;
  pending_line_feed_ = false;
}

const char* IOBuffer::Read(int64 length) {
  assert(length >= 0);
  if (Length() < length) return nullptr;
  SetLastRead(length);
  const char* data = readpos_.Peek(length, &scratch_);
  readpos_.Advance(length);
  return data;
}

StringPiece IOBuffer::ReadAtMost(int64 n) {
  const int64 length = n < 0 ? Length() : std::min(n, Length());
  return StringPiece(Read(length), length);
}

StringPiece IOBuffer::ReadFast(int64 n) {
  const StringPiece piece = readpos_.PeekFast();
  if (piece.empty()) return StringPiece();
  const int64 length = n < 0 || n > piece.size() ? piece.size() : n;
  SetLastRead(length);
  readpos_.Advance(length);
  return StringPiece(piece.data(), length);
}

int64 IOBuffer::Skip(int64 length) {
  assert(length >= 0);
  const int64 n = std::min(length, Length());
  SetLastRead(n);
  readpos_.Advance(n);
  return n;
}

bool IOBuffer::ReadToBufferN(char* dst, int64 n) {
  if (!readpos_.ReadToBuffer(dst, n)) return false;
  SetLastRead(0);
  return true;
}

void IOBuffer::ReadToString(std::string* s) {
  readpos_.ReadToString(s, Length());
  SetLastRead(0);
}

int64 IOBuffer::Index(char c) const { return IndexN(c, kint64max); }

int64 IOBuffer::IndexN(char c, int64 limit) const {
  assert(limit >= 0);
  DataPosition pos(readpos_, DataPosition::kThreadCompatible);
  for (int64 offset = 0; offset < limit;) {
    const StringPiece piece = pos.PeekFast();
    if (piece.empty()) break;
    const int64 n = std::min(piece.size(), limit - offset);
    const void* found = memchr(piece.data(), c, static_cast<size_t>(n));
    if (found != nullptr) return offset + (static_cast<const char*>(found) - piece.data());
    offset += n;
    pos.Advance(n);
  }
  return -1;
}

StringPiece IOBuffer::ReadUntil(char c) {
  const int64 i = Index(c);
  if (i < 0) return StringPiece();
  return StringPiece(Read(i + 1), i + 1);
}

// A line ends at its first CR or LF: a LF right after that CR belongs to
// the end, and a CR that is the last unread byte makes the next append
// skip a LF.
StringPiece IOBuffer::ReadLine() {
  // Mostly the end lies in the current block, before its last byte: the
  // line is taken in place.
  const StringPiece piece = readpos_.PeekFast();
  const char* const limit = piece.data() + piece.size();
  const char* end = FindLineEnd(piece.data(), limit);
  if (PREDICT_TRUE(end < limit && (*end == '\n' || end + 1 < limit))) {
    const int64 length = end - piece.data();
    const int64 consumed = length + (*end == '\r' && end[1] == '\n' ? 2 : 1);
    SetLastRead(consumed);
    readpos_.Advance(consumed);
    return StringPiece(piece.data(), length);
  }
  return ReadLineAcrossBlocks(piece, end);
}

// The blocks after the current piece are walked for the end (the piece
// itself is not scanned again), and the line is read in one piece,
// assembled when it straddles blocks.
StringPiece IOBuffer::ReadLineAcrossBlocks(StringPiece piece, const char* found) {
  if (piece.empty()) return StringPiece();
  DataPosition pos(readpos_, DataPosition::kThreadCompatible);
  int64 offset = 0;
  StringPiece next = piece;
  while (found == next.data() + next.size()) {
    offset += next.size();
    pos.Advance(next.size());
    next = pos.PeekFast();
    if (next.empty()) return StringPiece();
    found = FindLineEnd(next.data(), next.data() + next.size());
  }
  const int64 length = offset + (found - next.data());
  int64 consumed = length + 1;
  if (*found == '\r') {
    pos.Advance(found - next.data() + 1);
    const StringPiece after = pos.PeekFast();
    if (after.empty()) {
      pending_line_feed_ = true;
    } else if (after[0] == '\n') {
      ++consumed;
    }
  }
  return StringPiece(Read(consumed), length);
}

const char* IOBuffer::ReadLine(int* len) {
  const StringPiece line = ReadLine();
  if (line.data() != nullptr && line.size() <= INT_MAX) {
    *len = static_cast<int>(line.size());
    return line.data();
  }
  if (line.data() != nullptr) Unread();
  *len = 0;
  return nullptr;
}

const char* IOBuffer::ReadHTTPLine(int* len, int* eol_len) {
  const int64 i = IndexN('\n', INT_MAX);
  if (i < 0) return nullptr;
  const char* line = Read(i + 1);
  const int end_length = i >= 1 && line[i - 1] == '\r' ? 2 : 1;
  if (len != nullptr) {
    *len = static_cast<int>(i + 1 - end_length);
    if (eol_len != nullptr) *eol_len = end_length;
  }
  return line;
}

bool IOBuffer::PrefixMatch(const char* s, int64 n, bool consume) {
  SetLastRead(0);
  if (Length() < n) return false;
  DataPosition pos(readpos_, DataPosition::kThreadCompatible);
  for (int64 done = 0; done < n;) {
    const StringPiece piece = pos.PeekFast();
    const int64 k = std::min(piece.size(), n - done);
    if (memcmp(piece.data(), s + done, static_cast<size_t>(k)) != 0) return false;
    pos.Advance(k);
    done += k;
  }
  if (consume) {
    readpos_.Advance(n);
    last_read_ = n;
  }
  return true;
}

bool IOBuffer::SuffixMatch(const char* s, int64 slen, bool remove) {
  assert(slen >= 0);
  if (Length() < slen) return false;
  DataPosition pos(readpos_, DataPosition::kThreadCompatible);
  pos.Advance(Length() - slen);
  for (int64 done = 0; done < slen;) {
    const StringPiece piece = pos.PeekFast();
    const int64 k = std::min(piece.size(), slen - done);
    if (memcmp(piece.data(), s + done, static_cast<size_t>(k)) != 0) return false;
    pos.Advance(k);
    done += k;
  }
  if (remove) buffer_.RemoveLast(slen);
  return true;
}

bool IOBuffer::TruncateToLength(int64 length) {
  assert(length >= 0);
  if (Length() < length) return false;
  buffer_.RemoveLast(Length() - length);
  return true;
}

std::string IOBuffer::ToString() const {
  std::string s;
  DataPosition pos(readpos_, DataPosition::kThreadCompatible);
  pos.ReadToString(&s, Length());
  return s;
}

Cord IOBuffer::ToCord() const {
  Cord cord;
  CordByteSink sink(&cord);
  DataPosition pos(readpos_, DataPosition::kThreadCompatible);
  pos.CopyTo(&sink, static_cast<size_t>(Length()));
  return cord;
}

std::string IOBuffer::DebugString() const {
  return "Current block:\n  " + readpos_.DebugString() + "\nAll blocks:\n  " +
         buffer_.DebugString();
}

void IOBuffer::SetPin() {
  assert(!is_pinned());
  SetLastRead(0);
  pinpos_ = new DataPosition(readpos_);
}

void IOBuffer::UnreadToPin() {
  if (pinpos_ == nullptr) return;
  readpos_ = *pinpos_;
  last_read_ = 0;
  pending_line_feed_ = false;
}

void IOBuffer::ClearPin() {
  delete pinpos_;
  pinpos_ = nullptr;
  DataPosition latest_read(readpos_);
  latest_read.Retract(last_read_);
  buffer_.RemoveBefore(latest_read);
}

void IOBuffer::SkipPendingLineFeed() {
  if (IsEmpty()) return;
  pending_line_feed_ = false;
  if (readpos_.PeekFast()[0] == '\n') {
    readpos_.Advance(1);
    ++last_read_;
  }
}

void IOBuffer::printf(const char* format, ...) {
  ScopedCLocale c_locale;
  va_list ap;
  va_start(ap, format);
  char space[kPrintfStackBuffer];
  va_list copy;
  va_copy(copy, ap);
  const int result = vsnprintf(space, sizeof space, format, copy);
  va_end(copy);
  if (result >= 0 && result < kPrintfStackBuffer) {
    buffer_.Append(space, static_cast<size_t>(result));
  } else if (result >= 0) {
    // Long output goes straight into the buffer, with room for the NUL.
    char* area = buffer_.AppendN(static_cast<int64>(result) + 1);
    va_copy(copy, ap);
    const int checkresult = vsnprintf(area, static_cast<size_t>(result) + 1, format, copy);
    va_end(copy);
    CHECK(checkresult == result) << ": Inconsistent result from vsnprintf";
    buffer_.RemoveLast(1);
  } else {
    // The C library could not render the format; try larger buffers for a
    // while, as some renderers fail on a short one.
    bool done = false;
    for (size_t length = 2 * kPrintfStackBuffer; length <= kMaxPrintfRetryBuffer && !done;
         length *= 2) {
      std::unique_ptr<char[]> heap(new char[length]);
      va_copy(copy, ap);
      const int retried = vsnprintf(heap.get(), length, format, copy);
      va_end(copy);
      if (retried >= 0 && static_cast<size_t>(retried) < length) {
        buffer_.Append(heap.get(), static_cast<size_t>(retried));
        done = true;
      }
    }
    if (!done) {
      LOG(ERROR) << "IOBuffer::printf: cannot format \"" << format << "\" (" << StrError(errno)
                 << "); nothing appended";
    }
  }
  va_end(ap);
  SnarfLineFeed();
}

void IOBuffer::AppendMemBlock(MemBlock* b) {
  buffer_.AppendMemBlock(b);
  SnarfLineFeed();
}

void IOBuffer::AppendRawBlock(const char* data, int64 n) {
  buffer_.AppendRawBlock(data, n);
  SnarfLineFeed();
}

void IOBuffer::AppendStringDestructive(std::string* s) {
  std::string* bytes = new std::string;
  bytes->swap(*s);
  buffer_.AppendMemBlock(new StringDataMemBlock(bytes));
  SnarfLineFeed();
}

void IOBuffer::AppendCord(const Cord& cord) {
  CordReader reader(cord);
  reader.CopyTo(&buffer_, cord.size());
}

void IOBuffer::AppendIOBuffer(IOBuffer* buf) {
  assert(buf != __null);
  assert(this != buf);
  assert(!buf->is_pinned());
  buf->SetLastRead(0);
  buffer_.AppendBuffer(&buf->buffer_);
  SnarfLineFeed();
}

void IOBuffer::AppendIOBufferN(IOBuffer* src, int64 n) {
  assert(src != __null);
  assert(this != src);
  assert(n >= 0);
  assert(src->LengthAtLeast(n));
  assert(!src->is_pinned());
  src->SetLastRead(0);
  if (n == 0) return;
  buffer_.AppendBufferN(&src->buffer_, n);
  src->readpos_.Reset(&src->buffer_);
  SnarfLineFeed();
}

void IOBuffer::AppendIOBufferNonDestructive(const IOBuffer& buf) {
  AppendIOBufferNonDestructiveN(buf, buf.Length());
}

void IOBuffer::AppendIOBufferNonDestructiveN(const IOBuffer& buf, int64 n) {
  assert(this != &buf);
  assert(n >= 0);
  assert(buf.LengthAtLeast(n));
  const int64 length = buf.Length();
  DataPosition pos(buf.readpos_);
  buffer_.CopyFrom(&pos, n);
  CHECK(length == buf.Length()) << length << " != " << buf.Length();
}

void IOBuffer::PrependString(StringPiece s) {
  assert(pinpos_ == __null);
  SetLastRead(0);
  buffer_.Prepend(s.data(), s.size());
  readpos_.Reset(&buffer_);
  pending_line_feed_ = false;
}

int64 IOBuffer::GetMaxReadLength(int64 bytes_want_to_read) const {
  assert(bytes_want_to_read >= 0);
  if (max_readfd_length_ < 0) return bytes_want_to_read;
  const int64 room = max_readfd_length_ - Length();
  return bytes_want_to_read < room ? bytes_want_to_read : room;
}

int64 IOBuffer::ReadFD(int fd, int64 to_read) {
  if (to_read < 0) LOG(FATAL) << "Invalid length: " << to_read;
  const int64 desired_length = to_read;
  int64 limit = GetMaxReadLength(to_read);
  const int64 length = limit;
  assert(length <= desired_length);
  if (to_read > 0 && limit <= 0) {
    errno = EXFULL;
    return -1;
  }
  int64 total = 0;
  int vectors = 1;
  while (limit > 0) {
    // Each vector is one block's append room, reserved in the buffer before
    // the call and trimmed after it.
    struct iovec iov[kMaxReadVectors];
    int used = 0;
    int64 reserved = 0;
    while (used < vectors && reserved < limit) {
      buffer_.GrowAppendRegion();
      int64 n = buffer_.AppendRegionSize();
      CHECK(n > 0);
      n = std::min(n, limit - reserved);
      iov[used].iov_base = buffer_.AppendN(n);
      iov[used].iov_len = static_cast<size_t>(n);
      ++used;
      reserved += n;
    }
    ssize_t result;
    do {
      result = used == 1 ? read(fd, iov[0].iov_base, iov[0].iov_len) : readv(fd, iov, used);
    } while (result < 0 && errno == EINTR);
    if (result <= 0) {
      const int saved_errno = errno;
      buffer_.RemoveLast(reserved);
      errno = saved_errno;
      if (total == 0) total = result;
      break;
    }
    if (result < reserved) {
      buffer_.RemoveLast(reserved - result);
      vectors = 1;
    } else {
      vectors = std::min(vectors + 1, kMaxReadVectors);
    }
    limit -= result;
    total += result;
  }
  SnarfLineFeed();
  return total;
}

int64 IOBuffer::WriteFD(int fd, int64 length) {
  if (length < 0) LOG(FATAL) << "Invalid length: " << length;
  int64 total = 0;
  int64 failure = 0;
  int saved_errno = 0;
  while (total < length) {
    struct iovec iov[kMaxWriteVectors];
    int used = 0;
    DataPosition pos(readpos_, DataPosition::kThreadCompatible);
    for (int64 wanted = length - total; used < kMaxWriteVectors && wanted > 0; ++used) {
      const StringPiece piece = pos.PeekFast();
      if (piece.empty()) break;
      const int64 n = std::min(piece.size(), wanted);
      iov[used].iov_base = const_cast<char*>(piece.data());
      iov[used].iov_len = static_cast<size_t>(n);
      pos.Advance(n);
      wanted -= n;
    }
    if (used == 0) {
      assert(readpos_.Available() == 0);
      break;
    }
    ssize_t result;
    do {
      result = used == 1 ? write(fd, iov[0].iov_base, iov[0].iov_len) : writev(fd, iov, used);
    } while (result < 0 && errno == EINTR);
    if (result <= 0) {
      saved_errno = errno;
      if (total == 0) failure = result;
      break;
    }
    readpos_.Advance(result);
    total += result;
  }
  if (pinpos_ == nullptr && readpos_.IsEmpty()) {
    buffer_.Clear();
    ClearScratch();
  }
  SetLastRead(0);
  if (total == 0 && failure < 0) {
    errno = saved_errno;
    return failure;
  }
  return total;
}
