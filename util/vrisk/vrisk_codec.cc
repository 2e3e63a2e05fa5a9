#include "util/vrisk/vrisk_codec.h"

#include <string.h>

#include <algorithm>
#include <type_traits>

#include "util/vorl/stl_util.h"
#include "util/coding/endian.h"
#include "util/coding/varint.h"
#include "util/vrisk/vrisk_codec_internal.h"
#include "util/vrisk/vrisk_iovec_writer.h"
#include "util/vrisk/vrisk_scattered_writer.h"

namespace vrisk {

using internal::Copy64;
using internal::IncrementalCopy;
using internal::IncrementalCopyFastPath;

namespace {

// Bytes before the block end where the match search stops.
constexpr size_t kInputMarginBytes = 15;

inline uint32_t HashBytes(uint32_t bytes, int shift) {
  return (bytes * 0x1e35a7bdu) >> shift;
}

inline int Log2Floor(uint32_t n) { return 31 - __builtin_clz(n); }

char* EmitCopyLessThan64(char* op, size_t offset, int len) {
  if (len < 12 && offset < 2048) {
    *op++ = static_cast<char>(1 + ((len - 4) << 2) + ((offset >> 8) << 5));
    *op++ = static_cast<char>(offset & 0xff);
  } else {
    *op++ = static_cast<char>(2 + ((len - 1) << 2));
    *op++ = static_cast<char>(offset & 0xff);
    *op++ = static_cast<char>(offset >> 8);
  }
  return op;
}

// Decodes with any writer: the shared body of the decompression calls.
template <typename Writer>
bool InternalUncompress(Source* reader, Writer* writer) {
  VriskDecompressor decompressor(reader);
  uint32_t uncompressed_length = 0;
  if (!decompressor.ReadUncompressedLength(&uncompressed_length)) return false;
  writer->SetExpectedLength(uncompressed_length);
  decompressor.DecompressAllTags(writer);
  writer->Flush();
  return decompressor.eof() && writer->CheckLength();
}

}  // namespace

namespace internal {

uint16_t* WorkingMemory::GetHashTable(size_t input_size, int* table_size) {
  int size = kMinHashTableSize;
  while (size < kMaxHashTableSize && static_cast<size_t>(size) < input_size) {
    size <<= 1;
  }
  uint16_t* table;
  if (size <= static_cast<int>(sizeof(small_table_) / sizeof(uint16_t))) {
    table = small_table_;
  } else {
    if (large_table_ == nullptr) large_table_.reset(new uint16_t[kMaxHashTableSize]);
    table = large_table_.get();
  }
  *table_size = size;
  memset(table, 0, size * sizeof(uint16_t));
  return table;
}

size_t FindMatchLength(const char* s1, const char* s2, const char* s2_limit) {
  size_t matched = 0;
  while (s2 + 8 <= s2_limit) {
    const uint64_t x = LittleEndian::Load64(s1 + matched) ^ LittleEndian::Load64(s2);
    if (x != 0) return matched + (__builtin_ctzll(x) >> 3);
    s2 += 8;
    matched += 8;
  }
  while (s2 < s2_limit && s1[matched] == *s2) {
    ++s2;
    ++matched;
  }
  return matched;
}

char* EmitLiteral(char* op, const char* literal, int len, bool allow_fast_path) {
  int n = len - 1;
  if (n < 60) {
    *op++ = static_cast<char>(n << 2);
    if (allow_fast_path && len <= 16) {
      Copy64(op, literal);
      Copy64(op + 8, literal + 8);
      return op + len;
    }
  } else {
    char* base = op++;
    int count = 0;
    while (n > 0) {
      *op++ = static_cast<char>(n & 0xff);
      n >>= 8;
      ++count;
    }
    *base = static_cast<char>((59 + count) << 2);
  }
  memcpy(op, literal, len);
  return op + len;
}

char* EmitCopy(char* op, size_t offset, int len) {
  while (len >= 68) {
    op = EmitCopyLessThan64(op, offset, 64);
    len -= 64;
  }
  if (len > 64) {
    op = EmitCopyLessThan64(op, offset, 60);
    len -= 60;
  }
  return EmitCopyLessThan64(op, offset, len);
}

// Flattened: the emitters and the match-length count are inlined into the
// scan.
__attribute__((flatten)) char* CompressFragment(const char* input, size_t input_size,
                                                char* op, uint16_t* table, int table_size) {
  const int shift = 32 - Log2Floor(static_cast<uint32_t>(table_size));
  const char* ip = input;
  const char* const ip_end = input + input_size;
  const char* const base_ip = ip;
  const char* next_emit = ip;

  if (input_size >= kInputMarginBytes) {
    const char* const ip_limit = input + input_size - kInputMarginBytes;
    uint32_t next_hash = HashBytes(LittleEndian::Load32(++ip), shift);
    for (;;) {
      // Probe for a 4-byte match; after every 32 misses the step grows.
      uint32_t skip = 32;
      const char* next_ip = ip;
      const char* candidate;
      do {
        ip = next_ip;
        const uint32_t hash = next_hash;
        const uint32_t step = skip >> 5;
        ++skip;
        next_ip = ip + step;
        if (PREDICT_FALSE(next_ip > ip_limit)) goto emit_remainder;
        next_hash = HashBytes(LittleEndian::Load32(next_ip), shift);
        candidate = base_ip + table[hash];
        table[hash] = static_cast<uint16_t>(ip - base_ip);
      } while (LittleEndian::Load32(ip) != LittleEndian::Load32(candidate));

      op = EmitLiteral(op, next_emit, static_cast<int>(ip - next_emit), true);

      // Emit copies while the next position matches too.
      uint64_t input_bytes;
      uint32_t candidate_bytes;
      do {
        const char* const base = ip;
        const size_t matched = 4 + FindMatchLength(candidate + 4, ip + 4, ip_end);
        ip += matched;
        op = EmitCopy(op, static_cast<size_t>(base - candidate),
                      static_cast<int>(matched));
        next_emit = ip;
        if (PREDICT_FALSE(ip >= ip_limit)) goto emit_remainder;
        input_bytes = LittleEndian::Load64(ip - 1);
        table[HashBytes(static_cast<uint32_t>(input_bytes), shift)] =
            static_cast<uint16_t>(ip - base_ip - 1);
        const uint32_t cur_hash = HashBytes(static_cast<uint32_t>(input_bytes >> 8), shift);
        candidate = base_ip + table[cur_hash];
        candidate_bytes = LittleEndian::Load32(candidate);
        table[cur_hash] = static_cast<uint16_t>(ip - base_ip);
      } while (static_cast<uint32_t>(input_bytes >> 8) == candidate_bytes);

      next_hash = HashBytes(static_cast<uint32_t>(input_bytes >> 16), shift);
      ++ip;
    }
  }

emit_remainder:
  if (next_emit < ip_end) {
    op = EmitLiteral(op, next_emit, static_cast<int>(ip_end - next_emit), false);
  }
  return op;
}

}  // namespace internal

bool VriskDecompressor::ReadUncompressedLength(uint32_t* result) {
  *result = 0;
  uint32_t shift = 0;
  for (;;) {
    if (shift >= 32) return false;
    size_t n;
    const char* ip = reader_->Peek(&n);
    if (n == 0) return false;
    const unsigned char c = static_cast<unsigned char>(*ip);
    reader_->Skip(1);
    const uint32_t value = c & 0x7f;
    if (((value << shift) >> shift) != value) return false;
    *result |= value << shift;
    if (c < 128) return true;
    shift += 7;
  }
}

bool VriskDecompressor::RefillTag() {
  const char* ip = ip_;
  if (ip == ip_limit_) {
    reader_->Skip(peeked_);
    size_t n;
    ip = reader_->Peek(&n);
    peeked_ = static_cast<uint32_t>(n);
    if (n == 0) {
      eof_ = true;
      return false;
    }
    ip_limit_ = ip + n;
  }

  const size_t needed =
      (internal::char_table.entry[static_cast<unsigned char>(*ip)] >> 11) + 1;
  size_t nbuf = static_cast<size_t>(ip_limit_ - ip);
  if (nbuf < needed) {
    // Gather the tag across fragments.
    memmove(scratch_, ip, nbuf);
    reader_->Skip(peeked_);
    peeked_ = 0;
    while (nbuf < needed) {
      size_t length;
      const char* src = reader_->Peek(&length);
      if (length == 0) return false;
      const size_t to_add = std::min(needed - nbuf, length);
      memcpy(scratch_ + nbuf, src, to_add);
      nbuf += to_add;
      reader_->Skip(to_add);
    }
    ip_ = scratch_;
    ip_limit_ = scratch_ + needed;
  } else if (nbuf < static_cast<size_t>(kMaximumTagLength)) {
    // Near the end: move the bytes where 4-byte reads after the tag stay
    // inside the buffer.
    memmove(scratch_, ip, nbuf);
    reader_->Skip(peeked_);
    peeked_ = 0;
    ip_ = scratch_;
    ip_limit_ = scratch_ + nbuf;
  } else {
    ip_ = ip;
  }
  return true;
}

template <typename Writer>
void VriskDecompressor::DecompressAllTags(Writer* writer) {
  if constexpr (std::is_trivially_copyable_v<Writer> && std::is_copy_assignable_v<Writer>) {
    // A local copy whose address does not escape stays in registers: the
    // bytes written through char pointers could otherwise alias it.
    Writer local = *writer;
    DecompressTags(&local);
    *writer = local;
  } else {
    DecompressTags(writer);
  }
}

template <typename Writer>
void VriskDecompressor::DecompressTags(Writer* writer) {
  const char* ip = ip_;
  const char* ip_limit = ip_limit_;
  // Keeps a whole tag (and 4 readable bytes after a tag) in the window.
#define VRISK_MAYBE_REFILL()                \
  if (ip_limit - ip < kMaximumTagLength) {  \
    ip_ = ip;                               \
    if (!RefillTag()) return;               \
    ip = ip_;                               \
    ip_limit = ip_limit_;                   \
  }

  VRISK_MAYBE_REFILL();
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*ip++);
    if ((c & 3) == 0) {
      size_t literal_length = (c >> 2) + 1;
      if (writer->TryFastAppend(ip, static_cast<size_t>(ip_limit - ip), literal_length)) {
        ip += literal_length;
        continue;
      }
      if (literal_length >= 61) {
        const size_t length_bytes = literal_length - 60;
        literal_length = (LittleEndian::Load32(ip) & internal::wordmask[length_bytes]) + 1;
        ip += length_bytes;
      }
      size_t available = static_cast<size_t>(ip_limit - ip);
      while (available < literal_length) {
        if (!writer->Append(ip, available)) return;
        literal_length -= available;
        reader_->Skip(peeked_);
        size_t n;
        ip = reader_->Peek(&n);
        available = n;
        peeked_ = static_cast<uint32_t>(n);
        if (n == 0) return;  // the literal is cut short
        ip_limit = ip + n;
        ip_limit_ = ip_limit;
      }
      if (!writer->Append(ip, literal_length)) return;
      ip += literal_length;
      VRISK_MAYBE_REFILL();
    } else {
      const uint32_t entry = internal::char_table.entry[c];
      const uint32_t trailer = LittleEndian::Load32(ip) & internal::wordmask[entry >> 11];
      const uint32_t length = entry & 0xff;
      ip += entry >> 11;
      const uint32_t offset = (entry & 0x700) + trailer;
      if (!writer->AppendFromSelf(offset, length)) return;
      VRISK_MAYBE_REFILL();
    }
  }
