#include "util/compression/krelmo/internal/decompress.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <string>

#include "base/logging.h"
#include "strings/bytestream.h"
#include "strings/memblock.h"
#include "util/compression/krelmo/internal/krelmo.h"
#include "util/compression/krelmo/internal/lz77.h"
#include "util/vorl/stl_util.h"

namespace util {
namespace compression {
namespace krelmo {
namespace {

// Announced lengths from 2^31 on are refused.
constexpr uint64_t kMaxUncompressedLength = uint64_t{1} << 31;

inline void Copy64(char* dst, const char* src) {
  uint64_t v;
  memcpy(&v, src, 8);
  memcpy(dst, &v, 8);
}

inline uint32_t LoadBigEndian32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{u[0]} << 24 | uint32_t{u[1]} << 16 | uint32_t{u[2]} << 8 |
         u[3];
}

inline unsigned LoadLittleEndian16(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return unsigned{u[0]} | unsigned{u[1]} << 8;
}

// Copies len bytes forward one at a time, so that an overlapping copy
// repeats its pattern.
void IncrementalCopy(const char* src, char* op, int len) {
  CHECK_GT(len, 0);
  do {
    *op++ = *src++;
  } while (--len > 0);
}

// The same with 8-byte moves: widens a short pattern by doubling its
// distance, then moves 8 bytes at a time. Writes up to 10 bytes past
// op + len.
inline void IncrementalCopyFastPath(const char* src, char* op, int len) {
  while (op - src < 8) {
    Copy64(op, src);
    len -= static_cast<int>(op - src);
    op += op - src;
  }
  while (len > 0) {
    Copy64(op, src);
    src += 8;
    op += 8;
    len -= 8;
  }
}

// Runs a copy of length bytes from offset bytes back at *op, in the area
// [base, op_end); base is as far back as copies may reach.
inline bool CopyWithinBuffer(const char* base, char** op, char* op_end,
                             unsigned offset, unsigned length) {
  char* out = *op;
  if (offset - 1 >= static_cast<size_t>(out - base)) return false;
  const size_t room = static_cast<size_t>(op_end - out);
  const char* src = out - offset;
  if (length <= 16 && offset >= 8 && room >= 16) {
    Copy64(out, src);
    Copy64(out + 8, src + 8);
  } else if (room < length + 10) {
    if (room < length) return false;
    IncrementalCopy(src, out, static_cast<int>(length));
  } else {
    IncrementalCopyFastPath(src, out, static_cast<int>(length));
  }
  *op = out + length;
  return true;
}

// The bits a command takes, by its first 8 bits: the next command's
// position comes from one lookup, apart from decoding the command itself.
struct CommandBits {
  uint8_t bits[256];
};
constexpr CommandBits MakeCommandBits() {
  CommandBits t{};
  for (int v = 0; v < 256; ++v) {
    const int type = v >> 5;
    if (type <= 1) {
      t.bits[v] = static_cast<uint8_t>(v <= 52 ? 8 : 8 + (v - 47));
    } else {
      t.bits[v] = static_cast<uint8_t>(3 + kCopyTypes[type].length_bits +
                                       kCopyTypes[type].offset_bits);
    }
  }
  return t;
}
constexpr CommandBits kCommandBits = MakeCommandBits();

// Decodes the command whose bits start at the top of bits (at least 25 are
// valid); kCommandBits gives how many it takes.
inline unsigned DecodeCommand(uint64_t bits) {
  const unsigned type = static_cast<unsigned>(bits >> 61);
  if (type <= 1) {
    const unsigned v = static_cast<unsigned>(bits >> 56);
    if (v <= 52) return v + 1;
    const int extra = static_cast<int>(v) - 47;
    return static_cast<unsigned>((bits << 8) >> (64 - extra)) + 1;
  }
  const CopyType& copy = kCopyTypes[type];
  const unsigned length = copy.length_base +
      static_cast<unsigned>((bits << 3) >> (64 - copy.length_bits));
  const unsigned offset =
      static_cast<unsigned>((bits << (3 + copy.length_bits)) >>
                            (64 - copy.offset_bits)) + 1;
  return CommandCopy(length, offset);
}

// One literal byte of a table-coded section: read 6 bits v; below 32 the
// v-th 6-bit symbol, below 48 two more bits pick an 8-bit symbol, else four
// more bits complete the byte itself.
template <typename ReadFn>
inline char DecodeLiteral(ReadFn read, const unsigned char* six,
                          const unsigned char* eight) {
  const unsigned v = read(6);
  if (v < 32) return static_cast<char>(six[v]);
  if (v < 48) return static_cast<char>(eight[(v - 32) * 4 + read(2)]);
  return static_cast<char>((v - 48) * 16 + read(4));
}

// The literal decoding table of a block: for each value of the next ten
// bits, the byte they start with and the length of its code.
void BuildLiteralTable(const unsigned char* six, const unsigned char* eight,
                       uint16_t table[1024]) {
  for (unsigned i = 0; i < 1024; ++i) {
    const unsigned v = i >> 4;
    unsigned byte, length;
    if (v < 32) {
      byte = six[v];
      length = 6;
    } else if (v < 48) {
      byte = eight[(v - 32) * 4 + ((i >> 2) & 3)];
      length = 8;
    } else {
      byte = i - 0x300;
      length = 10;
    }
    table[i] = static_cast<uint16_t>(byte | length << 8);
  }
}

// Decodes n table-coded literal bytes to op; returns the position after
// them. The reader is worked on in a copy, which stays in registers.
char* DecodeLiterals(const uint16_t* table, unsigned n, ReadBits* reader,
                     char* op) {
  ReadBits bits = *reader;
  // Six codes of at most 10 bits fit in one look at 64 bits.
  while (n >= 6) {
    const uint64_t window = bits.Peek64();
    int used = 0;
    for (int k = 0; k < 6; ++k) {
      const uint16_t entry = table[(window << used) >> 54];
      op[k] = static_cast<char>(entry);
      used += entry >> 8;
    }
    op += 6;
    bits.Skip(used);
    n -= 6;
  }
  for (; n > 0; --n) {
    const uint16_t entry = table[bits.Peek64() >> 54];
    *op++ = static_cast<char>(entry);
    bits.Skip(entry >> 8);
  }
  *reader = bits;
  return op;
}

}  // namespace

const char* DecompressCommands(const char* bits, const char* limit,
                               unsigned count, unsigned* commands) {
  ReadBits reader;
  reader.Start(bits, limit);
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t bits = reader.Peek64();
    commands[i] = DecodeCommand(bits);
    reader.Skip(kCommandBits.bits[bits >> 56]);
  }
  return reader.Stop();
}

const char* DecompressMask(unsigned mask, const char* bytes,
                           unsigned char* six_bit_symbols,
                           unsigned char* eight_bit_symbols) {
  unsigned char symbols[96];
  int count = 0;
  for (int g = 0; g < 32; ++g) {
    if ((mask & (0x80000000u >> g)) == 0) continue;
    const unsigned char group = static_cast<unsigned char>(*bytes++);
    for (int k = 0; k < 8; ++k) {
      if ((group & (0x80 >> k)) == 0) continue;
      if (count == 96) return nullptr;
      symbols[count++] = static_cast<unsigned char>(8 * g + k);
    }
  }
  if (count != 96) return nullptr;
  int six = 0;
  int eight = 0;
  for (int i = 0; i < 96; ++i) {
    if ((static_cast<unsigned char>(bytes[i >> 3]) & (0x80 >> (i & 7))) != 0) {
      if (six == 32) return nullptr;
      six_bit_symbols[six++] = symbols[i];
    } else {
      if (eight == 64) return nullptr;
      eight_bit_symbols[eight++] = symbols[i];
    }
  }
  return bytes + 12;
}

Reader::Reader(strings::ByteSource* source) : source_(source) {
  StringPiece chunk = source_->Peek();
  chunk_ = ip_ = chunk.data();
  chunk_size_ = static_cast<size_t>(chunk.size());
  limit_ = chunk_ + chunk_size_;
}

Reader::~Reader() { source_->Skip(static_cast<size_t>(ip_ - chunk_)); }

size_t Reader::Reload() {
  source_->Skip(chunk_size_);
  StringPiece chunk = source_->Peek();
  chunk_ = ip_ = chunk.data();
  chunk_size_ = static_cast<size_t>(chunk.size());
  limit_ = chunk_ + chunk_size_;
  return chunk_size_;
}

const char* Reader::ReadSlow(char* scratch, size_t n) {
  size_t got = 0;
  while (got < n) {
    size_t available = static_cast<size_t>(limit_ - ip_);
    if (available == 0) {
      if (Reload() == 0) return nullptr;
      continue;
    }
    size_t take = std::min(available, n - got);
    memcpy(scratch + got, ip_, take);
    ip_ += take;
    got += take;
  }
  return scratch;
}

bool Reader::Read16(uint16_t* value) {
  char scratch[2];
  const char* p = Read(scratch, 2);
  if (p == nullptr) return false;
  *value = static_cast<uint16_t>(LoadLittleEndian16(p));
  return true;
}

bool Reader::Read64(uint64_t* value) {
  char scratch[8];
  const char* p = Read(scratch, 8);
  if (p == nullptr) return false;
  *value = LoadLittleEndian64(p);
  return true;
}

bool Reader::Eof() const {
  return ip_ == limit_ && source_->Available() == chunk_size_;
}

bool Reader::AppendTo(Writer* writer, size_t n) {
  while (n > 0) {
    size_t available = static_cast<size_t>(limit_ - ip_);
    if (available == 0) {
      if (Reload() == 0) return false;
      continue;
    }
    size_t take = std::min(available, n);
    writer->Append(ip_, take);
    ip_ += take;
    n -= take;
  }
  return true;
}

BitStreamReader::BitStreamReader(Reader* reader)
    : reader_(reader), bits_(0), count_(0), error_(false) {
  if (Load(&bits_)) count_ = 64;
}

bool BitStreamReader::Load(uint64_t* word) {
  if (reader_->Read64(word)) return true;
  error_ = true;
  bits_ = 0;
  count_ = 0;
  return false;
}

uint32_t BitStreamReader::Read(int n) {
  if (error_) return 0;
  if (n <= count_) {
    uint32_t v = static_cast<uint32_t>(bits_ >> (64 - n));
    bits_ <<= n;
    count_ -= n;
    return v;
  }
  const uint64_t high = count_ > 0 ? bits_ >> (64 - count_) : 0;
  const int need = n - count_;
  uint64_t word;
  if (!Load(&word)) return 0;
  uint32_t v = static_cast<uint32_t>(high << need | word >> (64 - need));
  bits_ = word << need;
  count_ = 64 - need;
  return v;
}

bool DecompressCommandsStream(Reader* reader, unsigned count,
                              unsigned* commands) {
  BitStreamReader bits(reader);
  for (unsigned i = 0; i < count && !bits.error(); ++i) {
    const unsigned type = bits.Read(3);
    if (type <= 1) {
      const unsigned v = type << 5 | bits.Read(5);
      if (v <= 52) {
        commands[i] = v + 1;
      } else {
        commands[i] = bits.Read(static_cast<int>(v) - 47) + 1;
      }
    } else {
      const CopyType& copy = kCopyTypes[type];
      const unsigned length = copy.length_base + bits.Read(copy.length_bits);
      const unsigned offset = bits.Read(copy.offset_bits) + 1;
      commands[i] = CommandCopy(length, offset);
    }
  }
  return !bits.error();
}

Writer::Writer()
    : sink_(nullptr),
      expected_(0),
      unallocated_(0),
      flushed_(0),
      current_(nullptr),
      previous_(nullptr),
      start_(nullptr),
      op_(nullptr),
      end_(nullptr),
      flat_(true) {}

Writer::~Writer() {
  delete current_;
  delete previous_;
}

void Writer::Initialize(strings::ByteSink* sink, char* buffer, size_t n) {
  sink_ = sink;
  expected_ = n;
  flat_ = buffer != nullptr;
  if (flat_) {
    start_ = op_ = buffer;
    end_ = buffer + n;
  } else {
    unallocated_ = n;
    AllocateBlock();
  }
}

void Writer::AllocateBlock() {
  if (previous_ != nullptr) {
    flushed_ += previous_->length();
    sink_->AppendMemBlock(previous_);
  }
  previous_ = current_;
  const size_t size = std::min(kBlockSize, unallocated_);
  unallocated_ -= size;
  current_ = new NewedMemBlock(new char[size], size);
  start_ = op_ = current_->data();
  end_ = start_ + size;
}

void Writer::MaybeFinishBlock() {
  if (!flat_ && op_ == end_) AllocateBlock();
}

bool Writer::AppendFromSameBlock(unsigned offset, unsigned length) {
  return CopyWithinBuffer(start_, &op_, end_, offset, length);
}

bool Writer::AppendFromSelf(unsigned offset, unsigned length) {
  if (offset == 0) return false;
  const size_t in_current = static_cast<size_t>(op_ - start_);
  if (offset <= in_current) return AppendFromSameBlock(offset, length);
  const size_t room = static_cast<size_t>(end_ - op_);
  const size_t d = offset - in_current;
  if (d > kBlockSize || previous_ == nullptr || d > previous_->length() ||
      room < length) {
    return false;
  }
  const char* src = previous_->data() + previous_->length() - d;
  if (d >= length) {
    if (length <= 16 && d >= 16 && room >= 16) {
      Copy64(op_, src);
      Copy64(op_ + 8, src + 8);
    } else {
      memcpy(op_, src, length);
    }
    op_ += length;
    return true;
  }
  memcpy(op_, src, d);
  op_ += d;
  return AppendFromSameBlock(offset, static_cast<unsigned>(length - d));
}

void Writer::Flush() {
  if (sink_ == nullptr) return;
  if (flat_) {
    sink_->Append(start_, static_cast<size_t>(op_ - start_));
  } else {
    current_->DiscardSuffix(static_cast<size_t>(end_ - op_));
    if (previous_ != nullptr) {
      flushed_ += previous_->length();
      sink_->AppendMemBlock(previous_);
      previous_ = nullptr;
    }
    flushed_ += current_->length();
    if (current_->length() > 0) {
      sink_->AppendMemBlock(current_);
    } else {
      delete current_;
    }
    current_ = nullptr;
    start_ = op_ = end_ = nullptr;
  }
  sink_ = nullptr;
}

bool Writer::OnError() {
  Flush();
  return false;
}

bool Writer::CheckLength() const {
  size_t written = flushed_;
  if (flat_) written = static_cast<size_t>(op_ - start_);
  if (!flat_ && sink_ != nullptr) {
    written += static_cast<size_t>(op_ - start_);
    if (previous_ != nullptr) written += previous_->length();
  }
  return written == expected_;
}

bool Krelmo::GetUncompressedLength(const StringPiece& compressed,
                                   size_t* result) {
  if (compressed.empty()) return false;
  const unsigned n = static_cast<unsigned char>(compressed[0]);
  if (n >= 5 || static_cast<size_t>(compressed.size()) < n + 1) return false;
  uint64_t length = 0;
  for (unsigned i = 0; i < n; ++i) {
    length |= uint64_t{static_cast<unsigned char>(compressed[1 + i])} << (8 * i);
  }
  if (length >= kMaxUncompressedLength) return false;
  *result = static_cast<size_t>(length);
  return true;
}

bool Krelmo::GetUncompressedLengthStream(strings::ByteSource* source,
                                         size_t* result) {
  // One byte at a time, so that exactly the header is consumed.
  auto next_byte = [source](unsigned* byte) {
    StringPiece chunk = source->Peek();
    if (chunk.empty()) return false;
    *byte = static_cast<unsigned char>(chunk[0]);
    source->Skip(1);
    return true;
  };
  unsigned n;
  if (!next_byte(&n) || n >= 5) return false;
  uint64_t length = 0;
  for (unsigned i = 0; i < n; ++i) {
    unsigned byte;
    if (!next_byte(&byte)) return false;
    length |= uint64_t{byte} << (8 * i);
  }
  if (length >= kMaxUncompressedLength) return false;
  *result = static_cast<size_t>(length);
  return true;
}

bool Krelmo::Uncompress(const StringPiece& compressed, std::string* output) {
  size_t length;
  if (!GetUncompressedLength(compressed, &length)) return false;
  if (length > output->max_size()) return false;
  STLStringResizeUninitialized(output, length);
  return RawUncompress(compressed.data(),
                       static_cast<size_t>(compressed.size()), &(*output)[0],
                       length);
}

bool Krelmo::RawUncompress(const char* compressed, size_t compressed_length,
                           char* output, size_t output_length) {
  // The header was validated by the caller; still, never read past the
  // input when it was not.
  if (compressed_length == 0) return false;
  const size_t header = 1 + static_cast<unsigned char>(compressed[0]);
  if (header > compressed_length) return false;
  return InternalRawUncompress(compressed + header, compressed_length - header,
                               output, output_length);
}

bool Krelmo::InternalRawUncompress(const char* blocks, size_t length,
                                   char* output, size_t output_length) {
  DecompressorState* state = GetDecompressorState();
  const char* pos = blocks;
  const char* const end = blocks + length;
  char* op = output;
  char* const op_end = output + output_length;
  unsigned char six[32];
  unsigned char eight[64];
  uint16_t literal_table[1024];

  while (pos < end) {
    if (end - pos < 10) return false;
    const unsigned count = LoadLittleEndian16(pos);
    pos += 2;
    unsigned* const commands = state->ReallocateCommands(count);
    pos = DecompressCommands(pos, end, count, commands);
    if (pos > end || end - pos < 4) return false;
    const uint32_t mask = LoadBigEndian32(pos);
    pos += 4;

    if (mask == 0) {
      for (unsigned i = 0; i < count; ++i) {
        const unsigned command = commands[i];
        if (CommandIsCopy(command)) {
          if (!CopyWithinBuffer(output, &op, op_end, CommandCopyOffset(command),
                                CommandCopyLength(command))) {
            return false;
          }
        } else {
          if (static_cast<size_t>(op_end - op) < command ||
              static_cast<size_t>(end - pos) < command) {
            return false;
          }
          memcpy(op, pos, command);
          op += command;
          pos += command;
        }
      }
      continue;
    }

    if (static_cast<size_t>(end - pos) <
        static_cast<size_t>(__builtin_popcount(mask)) + 12) {
      return false;
    }
    pos = DecompressMask(mask, pos, six, eight);
    if (pos == nullptr || end - pos < 8) return false;
    BuildLiteralTable(six, eight, literal_table);
    ReadBits bits;
    bits.Start(pos, end);
    for (unsigned i = 0; i < count; ++i) {
      const unsigned command = commands[i];
      if (CommandIsCopy(command)) {
        if (!CopyWithinBuffer(output, &op, op_end, CommandCopyOffset(command),
                              CommandCopyLength(command))) {
          return false;
        }
        continue;
      }
      if (static_cast<size_t>(op_end - op) < command) return false;
      op = DecodeLiterals(literal_table, command, &bits, op);
    }
    pos = bits.Stop();
    if (pos > end) return false;
  }
  return op == op_end;
}

bool Krelmo::InternalRawUncompressStream(strings::ByteSource* source,
                                         strings::ByteSink* sink,
                                         size_t uncompressed_length) {
  char scratch;
  size_t allocated = 0;
  char* buffer = sink->GetAppendBuffer(1, uncompressed_length, &scratch, 1,
                                       &allocated);
  Writer writer;
  writer.Initialize(sink, allocated >= uncompressed_length ? buffer : nullptr,
                    uncompressed_length);
  Reader reader(source);
  DecompressorState* state = GetDecompressorState();
  unsigned char six[32];
  unsigned char eight[64];
  char table_scratch[44];

  for (;;) {
    if (reader.Eof()) {
      writer.Flush();
      return writer.CheckLength();
    }
    uint16_t count;
    if (!reader.Read16(&count)) return writer.OnError();
    unsigned* const commands = state->ReallocateCommands(count);
    if (!DecompressCommandsStream(&reader, count, commands)) {
      return writer.OnError();
    }
    char mask_scratch[4];
    const char* mask_bytes = reader.Read(mask_scratch, 4);
    if (mask_bytes == nullptr) return writer.OnError();
    const uint32_t mask = LoadBigEndian32(mask_bytes);
    if (count != 0) writer.MaybeFinishBlock();

    if (mask == 0) {
      for (unsigned i = 0; i < count; ++i) {
        const unsigned command = commands[i];
        if (CommandIsCopy(command)) {
          if (!writer.AppendFromSelf(CommandCopyOffset(command),
                                     CommandCopyLength(command))) {
            return writer.OnError();
          }
        } else if (!writer.CheckAvailable(command) ||
                   !reader.AppendTo(&writer, command)) {
          return writer.OnError();
        }
      }
      continue;
    }

    const size_t table_length = __builtin_popcount(mask) + 12;
    const char* table = reader.Read(table_scratch, table_length);
    if (table == nullptr || DecompressMask(mask, table, six, eight) == nullptr) {
      return writer.OnError();
    }
    BitStreamReader bits(&reader);
    auto read = [&bits](int n) { return bits.Read(n); };
    for (unsigned i = 0; i < count; ++i) {
      const unsigned command = commands[i];
      if (CommandIsCopy(command)) {
        if (!writer.AppendFromSelf(CommandCopyOffset(command),
                                   CommandCopyLength(command))) {
          return writer.OnError();
        }
        continue;
      }
      if (!writer.CheckAvailable(command)) return writer.OnError();
      for (unsigned k = 0; k < command; ++k) {
        writer.AppendByte(DecodeLiteral(read, six, eight));
      }
    }
    if (bits.error()) return writer.OnError();
  }
}

bool Krelmo::UncompressStream(strings::ByteSource* source,
                              strings::ByteSink* sink) {
  size_t length;
  if (!GetUncompressedLengthStream(source, &length)) return false;
  return InternalRawUncompressStream(source, sink, length);
}

Krelmo::DecompressorState* Krelmo::GetDecompressorState() {
  if (decompressor_state_ == nullptr) {
    decompressor_state_.reset(new DecompressorState);
  }
  return decompressor_state_.get();
}

}  // namespace krelmo
}  // namespace compression
}  // namespace util
