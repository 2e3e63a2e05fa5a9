#include "util/compression/flate/internal/deflate.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "util/compression/flate/internal/deflate_backward_references.h"
#include "util/compression/flate/internal/deflate_block_writer.h"
#include "util/compression/flate/internal/deflate_commands.h"
#include "util/compression/flate/internal/deflate_hashers.h"
#include "util/compression/flate/internal/deflate_histogram.h"
#include "util/compression/flate/internal/deflate_ring_buffer.h"

// A fatal check whose text is given apart from the (sign-correct) condition.
#define QUARROW_FLATE_CHECK(condition, text) \
  if (!(condition)) LOG(FATAL) << "Check failed: " text " "

namespace util {
namespace compression {
namespace {

constexpr int kMaxPending = 12286;

// Room for the blocks of `commands` commands over `bytes` input bytes: up
// to 8 bytes per command or byte, and a header for every block a split can
// make (each at least 244 commands long).
size_t ScratchBound(size_t commands, size_t bytes) {
  const size_t units = std::max(commands, bytes);
  return 8 * units + 640 * (2 + units / 128) + 64;
}

}  // namespace

class FlateCompress::Impl {
 public:
  Impl(int window_bits, int level)
      : hashers(new HashersForQuality(level)),
        ring(new RingBuffer(std::max(window_bits + 1, 17))),
        window_bits(window_bits),
        level(level),
        window_size(uint64_t{1} << window_bits),
        pending(new LiteralOrCopy[kMaxPending + 1]) {}

  void Reset() {
    first_block = true;
    ring->set_position(0);
    held_byte = 0;
    held_bits = 0;
    pending_count = 0;
  }

  // The scratch buffer, at least `size` bytes, beginning with the held bits.
  uint8_t* Scratch(size_t size) {
    if (size > scratch_size) {
      scratch.reset(new uint8_t[size]);
      scratch_size = size;
    }
    scratch[0] = held_byte;
    return scratch.get();
  }

  // Writes the whole bytes before storage_ix and keeps the partial one.
  int Emit(const uint8_t* storage, int storage_ix, size_t max_out_size, FlateOut* out) {
    QUARROW_FLATE_CHECK(static_cast<size_t>(storage_ix >> 3) < max_out_size,
                        "storage_ix >> 3 < max_out_size");
    const size_t bytes = storage_ix >> 3;
    if (bytes > 0 && !out->Write(storage, bytes)) return kFlateOutputError;
    held_byte = storage[bytes];
    held_bits = storage_ix & 7;
    return kFlateOk;
  }

  int WriteFlatedDataWithQualitySelection(bool is_last, bool reset_after, bool force_flush,
                                          size_t n, uint64_t pos, FlateOut* out) {
    return hashers->Visit([&](auto* h) {
      return WriteFlatedData(h, is_last, reset_after, force_flush, n, pos, out);
    });
  }

  template <typename H>
  int WriteFlatedData(H* hasher, bool is_last, bool reset_after, bool force_flush, size_t n,
                      uint64_t pos, FlateOut* out);