#undef VRISK_MAYBE_REFILL
}

template void VriskDecompressor::DecompressAllTags<VriskArrayWriter>(
    VriskArrayWriter* writer);
template void VriskDecompressor::DecompressAllTags<VriskDecompressionValidator>(
    VriskDecompressionValidator* writer);
template void VriskDecompressor::DecompressAllTags<VriskIOVecWriter>(
    VriskIOVecWriter* writer);
template void VriskDecompressor::DecompressAllTags<
    VriskScatteredWriter<VriskSinkAllocator>>(VriskScatteredWriter<VriskSinkAllocator>* writer);

size_t MaxCompressedLength(size_t n) { return 32 + n + n / 6; }

size_t Compress(Source* reader, Sink* writer) {
  size_t n = reader->Available();
  char ulength[5];
  char* p = Varint::Encode32(ulength, static_cast<uint32_t>(n));
  writer->Append(ulength, static_cast<size_t>(p - ulength));
  size_t written = static_cast<size_t>(p - ulength);

  internal::WorkingMemory memory;
  std::unique_ptr<char[]> scratch;         // input gathered across fragments
  std::unique_ptr<char[]> scratch_output;  // for sinks without memory
  while (n > 0) {
    size_t fragment_size;
    const char* fragment = reader->Peek(&fragment_size);
    const size_t num_to_read = std::min(n, kBlockSize);
    size_t pending_advance = 0;
    if (fragment_size >= num_to_read) {
      pending_advance = num_to_read;
      fragment_size = num_to_read;
    } else {
      if (scratch == nullptr) scratch.reset(new char[num_to_read]);
      memcpy(scratch.get(), fragment, fragment_size);
      reader->Skip(fragment_size);
      size_t bytes_read = fragment_size;
      while (bytes_read < num_to_read) {
        fragment = reader->Peek(&fragment_size);
        const size_t take = std::min(fragment_size, num_to_read - bytes_read);
        memcpy(scratch.get() + bytes_read, fragment, take);
        bytes_read += take;
        reader->Skip(take);
      }
      fragment = scratch.get();
      fragment_size = num_to_read;
    }

    int table_size;
    uint16_t* table = memory.GetHashTable(num_to_read, &table_size);
    const size_t max_output = MaxCompressedLength(num_to_read);
    // The first block is never smaller than a later one.
    if (scratch_output == nullptr) scratch_output.reset(new char[max_output]);
    char* dest = writer->GetAppendBuffer(max_output, scratch_output.get());
    char* end =
        internal::CompressFragment(fragment, fragment_size, dest, table, table_size);
    writer->Append(dest, static_cast<size_t>(end - dest));
    written += static_cast<size_t>(end - dest);
    n -= num_to_read;
    reader->Skip(pending_advance);
  }
  return written;
}

