#include "util/compression/krelmo/internal/krelmo.h"

#include <string.h>

#include <algorithm>

#include "base/logging.h"
#include "strings/bytestream.h"
#include "strings/memblock.h"
#include "util/compression/krelmo/internal/decompress.h"
#include "util/compression/krelmo/internal/entropy.h"
#include "util/compression/krelmo/internal/lz77.h"
#include "util/vorl/singleton.h"
#include "util/vorl/stl_util.h"

namespace util {
namespace compression {
namespace krelmo {
namespace {

// Scratch output buffers grow in these steps.
constexpr size_t kOutputQuanta = 4096;

// Writes the length header (N, then N little-endian bytes); returns its
// size.
size_t EncodeLength(size_t n, char* out) {
  size_t bytes = 0;
  while ((n >> (8 * bytes)) != 0 && bytes < sizeof n) ++bytes;
  out[0] = static_cast<char>(bytes);
  for (size_t i = 0; i < bytes; ++i) out[1 + i] = static_cast<char>(n >> (8 * i));
  return 1 + bytes;
}

// Hands out the input of a stream compression in blocks. When the source's
// first chunk holds everything, blocks are slices of it; otherwise each
// block is copied out into one of two buffers, used alternately, and its
// first 8 bytes are also put after the previous block, so that comparisons
// run from the previous block into the current one as in one sequence.
class BlockReader {
 public:
  BlockReader(strings::ByteSource* source, size_t block_size)
      : source_(source),
        block_size_(block_size),
        remaining_(source->Available()),
        flat_(nullptr),
        handed_out_(0),
        current_(1) {
    StringPiece chunk = source_->Peek();
    if (static_cast<size_t>(chunk.size()) >= remaining_) flat_ = chunk.data();
  }

  ~BlockReader() {
    if (flat_ != nullptr) source_->Skip(handed_out_);
  }

  // The next block; empty when no byte is left.
  StringPiece GetNextBlock() {
    const size_t n = std::min(block_size_, remaining_);
    if (n == 0) return StringPiece();
    remaining_ -= n;
    if (flat_ != nullptr) {
      StringPiece block(flat_ + handed_out_, static_cast<int64>(n));
      handed_out_ += n;
      return block;
    }
    const int previous = current_;
    current_ = 1 - current_;
    if (buffers_[current_] == nullptr) {
      buffers_[current_].reset(new char[block_size_ + 8]);
    }
    char* block = buffers_[current_].get();
    strings::UncheckedArrayByteSink sink(block);
    source_->CopyTo(&sink, n);
    if (buffers_[previous] != nullptr) {
      memcpy(buffers_[previous].get() + block_size_, block, std::min<size_t>(8, n));
    }
    return StringPiece(block, static_cast<int64>(n));
  }

 private:
  strings::ByteSource* const source_;
  const size_t block_size_;
  size_t remaining_;    // bytes not handed out yet
  const char* flat_;    // the chunk holding everything, if one does
  size_t handed_out_;   // from flat_
  std::unique_ptr<char[]> buffers_[2];  // block_size_ + 8 bytes each
  int current_;         // the buffer of the latest block
};

size_t MaxCompressedLengthOf(size_t n) {
  return (n / kBlockSize) * Entropy::MaxCompressedSize(kBlockSize, 1) +
         Entropy::MaxCompressedSize(n % kBlockSize, 1) + 17;
}

}  // namespace

// The encoder's state kept by a Krelmo object between calls.
class Krelmo::CompressorState {
 public:
  // The LZ77 pass, ready for blocks of up to n bytes, with a clean table.
  LZ77* ReallocateLZ77(size_t n) {
    if (lz77_ != nullptr && size_ >= n) {
      lz77_->ResetHashTable(n);
    } else {
      lz77_.reset(new LZ77(n));
      size_ = n;
    }
    return lz77_.get();
  }
  Entropy* entropy() { return &entropy_; }

