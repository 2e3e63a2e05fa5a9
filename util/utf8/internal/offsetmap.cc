#include "util/utf8/internal/offsetmap.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/rate_limited_logging.h"
#include "base/vlog_is_on.h"
#include "util/utf8/internal/unilib.h"

namespace {

// Display characters of the four operations: prefix, copy, insert, delete.
constexpr char kOpChar[] = "&=+-";

inline bool Tracing() { return FLAGS_v > 2; }

inline int Clamp(int64_t x) {
  if (x > kint32max) return kint32max;
  if (x < -kint32max - 1) return -kint32max - 1;
  return static_cast<int>(x);
}

// The start of the UTF-8 character of base[0, ...) that contains offset p
// (p itself when it is a character boundary).
int AlignDown(const char* base, int p) {
  if (p <= 0) return p;
  const char* const target = base + p;
  const char* q = target - 1;
  while (q > base && UniLib::IsTrailByte(*q)) --q;
  if (UniLib::IsTrailByte(*q)) return 0;  // ran into the base on trail bytes
  if (q + UniLib::OneCharLen(q) == target) return p;
  return static_cast<int>(q - base);
}

}  // namespace

OffsetMap::OffsetMap() {
  Clear();
  if (Tracing()) fprintf(stderr, "New ");
}

OffsetMap::~OffsetMap() = default;

void OffsetMap::Clear() {
  op_string_.clear();
  pending_op_ = kCopyOp;
  pending_length_ = 0;
  next_op_index_ = 0;
  current_lo_aoffset_ = 0;
  current_hi_aoffset_ = 0;
  current_lo_aprimeoffset_ = 0;
  current_hi_aprimeoffset_ = 0;
  current_diff_ = 0;
}

void OffsetMap::Reset() {
  MaybeFlushAll();
  next_op_index_ = 0;
  current_lo_aoffset_ = 0;
  current_hi_aoffset_ = 0;
  current_lo_aprimeoffset_ = 0;
  current_hi_aprimeoffset_ = 0;
  current_diff_ = 0;
}

void OffsetMap::Trace(const char* what, int n) const {
  fprintf(stderr, "%s(%u) ", what, static_cast<unsigned>(n));
}

void OffsetMap::Append(MapOp op, int n) {
  if (n <= 0) return;
  if (pending_op_ == op) {
    pending_length_ += static_cast<uint32_t>(n);
  } else {
    Flush();
    pending_op_ = op;
    pending_length_ = static_cast<uint32_t>(n);
  }
}

void OffsetMap::Copy(int n) {
  if (Tracing()) Trace("Copy", n);
  Append(kCopyOp, n);
}

void OffsetMap::Insert(int n) {
  if (Tracing()) Trace("Insert", n);
  Append(kInsertOp, n);
}

void OffsetMap::Delete(int n) {
  if (Tracing()) Trace("Delete", n);
  Append(kDeleteOp, n);
}

void OffsetMap::Emit(MapOp op, int digit) {
  op_string_.push_back(static_cast<char>((op << 6) | (digit & 0x3F)));
}

void OffsetMap::Flush() {
  if (pending_length_ == 0) return;
  const uint32_t length = pending_length_;
  if (length > 0x3F) {
    // Base-64 digits from the most significant nonzero one on.
    bool started = false;
    for (int shift = 30; shift > 0; shift -= 6) {
      const int digit = (length >> shift) & 0x3F;
      if (digit != 0) started = true;
      if (started) Emit(kPrefixOp, digit);
    }
  }
  Emit(pending_op_, length & 0x3F);
  pending_length_ = 0;
}

void OffsetMap::FlushAll() {
  Copy(1);
  Flush();
  if (Tracing()) {
    fprintf(stderr, "FlushAll: ");
    DumpString();
  }
}

void OffsetMap::MaybeFlushAll() {
  if (pending_length_ > 0 || op_string_.empty()) FlushAll();
}

void OffsetMap::MoveRight() {
  current_diff_ += (current_hi_aprimeoffset_ - current_lo_aprimeoffset_) -
                   (current_hi_aoffset_ - current_lo_aoffset_);
  current_lo_aoffset_ = current_hi_aoffset_;
  current_lo_aprimeoffset_ = current_hi_aprimeoffset_;
  if (AtEnd()) {
    LOG_EVERY_N_SEC(ERROR, 1) << "OffsetMap::MoveRight() above offset max";
    current_hi_aoffset_ = kint32max;
    current_hi_aprimeoffset_ = kint32max;
    return;
  }
  int64_t length = 0;
  int op = kPrefixOp;
  while (!AtEnd()) {
    const unsigned char c = static_cast<unsigned char>(op_string_[next_op_index_++]);
    length = (length << 6) + (c & 0x3F);
    op = c >> 6;
    if (op != kPrefixOp) break;
  }
  const int n = Clamp(length);
  switch (op) {
    case kCopyOp:
      current_hi_aoffset_ = Clamp(int64_t{current_lo_aoffset_} + n);
      current_hi_aprimeoffset_ = Clamp(int64_t{current_lo_aprimeoffset_} + n);
      break;
    case kInsertOp:
      current_hi_aoffset_ = current_lo_aoffset_;
      current_hi_aprimeoffset_ = Clamp(int64_t{current_lo_aprimeoffset_} + n);
      break;
    case kDeleteOp:
      current_hi_aoffset_ = Clamp(int64_t{current_lo_aoffset_} + n);
      current_hi_aprimeoffset_ = current_lo_aprimeoffset_;
      break;
    default:
      LOG(ERROR) << "OffsetMap::MoveRight() unknown operator " << op;
      current_hi_aoffset_ = current_lo_aoffset_;
      current_hi_aprimeoffset_ = current_lo_aprimeoffset_;
      break;
  }
  if (Tracing()) {
    fprintf(stderr, "MoveRight\n");
    DumpWindow();
  }
}