void RawCompress(const char* input, size_t n, char* compressed,
                 size_t* compressed_length) {
  ByteArraySource reader(input, n);
  UncheckedByteArraySink writer(compressed);
  Compress(&reader, &writer);
  *compressed_length = static_cast<size_t>(writer.CurrentDestination() - compressed);
}

bool GetUncompressedLength(const char* compressed, size_t n, size_t* result) {
  uint32_t v = 0;
  if (Varint::Parse32WithLimit(compressed, compressed + n, &v) == nullptr) {
    return false;
  }
  *result = v;
  return true;
}

bool RawUncompress(const char* compressed, size_t n, char* uncompressed) {
  ByteArraySource reader(compressed, n);
  VriskArrayWriter output(uncompressed);
  return InternalUncompress(&reader, &output);
}

size_t Compress(const char* input, size_t n, std::string* compressed) {
  compressed->resize(MaxCompressedLength(n));
  size_t compressed_length;
  RawCompress(input, n, &(*compressed)[0], &compressed_length);
  compressed->resize(compressed_length);
  return compressed_length;
}

bool GetUncompressedLength(Source* source, uint32_t* result) {
  VriskDecompressor decompressor(source);
  return decompressor.ReadUncompressedLength(result);
}

bool RawUncompress(Source* compressed, char* uncompressed) {
  VriskArrayWriter output(uncompressed);
  return InternalUncompress(compressed, &output);
}