  std::unique_ptr<HashersForQuality> hashers;
  std::unique_ptr<RingBuffer> ring;
  int32_t window_bits;
  int32_t level;
  uint64_t window_size;
  uint8_t held_byte = 0;
  uint8_t held_bits = 0;
  std::unique_ptr<LiteralOrCopy[]> pending;
  int32_t pending_count = 0;
  std::unique_ptr<uint8_t[]> scratch;
  uint64_t scratch_size = 0;
  bool first_block = true;
  std::vector<LiteralOrCopy> commands;  // the current block's
};

template <typename H>
int FlateCompress::Impl::WriteFlatedData(H* hasher, bool is_last, bool reset_after,
                                         bool force_flush, size_t n, uint64_t pos,
                                         FlateOut* out) {
  const size_t mask = ring->mask();
  const uint8_t* buffer = ring->start();
  const uint8_t* data = buffer + (pos & mask);

  if (first_block) {
    first_block = reset_after;
    if (n > 1900 || !reset_after) {
      hasher->Clear();
    } else if (n < 18 && pending_count == 0 && held_bits == 0) {
      // A short whole stream: one stored block, the table left alone.
      uint8_t* storage = Scratch(n + 30);
      storage[0] = 0;
      int storage_ix = 0;
      StoreUncompressedBlock(is_last, data, n, &storage_ix, storage);
      if (!out->Write(storage, storage_ix >> 3)) return kFlateOutputError;
      return kFlateOk;
    } else {
      hasher->ClearFor(buffer, mask, static_cast<uint32_t>(pos), n >= 5 ? n - 4 : 0);
    }
  }

  if (n > 3 && pos > 3) {
    for (uint64_t p = pos - 4; p < pos; ++p) hasher->Store(buffer, mask, static_cast<uint32_t>(p));
  }

  commands.resize(std::max<size_t>(n, 1));
  int count = 0;
  FindBackwardReferences(n, pos, buffer, mask, window_size, hasher, commands.data(), &count);
  QUARROW_FLATE_CHECK(static_cast<size_t>(count) <= n, "length <= bytes");

  if (!is_last && !force_flush && pending_count + count <= kMaxPending) {
    std::copy(commands.begin(), commands.begin() + count, pending.get() + pending_count);
    pending_count += count;
    return kFlateOk;
  }

  if (pending_count > 0) {
    const size_t max_out_size = ScratchBound(pending_count, 0);
    uint8_t* storage = Scratch(max_out_size);
    int storage_ix = held_bits;
    Histogram histogram;
    histogram.Build(pending.get(), pending_count);
    StoreBlock(&histogram, level, false, pending.get(), 0, pending_count, &storage_ix, storage);
    pending_count = 0;
    const int r = Emit(storage, storage_ix, max_out_size, out);
    if (r != kFlateOk) return r;
    if (!is_last && n == 0) return kFlateOk;
  }

  const size_t max_out_size = ScratchBound(count, n);
  uint8_t* storage = Scratch(max_out_size);
  int storage_ix = held_bits;
  Histogram histogram;
  histogram.Build(commands.data(), count);
  const double c = histogram.EstimateBits();
  const double s = 8.0 * n + 40;
  Histogram literals;
  double l = c + 1;
  if (level > 2) {
    literals.BuildForHuffmanOnly(data, n);
    l = literals.EstimateBits();
  }
  if (c > s && l > s) {
    StoreUncompressedBlock(is_last, data, n, &storage_ix, storage);
  } else if (l > c) {
    StoreBlock(&histogram, level, is_last, commands.data(), 0, count, &storage_ix, storage);
  } else {
    commands.resize(n);
    for (size_t i = 0; i < n; ++i) commands[i] = LiteralOrCopy::Literal(data[i]);
    StoreBlock(&literals, level, is_last, commands.data(), 0, static_cast<int>(n), &storage_ix,
               storage);
  }
  if (is_last) storage_ix = (storage_ix + 7) & ~7;
  return Emit(storage, storage_ix, max_out_size, out);
}

FlateCompress::FlateCompress() {}

FlateCompress::~FlateCompress() {}

int FlateCompress::Init(int window_bits, int level) {
  if (level == -1) level = 6;
  if (window_bits < 0 || window_bits > 22 || level < 0 || level > 9) return kFlateBadParameter;
  if (impl_ != nullptr && impl_->window_bits == window_bits && impl_->level == level) {
    impl_->Reset();
    impl_->window_size = uint64_t{1} << window_bits;
    return kFlateOk;
  }
  impl_.reset();
  impl_.reset(new Impl(window_bits, level));
  return kFlateOk;
}

void FlateCompress::Reset() {
  if (impl_ != nullptr) impl_->Reset();
}

int FlateCompress::SetDict(const void* dictionary, size_t n) {
  if (impl_ == nullptr) return kFlateBadParameter;
  impl_->hashers->Clear();
  impl_->first_block = false;
  RingBuffer* ring = impl_->ring.get();
  if (ring->position() != 0) {
    LOG(WARNING) << "Compression not reset";
    return kFlateBadParameter;
  }
  const size_t m = std::min<uint64_t>(impl_->window_size, n);
  ring->Write(static_cast<const uint8_t*>(dictionary) + (n - m), m);
  // Hashes of the last positions read a few bytes past the dictionary.
  memset(ring->start() + ring->position(), 0, 7);
  if (m >= 5) impl_->hashers->StoreHashes(ring->start(), m - 4, 0, ring->mask());
  return kFlateOk;
}

int FlateCompress::GetDictSize() {
  if (impl_ == nullptr) return 0;
  return static_cast<int>(std::min<uint64_t>(impl_->ring->position(), impl_->window_size));
}

int FlateCompress::GetDict(unsigned char* buffer, size_t capacity, size_t* n) {
  const size_t size = static_cast<size_t>(GetDictSize());
  if (capacity < size) return kFlateBadParameter;
  if (size > 0) {
    RingBuffer* ring = impl_->ring.get();
    const size_t ring_size = static_cast<size_t>(ring->mask()) + 1;
    const size_t start = (ring->position() - size) & ring->mask();
    const size_t first = std::min(size, ring_size - start);
    memcpy(buffer, ring->start() + start, first);
    memcpy(buffer + first, ring->start(), size - first);
  }
  *n = size;
  return kFlateOk;
}

size_t FlateCompress::MaxCompressedSize(size_t n) {
  const uint64_t sum = uint64_t{n} + n / 8 + 153 * (uint64_t{n} >> 15) + 161;
  return sum < n ? ~size_t{0} : sum;
}

size_t FlateCompress::CopyOneBlockToBuffer(size_t max, FlateIn* in, RingBuffer* ring) {
  size_t total = 0;
  while (total < max) {
    size_t got = 0;
    const char* piece = in->Read(max - total, &got);
    if (piece == nullptr || got == 0) break;
    got = std::min(got, max - total);
    ring->Write(reinterpret_cast<const uint8_t*>(piece), got);
    total += got;
  }
  if (total == 0) return 0;
  if (ring->position() <= static_cast<uint64_t>(ring->mask())) {
    memset(ring->start() + ring->position(), 0, 7);
  }
  return total;
}

bool FlateCompress::FlateInIsFinished(FlateIn* in) {
  size_t got;
  return in->Read(0, &got) == nullptr;
}

int FlateCompress::Compress(Mode mode, FlateIn* in, FlateOut* out) {
  if (impl_ == nullptr) return kFlateBadParameter;
  Impl* impl = impl_.get();
  RingBuffer* ring = impl->ring.get();
  const size_t block_size = impl->level <= 3 ? 16383 : 65535;
  const bool final_allowed = mode == kCompressAndFinish || mode == kCompressOneShot;
  const bool reset_after = mode == kCompressOneShot;

  size_t n = CopyOneBlockToBuffer(block_size, in, ring);
  int result = kFlateOk;
  for (;;) {
    const bool more = !FlateInIsFinished(in);
    result = impl->WriteFlatedDataWithQualitySelection(more ? false : final_allowed, reset_after,
                                                       false, n, ring->position() - n, out);
    if (n == 0 || result != kFlateOk) break;
    n = CopyOneBlockToBuffer(block_size, in, ring);
    if (n == 0) break;
  }

  if (mode == kCompressAndSync && result == kFlateOk) {
    if (impl->pending_count > 0) {
      result = impl->WriteFlatedDataWithQualitySelection(false, false, true, 0,
                                                         ring->position(), out);
    }
    uint8_t storage[64] = {0};
    storage[0] = impl->held_byte;
    int storage_ix = impl->held_bits;
    WriteBits(3, 0, &storage_ix, storage);
    storage_ix = (storage_ix + 7) & ~7;
    WriteBits(16, 0x0000, &storage_ix, storage);
    WriteBits(16, 0xFFFF, &storage_ix, storage);
    QUARROW_FLATE_CHECK(static_cast<size_t>(storage_ix >> 3) <= sizeof(storage),
                        "storage_ix >> 3 <= (sizeof(ArraySizeHelper(storage)))");
    if (result == kFlateOk && !out->Write(storage, storage_ix >> 3)) {
      result = kFlateOutputError;
    }
    QUARROW_FLATE_CHECK((storage_ix & 7) == 0, "storage_ix & 7 == 0");
    impl->held_byte = 0;
    impl->held_bits = 0;
  }

  if (result != kFlateOk || mode == kCompressOneShot) impl->Reset();
  in->Finished(0);
  return result;
}

}  // namespace compression
}  // namespace util
