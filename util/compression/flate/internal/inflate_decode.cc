#include "util/compression/flate/internal/inflate_decode.h"

#include <stdint.h>

#include <array>

#include "base/logging.h"

namespace util {
namespace compression {
namespace inflate {
namespace {

// The order in which a dynamic block lists the code-length code lengths.
constexpr int kCodeLengthSymbols[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// Length symbols 257..285: base lengths and extra bits.
constexpr uint16_t copy_length_table[29] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t copy_length_extra_bits_table[29] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Distance symbols 0..45: symbols 0..29 as in the deflate format, and the
// series continued for windows up to 4 MiB. Symbol d >= 4 has (d - 2) / 2
// extra bits.
struct DistTables {
  std::array<uint32_t, 46> start;
  std::array<uint8_t, 46> extra_bits;
};
constexpr DistTables MakeDistTables() {
  DistTables t{};
  for (int d = 0; d < 46; ++d) {
    if (d < 4) {
      t.start[d] = d + 1;
      t.extra_bits[d] = 0;
    } else {
      t.start[d] = (uint32_t{1} << (d / 2 - 1)) * (2 + d % 2) + 1;
      t.extra_bits[d] = static_cast<uint8_t>((d - 2) / 2);
    }
  }
  return t;
}
constexpr DistTables kDist = MakeDistTables();
constexpr const std::array<uint32_t, 46>& dist_start = kDist.start;

// The largest usable distance symbol by window bits.
constexpr std::array<uint8_t, 24> MakeMaxDistSymbols() {
  std::array<uint8_t, 24> t{};
  for (int w = 1; w < 24; ++w) t[w] = static_cast<uint8_t>(2 * w - 1);
  return t;
}
constexpr std::array<uint8_t, 24> kMaxDistSymbols = MakeMaxDistSymbols();

// The fixed literal/length code: (symbol limit, code length) pairs.
constexpr int kFixedHuffmanInfo[4][2] = {{144, 8}, {256, 9}, {280, 7}, {288, 8}};

inline uint32_t LowBits(uint64_t bits, int n) {
  return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
}

}  // namespace

int MaximumDistSymbol(int lg_window_size) {
  return kMaxDistSymbols[lg_window_size];
}

FlateDecompressImpl::FlateDecompressImpl()
    : lg_window_size_(-1), last_block_(false), sync_marker_(false) {}

FlateDecompressImpl::~FlateDecompressImpl() {}

int FlateDecompressImpl::Init(int lg_window_size) {
  if (lg_window_size < 0 || lg_window_size > 22) return kFlateBadParameter;
  if (lg_window_size != lg_window_size_) fixed_dist_decoder_.reset();
  lg_window_size_ = lg_window_size;
  Reset();
  return kFlateOk;
}

void FlateDecompressImpl::Reset() {
  CHECK_GE(lg_window_size_, 0);
  bit_reader_ = BitReader();
  last_block_ = false;
  sync_marker_ = false;
  ring_buffer_.Init(lg_window_size_);
}

int FlateDecompressImpl::SetDict(const void* dict, int length) {
  if (lg_window_size_ < 0 || length < 0) return kFlateBadParameter;
  const int n = length < (1 << lg_window_size_) ? length : 1 << lg_window_size_;
  ring_buffer_.SetDict(static_cast<const char*>(dict) + (length - n), n);
  return kFlateOk;
}

size_t FlateDecompressImpl::GetDictSize() const {
  return lg_window_size_ < 0 ? 0 : ring_buffer_.GetDictSize();
}

int FlateDecompressImpl::GetDict(unsigned char* out, size_t capacity,
                                 size_t* length) {
  if (lg_window_size_ < 0) {
    *length = 0;
    return kFlateOk;
  }
  return ring_buffer_.GetDict(reinterpret_cast<char*>(out), capacity, length);
}

int FlateDecompressImpl::DecompressSome(FlateDecompress::Mode mode,
                                        FlateIn* in, FlateOut* out) {
  CHECK(in != nullptr && out != nullptr);
  if (lg_window_size_ < 0) return kFlateBadParameter;
  bit_reader_.Reset(in);
  ring_buffer_.SetFlateOut(out);
  last_block_ = false;
  sync_marker_ = false;
  int result = kFlateOk;
  while (!last_block_) {
    result = DecodeBlock();
    if (result != kFlateOk) break;
    if (ring_buffer_.GetError() != 0) {
      result = ring_buffer_.GetError();
      break;
    }
    if (mode == FlateDecompress::kToSyncMarker && sync_marker_ && !last_block_) {
      result = kFlateSyncMarker;
      break;
    }
  }
  bit_reader_.Finished();
  if (result == kFlateOk || result == kFlateSyncMarker) {
    ring_buffer_.Flush();
    // Output refused at this last flush is lost output, not success.
    if (ring_buffer_.GetError() != 0) result = ring_buffer_.GetError();
  }
  return result;
}

int FlateDecompressImpl::DecodeBlock() {
  const uint32_t header = bit_reader_.Read(3);
  if (bit_reader_.ReadPastEnd()) return kFlateInputError;
  last_block_ = (header & 1) != 0;
  switch (header >> 1) {
    case 0:
      return DecodeNoCompressionBlock();
    case 1:
      return DecodeFixedHuffmanBlock();
    case 2:
      return DecodeDynamicHuffmanBlock();
    default:
      return kFlateCorruptedData;
  }
}

int FlateDecompressImpl::DecodeNoCompressionBlock() {
  bit_reader_.AlignToNextByte();
  const uint32_t header = bit_reader_.Read(32);
  if (bit_reader_.ReadPastEnd()) return kFlateInputError;
  const uint32_t len = header & 0xffff;
  const uint32_t nlen = header >> 16;
  if ((len ^ nlen) != 0xffff) return kFlateCorruptedData;
  if (len == 0) {
    sync_marker_ = true;
    return kFlateOk;
  }
  if (stored_ == nullptr) stored_.reset(new char[0xffff]);
  if (bit_reader_.ReadBytes(stored_.get(), len) < len) return kFlateCorruptedData;
  ring_buffer_.WriteBlock(stored_.get(), static_cast<int>(len));
  return kFlateOk;
}

int FlateDecompressImpl::DecodeFixedHuffmanBlock() {
  if (fixed_lit_decoder_ == nullptr) {
    std::vector<HuffmanDecoder::Symbol> lit_symbols;
    int code = 0;
    for (const auto& info : kFixedHuffmanInfo) {
      for (; code < info[0]; ++code) {
        lit_symbols.push_back({static_cast<uint16_t>(code < 285 ? code : 285),
                               static_cast<uint8_t>(info[1])});
      }
    }
    fixed_lit_decoder_.reset(new HuffmanDecoder);
    CHECK(fixed_lit_decoder_->Build(lit_symbols, 9));
  }
  if (fixed_dist_decoder_ == nullptr) {
    const int max_symbol = MaximumDistSymbol(lg_window_size_);
    std::vector<HuffmanDecoder::Symbol> dist_symbols;
    for (int code = 0; code < 32; ++code) {
      dist_symbols.push_back(
          {static_cast<uint16_t>(code < max_symbol ? code : max_symbol), 5});
    }
    fixed_dist_decoder_.reset(new HuffmanDecoder);
    CHECK(fixed_dist_decoder_->Build(dist_symbols, 5));
  }
  return DecodeHuffmanData(*fixed_lit_decoder_, *fixed_dist_decoder_);
}

int FlateDecompressImpl::DecodeDynamicHuffmanBlock() {
  const int hlit = static_cast<int>(bit_reader_.Read(5)) + 257;
  if (hlit > 286) return kFlateCorruptedData;
  const int h = static_cast<int>(bit_reader_.Read(5));
  int hdist;
  if (h < 30) {
    hdist = h + 1;
  } else if (h == 30) {
    hdist = 31 + static_cast<int>(bit_reader_.Read(3));
  } else {
    hdist = 39 + static_cast<int>(bit_reader_.Read(3));
  }
  const int hclen = static_cast<int>(bit_reader_.Read(4)) + 4;
  int result = DecodeCodeLengthSymbols(hclen);
  if (result != kFlateOk) return result;
  result = DecodeLiteralAndDistanceSymbols(hlit, hdist);
  if (result != kFlateOk) return result;

  if (!dist_symbols_.empty() &&
      dist_symbols_.back().symbol > MaximumDistSymbol(lg_window_size_)) {
    return kFlateCorruptedData;
  }
  if (!lit_decoder_.Build(lit_symbols_, 10)) return kFlateCorruptedData;
  if (!dist_symbols_.empty()) {
    if (!dist_decoder_.Build(dist_symbols_, 7)) return kFlateCorruptedData;
  } else if (lit_symbols_.back().symbol > 256) {
    // Length symbols without any distance code.
    return kFlateCorruptedData;
  }
  return DecodeHuffmanData(lit_decoder_, dist_decoder_);
}

int FlateDecompressImpl::DecodeCodeLengthSymbols(int count) {
  uint8_t lengths[19] = {0};
  for (int i = 0; i < count; ++i) {
    lengths[kCodeLengthSymbols[i]] = static_cast<uint8_t>(bit_reader_.Read(3));
  }
  if (bit_reader_.ReadPastEnd()) return kFlateCorruptedData;
  std::vector<HuffmanDecoder::Symbol> symbols;
  for (int s = 0; s < 19; ++s) {
    if (lengths[s] != 0) symbols.push_back({static_cast<uint16_t>(s), lengths[s]});
  }
  if (!code_length_decoder_.Build(symbols, 6)) return kFlateCorruptedData;
  return kFlateOk;
}

int FlateDecompressImpl::DecodeLiteralAndDistanceSymbols(int hlit, int hdist) {
  lit_symbols_.clear();
  dist_symbols_.clear();
  const int total = hlit + hdist;
  auto add = [&](int i, int length) {
    if (length == 0) return;
    if (i < hlit) {
      lit_symbols_.push_back({static_cast<uint16_t>(i), static_cast<uint8_t>(length)});
    } else {
      dist_symbols_.push_back(
          {static_cast<uint16_t>(i - hlit), static_cast<uint8_t>(length)});
    }
  };
  int i = 0;
  int previous = 0;
  while (i < total) {
    bit_reader_.Fill32();
    const uint32_t entry = code_length_decoder_.Decode(bit_reader_.bits());
    bit_reader_.Consume(static_cast<int>(entry >> 16));
    const int symbol = static_cast<int>(entry & 0xffff);
    if (symbol < 16) {
      add(i++, symbol);
      previous = symbol;
    } else {
      int repeat;
      int value = 0;
      if (symbol == 16) {
        repeat = 3 + static_cast<int>(bit_reader_.Read(2));
        value = previous;
      } else if (symbol == 17) {
        repeat = 3 + static_cast<int>(bit_reader_.Read(3));
      } else {
        repeat = 11 + static_cast<int>(bit_reader_.Read(7));
      }
      if (i + repeat > total) return kFlateCorruptedData;
      while (repeat-- > 0) add(i++, value);
      previous = value;
    }
    if (bit_reader_.ReadPastEnd()) return kFlateCorruptedData;
  }
  return kFlateOk;
}

int FlateDecompressImpl::DecodeHuffmanData(const HuffmanDecoder& literals,
                                           const HuffmanDecoder& distances) {
  BitReader& in = bit_reader_;
  RingBuffer& out = ring_buffer_;
  for (;;) {
    if (PREDICT_FALSE(in.ReadPastEnd() || out.GetError() != 0)) break;
    // 32 bits cover two codes of up to 15 bits.
    in.Fill32();
    uint32_t entry = literals.Decode(in.bits());
    in.Consume(static_cast<int>(entry >> 16));
    uint32_t symbol = entry & 0xffff;
    if (symbol <= 255) {
      out.Write(static_cast<char>(symbol));
      entry = literals.Decode(in.bits());
      in.Consume(static_cast<int>(entry >> 16));
      symbol = entry & 0xffff;
      if (symbol <= 255) {
        out.Write(static_cast<char>(symbol));
        continue;
      }
    }
    if (symbol == 256) break;
    // 56 bits cover the length's extra bits, the distance code and its
    // extra bits.
    in.Fill56();
    int length;
    if (symbol < 265) {
      length = static_cast<int>(symbol) - 254;
    } else {
      const int index = static_cast<int>(symbol) - 257;
      const int extra = copy_length_extra_bits_table[index];
      length = copy_length_table[index] + static_cast<int>(LowBits(in.bits(), extra));
      in.Consume(extra);
    }
    entry = distances.Decode(in.bits());
    in.Consume(static_cast<int>(entry >> 16));
    const uint32_t d = entry & 0xffff;
    int distance;
    if (d <= 3) {
      distance = static_cast<int>(d) + 1;
    } else {
      const int extra = kDist.extra_bits[d];
      distance = static_cast<int>(dist_start[d] + LowBits(in.bits(), extra));
      in.Consume(extra);
    }
    out.Copy(distance, length);
  }
  return in.ReadPastEnd() ? kFlateInputError : kFlateOk;
}

}  // namespace inflate
}  // namespace compression
}  // namespace util
