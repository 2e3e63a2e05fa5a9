#include "util/compression/flate/internal/inflate_huffman_decoder.h"

#include "base/logging.h"

namespace util {
namespace compression {
namespace inflate {
namespace {

inline uint32_t Pack(HuffmanDecoder::HuffmanCode code) {
  return code.value | static_cast<uint32_t>(static_cast<uint16_t>(code.bits)) << 16;
}

}  // namespace

int GetNextKey(int key, int length) {
  int step = 1 << (length - 1);
  while (key & step) step >>= 1;
  return (key & (step - 1)) + step;
}

int NextTableBitSize(const int* count, int length, int root_bits) {
  int left = 1 << (length - root_bits);
  while (length < HuffmanDecoder::kMaxBits) {
    left -= count[length];
    if (left <= 0) break;
    ++length;
    left <<= 1;
  }
  return length - root_bits;
}

HuffmanDecoder::HuffmanDecoder() { SetInvalidState(); }

void HuffmanDecoder::SetInvalidState() {
  root_mask_ = 0;
  root_bits_ = 0;
  table_.assign(1, Pack({0xFFFF, 1}));
}

HuffmanDecoder::HuffmanCode HuffmanDecoder::Entry(int index) const {
  const uint32_t e = table_[index];
  return {static_cast<uint16_t>(e), static_cast<int16_t>(e >> 16)};
}

void HuffmanDecoder::ReplicateValue(int start, int step, int size,
                                    HuffmanCode code) {
  const uint32_t packed = Pack(code);
  for (int i = start; i < start + size; i += step) table_[i] = packed;
}

bool HuffmanDecoder::Build(const std::vector<Symbol>& symbols,
                           int max_root_bits) {
  CHECK(max_root_bits >= 1 && max_root_bits <= kMaxBits);
  if (symbols.empty()) {
    SetInvalidState();
    return false;
  }
  int count[kMaxBits + 1] = {0};
  int max_length = 0;
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (i > 0) CHECK_GE(symbols[i].symbol, symbols[i - 1].symbol);
    const int length = symbols[i].length;
    if (length == 0 || length > kMaxBits) {
      SetInvalidState();
      return false;
    }
    ++count[length];
    if (length > max_length) max_length = length;
  }

  // Only complete codes: the Kraft sum must be exactly 1 (one half for a
  // lone symbol of length 1).
  int kraft = 0;
  for (int l = 1; l <= kMaxBits; ++l) kraft += count[l] << (kMaxBits - l);
  const bool single = symbols.size() == 1;
  if (single ? (symbols[0].length != 1 || kraft != 1 << (kMaxBits - 1))
             : kraft != 1 << kMaxBits) {
    SetInvalidState();
    return false;
  }

  // Order by code length, keeping symbol order within a length.
  int offset[kMaxBits + 2] = {0};
  for (int l = 1; l <= kMaxBits; ++l) offset[l + 1] = offset[l] + count[l];
  std::vector<uint16_t> sorted(symbols.size());
  for (const Symbol& s : symbols) sorted[offset[s.length]++] = s.symbol;

  root_bits_ = max_length < max_root_bits ? max_length : max_root_bits;
  root_mask_ = (1u << root_bits_) - 1;
  const int root_size = 1 << root_bits_;
  table_.clear();
  table_.reserve(root_size + symbols.size());
  table_.resize(root_size);

  if (single) {
    ReplicateValue(0, 1, root_size, {sorted[0], 1});
    return true;
  }

  int key = 0;
  int step = 2;
  size_t next = 0;
  for (int l = 1; l <= root_bits_; ++l, step <<= 1) {
    for (int n = count[l]; n > 0; --n) {
      ReplicateValue(key, step, root_size,
                     {sorted[next++], static_cast<int16_t>(l)});
      key = GetNextKey(key, l);
    }
  }

  int table_offset = 0;
  int table_size = root_size;
  int low = -1;
  step = 2;
  for (int l = root_bits_ + 1; l <= kMaxBits; ++l, step <<= 1) {
    while (count[l] > 0) {
      if ((key & static_cast<int>(root_mask_)) != low) {
        table_offset += table_size;
        const int table_bits = NextTableBitSize(count, l, root_bits_);
        table_size = 1 << table_bits;
        table_.resize(table_.size() + table_size);
        low = key & static_cast<int>(root_mask_);
        table_[low] = Pack({static_cast<uint16_t>(table_offset),
                            static_cast<int16_t>(1 - table_size)});
      }
      ReplicateValue(table_offset + (key >> root_bits_), step, table_size,
                     {sorted[next++], static_cast<int16_t>(l)});
      key = GetNextKey(key, l);
      --count[l];
    }
  }
  return true;
}

}  // namespace inflate
}  // namespace compression
}  // namespace util