bool Uncompress(const char* compressed, size_t n, std::string* uncompressed) {
  size_t ulength;
  if (!GetUncompressedLength(compressed, n, &ulength)) return false;
  if (ulength > uncompressed->max_size()) return false;
  STLStringResizeUninitialized(uncompressed, ulength);
  return RawUncompress(compressed, n, uncompressed->empty() ? nullptr : &(*uncompressed)[0]);
}

bool IsValidCompressedBuffer(const char* compressed, size_t n) {
  ByteArraySource reader(compressed, n);
  return IsValidCompressed(&reader);
}

bool IsValidCompressed(Source* compressed) {
  VriskDecompressionValidator writer;
  return InternalUncompress(compressed, &writer);
}

bool RawUncompressToIOVec(const char* compressed, size_t n, const struct iovec* iov,
                          size_t iov_count) {
  ByteArraySource reader(compressed, n);
  return RawUncompressToIOVec(&reader, iov, iov_count);
}

bool RawUncompressToIOVec(Source* compressed, const struct iovec* iov, size_t iov_count) {
  VriskIOVecWriter output(iov, iov_count);
  return InternalUncompress(compressed, &output);
}

bool Uncompress(Source* compressed, Sink* uncompressed) {
  VriskDecompressor decompressor(compressed);
  uint32_t ulength = 0;
  if (!decompressor.ReadUncompressedLength(&ulength)) return false;
  char c;
  size_t allocated_size;
  char* buf = uncompressed->GetAppendBufferVariable(1, ulength, &c, 1, &allocated_size);
  if (allocated_size >= ulength) {
    VriskArrayWriter writer(buf);
    writer.SetExpectedLength(ulength);
    decompressor.DecompressAllTags(&writer);
    const bool result = decompressor.eof() && writer.CheckLength();
    // Also after a failure, so that the sink holds the right prefix.
    uncompressed->Append(buf, writer.Produced());
    return result;
  }
  VriskScatteredWriter<VriskSinkAllocator> writer((VriskSinkAllocator(uncompressed)));
  writer.SetExpectedLength(ulength);
  decompressor.DecompressAllTags(&writer);
  writer.Flush();
  return decompressor.eof() && writer.CheckLength();
}

size_t UncompressAsMuchAsPossible(Source* compressed, Sink* uncompressed) {
  VriskScatteredWriter<VriskSinkAllocator> writer((VriskSinkAllocator(uncompressed)));
  InternalUncompress(compressed, &writer);
  return writer.Produced();
}

}  // namespace vrisk