void OffsetMap::MoveLeft() {
  // Past the end the current range has no bytes of its own: the range
  // before it is the last one encoded.
  const bool past_end = AtEnd() && current_hi_aoffset_ == kint32max &&
                        current_hi_aprimeoffset_ == kint32max;
  current_hi_aoffset_ = current_lo_aoffset_;
  current_hi_aprimeoffset_ = current_lo_aprimeoffset_;
  // Back to the first byte of the current range.
  int index = next_op_index_;
  if (!past_end) {
    --index;
    while (index > 0 &&
           (static_cast<unsigned char>(op_string_[index - 1]) >> 6) == kPrefixOp) {
      --index;
    }
  }
  if (index <= 0) {
    LOG(ERROR) << "OffsetMap::MoveLeft() below offset 0";
    next_op_index_ = 0;
    current_lo_aoffset_ = 0;
    current_hi_aoffset_ = 0;
    current_lo_aprimeoffset_ = 0;
    current_hi_aprimeoffset_ = 0;
    current_diff_ = 0;
    MoveRight();
    return;
  }
  // The byte before it is the previous range's operation byte; its prefix
  // bytes hold the higher digits.
  next_op_index_ = index;
  int i = index - 1;
  const unsigned char c = static_cast<unsigned char>(op_string_[i]);
  const int op = c >> 6;
  int64_t length = c & 0x3F;
  int shift = 6;
  while (i > 0 && (static_cast<unsigned char>(op_string_[i - 1]) >> 6) == kPrefixOp) {
    --i;
    length += int64_t{static_cast<unsigned char>(op_string_[i]) & 0x3F} << shift;
    shift += 6;
  }
  const int n = Clamp(length);
  switch (op) {
    case kCopyOp:
      current_lo_aoffset_ = current_hi_aoffset_ - n;
      current_lo_aprimeoffset_ = current_hi_aprimeoffset_ - n;
      break;
    case kInsertOp:
      current_lo_aoffset_ = current_hi_aoffset_;
      current_lo_aprimeoffset_ = current_hi_aprimeoffset_ - n;
      current_diff_ -= n;
      break;
    case kDeleteOp:
      current_lo_aoffset_ = current_hi_aoffset_ - n;
      current_lo_aprimeoffset_ = current_hi_aprimeoffset_;
      current_diff_ += n;
      break;
    default:
      LOG(ERROR) << "OffsetMap::MoveLeft() unknown operator " << op;
      break;
  }
  if (Tracing()) {
    fprintf(stderr, "MoveLeft\n");
    DumpWindow();
  }
}

int OffsetMap::MapBack(int aprimeoffset) {
  MaybeFlushAll();
  if (Tracing()) fprintf(stderr, "MapBack(%d) ", aprimeoffset);
  int result = 0;
  if (aprimeoffset >= 0) {
    while (aprimeoffset < current_lo_aprimeoffset_) MoveLeft();
    // The range past the end reaches to the largest offset: stop there.
    while (aprimeoffset >= current_hi_aprimeoffset_ && current_hi_aprimeoffset_ != kint32max) {
      MoveRight();
    }
    result = Clamp(int64_t{aprimeoffset} - current_diff_);
    if (result >= current_hi_aoffset_) result = current_hi_aoffset_;
  }
  if (Tracing()) fprintf(stderr, "= %d\n", result);
  return result;
}

int OffsetMap::MapForward(int aoffset) {
  MaybeFlushAll();
  if (Tracing()) fprintf(stderr, "MapForward(%d) ", aoffset);
  int result = 0;
  if (aoffset >= 0) {
    while (aoffset < current_lo_aoffset_) MoveLeft();
    while (aoffset >= current_hi_aoffset_ && current_hi_aoffset_ != kint32max) MoveRight();
    result = Clamp(int64_t{aoffset} + current_diff_);
    if (result >= current_hi_aprimeoffset_) result = current_hi_aprimeoffset_;
  }
  if (Tracing()) fprintf(stderr, "= %d\n", result);
  return result;
}

int OffsetMap::MapBackAligned(int aprimeoffset, const char* abase, const char* /*aprimebase*/) {
  return AlignDown(abase, MapBack(aprimeoffset));
}