 private:
  std::unique_ptr<LZ77> lz77_;
  size_t size_ = 0;  // the block size lz77_ was built for
  Entropy entropy_;
};

Krelmo::Krelmo() {}
Krelmo::~Krelmo() {}

Krelmo::CompressorState* Krelmo::GetCompressorState() {
  if (compressor_state_ == nullptr) compressor_state_.reset(new CompressorState);
  return compressor_state_.get();
}

size_t Krelmo::MaxCompressedLength(size_t n) { return MaxCompressedLengthOf(n); }

size_t Krelmo::Compress(const StringPiece& input, std::string* output) {
  STLStringResizeUninitialized(output,
                               MaxCompressedLength(static_cast<size_t>(input.size())));
  size_t written = RawCompress(input, &(*output)[0]);
  STLStringResizeUninitialized(output, written);
  return written;
}

size_t Krelmo::RawCompress(const StringPiece& input, char* output) {
  const char* const data = input.data();
  const size_t n = static_cast<size_t>(input.size());
  char* out = output + EncodeLength(n, output);
  CompressorState* state = GetCompressorState();
  LZ77* lz77 = state->ReallocateLZ77(std::min(kBlockSize, n));
  for (size_t pos = 0; pos < n; pos += kBlockSize) {
    const char* prev_block = pos > 0 ? data + pos - kBlockSize : nullptr;
    char* content;
    unsigned content_size;
    unsigned* commands;
    unsigned command_count;
    lz77->CompressFragment(data + pos, std::min(kBlockSize, n - pos), prev_block,
                           &content, &content_size, &commands, &command_count);
    out = state->entropy()->Compress(reinterpret_cast<unsigned char*>(content),
                                     content_size, commands, command_count, out);
  }
  return static_cast<size_t>(out - output);
}

size_t Krelmo::CompressStream(strings::ByteSource* source,
                              strings::ByteSink* sink) {
  char header[1 + sizeof(size_t)];
  size_t header_size = EncodeLength(source->Available(), header);
  sink->Append(header, header_size);
  size_t total = header_size;

  CompressorState* state = GetCompressorState();
  BlockReader reader(source, kBlockSize);
  StringPiece block = reader.GetNextBlock();
  LZ77* lz77 = state->ReallocateLZ77(static_cast<size_t>(block.size()));
  const char* prev_block = nullptr;
  std::unique_ptr<char[]> scratch;
  size_t scratch_size = 0;
  while (!block.empty()) {
    char* content;
    unsigned content_size;
    unsigned* commands;
    unsigned command_count;
    lz77->CompressFragment(block.data(), static_cast<size_t>(block.size()),
                           prev_block, &content, &content_size, &commands,
                           &command_count);
    const size_t bound = Entropy::MaxCompressedSize(content_size, command_count);
    if (scratch_size < bound) {
      scratch_size = bound - bound % kOutputQuanta + kOutputQuanta;
      scratch.reset(new char[scratch_size]);
    }
    size_t allocated;
    char* dest = sink->GetAppendBuffer(bound, bound, scratch.get(), bound,
                                       &allocated);
    char* end = state->entropy()->Compress(
        reinterpret_cast<unsigned char*>(content), content_size, commands,
        command_count, dest);
    const size_t written = static_cast<size_t>(end - dest);
    if (written > bound) {
      LOG(FATAL) << "Krelmo output overruns allocated buffer..." << written
                 << " " << bound << " " << content_size << " " << command_count;
    }
    if (dest == scratch.get()) {
      // The sink lent no memory: hand it the scratch instead of a copy.
      sink->AppendMemBlock(new NewedMemBlock(scratch.release(), written));
      scratch_size = 0;
    } else {
      sink->Append(dest, written);
    }
    total += written;
    prev_block = block.data();
    block = reader.GetNextBlock();
  }
  return total;
}

size_t KrelmoAdaptor::Compress(const StringPiece& input, std::string* output) {
  Krelmo krelmo;
  return krelmo.Compress(input, output);
}

bool KrelmoAdaptor::Uncompress(const StringPiece& compressed,
                               std::string* output) {
  Krelmo krelmo;
  return krelmo.Uncompress(compressed, output);
}

size_t KrelmoAdaptor::CompressStream(strings::ByteSource* source,
                                     strings::ByteSink* sink) {
  Krelmo krelmo;
  return krelmo.CompressStream(source, sink);
}

bool KrelmoAdaptor::UncompressStream(strings::ByteSource* source,
                                     strings::ByteSink* sink) {
  Krelmo krelmo;
  return krelmo.UncompressStream(source, sink);
}

size_t KrelmoAdaptor::MaxCompressedLength(size_t n) {
  Krelmo krelmo;
  return krelmo.MaxCompressedLength(n);
}

bool KrelmoAdaptor::GetUncompressedLength(const StringPiece& compressed,
                                          size_t* result) {
  Krelmo krelmo;
  return krelmo.GetUncompressedLength(compressed, result);
}

bool KrelmoAdaptor::GetUncompressedLengthStream(strings::ByteSource* source,
                                                size_t* result) {
  Krelmo krelmo;
  return krelmo.GetUncompressedLengthStream(source, result);
}

}  // namespace krelmo

Compressor* NewKrelmoCompressor() { return new krelmo::Krelmo; }

Compressor* KrelmoCompressor() {
  return Singleton<krelmo::KrelmoAdaptor>::get();
}

}  // namespace compression
}  // namespace util