int OffsetMap::MapForwardAligned(int aoffset, const char* /*abase*/, const char* aprimebase) {
  return AlignDown(aprimebase, MapForward(aoffset));
}

bool OffsetMap::CopyInserts(OffsetMap* source, OffsetMap* dest) {
  while (!source->AtEnd()) {
    source->MoveRight();
    if (source->current_lo_aoffset_ != source->current_hi_aoffset_) return false;
    dest->Insert(source->current_hi_aprimeoffset_ - source->current_lo_aprimeoffset_);
  }
  return true;
}

bool OffsetMap::CopyDeletes(OffsetMap* source, OffsetMap* dest) {
  while (!source->AtEnd()) {
    source->MoveRight();
    if (source->current_lo_aprimeoffset_ != source->current_hi_aprimeoffset_) return false;
    dest->Delete(source->current_hi_aoffset_ - source->current_lo_aoffset_);
  }
  return true;
}

bool OffsetMap::ComposeOffsetMap(OffsetMap* g, OffsetMap* f, OffsetMap* h) {
  h->Clear();
  f->Reset();
  g->Reset();
  int t = 0;  // position in the intermediate text
  for (;;) {
    if (t >= g->current_hi_aoffset_ && CopyInserts(g, h)) {
      if (t >= f->current_hi_aprimeoffset_ && CopyDeletes(f, h)) {
        h->Flush();
        return true;
      }
      LOG(ERROR) << "f is longer than g. f->current_hi_aprimeoffset_ ="
                 << f->current_hi_aprimeoffset_
                 << ", g->current_hi_aoffset_ = " << g->current_hi_aoffset_;
      h->Clear();
      return false;
    }
    if (t >= f->current_hi_aprimeoffset_ && CopyDeletes(f, h)) {
      LOG(ERROR) << "g is longer than f. f->current_hi_aprimeoffset_ = "
                 << f->current_hi_aprimeoffset_
                 << ", g->current_hi_aoffset_ = " << g->current_hi_aoffset_;
      h->Clear();
      return false;
    }
    const int next = std::min(f->current_hi_aprimeoffset_, g->current_hi_aoffset_);
    const bool f_covers_a = f->current_lo_aoffset_ != f->current_hi_aoffset_;
    const bool g_covers_aprime = g->current_lo_aprimeoffset_ != g->current_hi_aprimeoffset_;
    if (f_covers_a && g_covers_aprime) {
      h->Copy(next - t);
    } else if (f_covers_a) {
      h->Delete(next - t);
    } else if (g_covers_aprime) {
      h->Insert(next - t);
    }
    t = next;
  }
}

void OffsetMap::Printmap(const char* filename) {
  FILE* fout;
  bool opened = false;
  if (strcmp(filename, "stdout") == 0) {
    fout = stdout;
  } else if (strcmp(filename, "stderr") == 0) {
    fout = stderr;
  } else {
    fout = fopen(filename, "w");
    if (fout == nullptr) {
      fprintf(stderr, "%s did not open\n", filename);
      return;
    }
    opened = true;
  }
  Flush();
  fprintf(fout, "Offsetmap: %zu bytes\n", op_string_.size());
  for (size_t i = 0; i < op_string_.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(op_string_[i]);
    fprintf(fout, "%c%02d ", kOpChar[c >> 6], c & 0x3F);
    if ((i % 20) == 19) fprintf(fout, "\n");
  }
  fprintf(fout, "\n");
  if (opened && fclose(fout) != 0) {
    PLOG(ERROR) << "closing " << filename;
  }
}

std::string OffsetMap::DebugString() const {
  std::string s = "{Offsetmap: " + std::to_string(op_string_.size()) + " bytes ";
  for (char ch : op_string_) {
    const unsigned char c = static_cast<unsigned char>(ch);
    char item[8];
    snprintf(item, sizeof item, "%c%02d ", kOpChar[c >> 6], c & 0x3F);
    s += item;
  }
  s += "}";
  return s;
}

void OffsetMap::DumpString() const {
  for (char ch : op_string_) {
    const unsigned char c = static_cast<unsigned char>(ch);
    fprintf(stderr, "%c%02d ", kOpChar[c >> 6], c & 0x3F);
  }
  fprintf(stderr, "\n");
}

void OffsetMap::DumpWindow() const {
  fprintf(stderr, "A  [%u..%u)\n", static_cast<unsigned>(current_lo_aoffset_),
          static_cast<unsigned>(current_hi_aoffset_));
  fprintf(stderr, "A' [%u..%u)\n", static_cast<unsigned>(current_lo_aprimeoffset_),
          static_cast<unsigned>(current_hi_aprimeoffset_));
  fprintf(stderr, "  diff = %d\n", current_diff_);
  DumpString();
  for (int i = 0; i <= static_cast<int>(op_string_.size()); ++i) {
    fprintf(stderr, "%s", i == next_op_index_ ? "^^^ " : "    ");
  }
  fprintf(stderr, "\n");
}
