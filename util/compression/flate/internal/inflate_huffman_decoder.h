// The table-driven Huffman decoder of the inflater. A decoder is built from
// (symbol, code length) pairs of a complete prefix code and decodes one
// symbol from the next input bits, least significant bit first, with one
// lookup in a root table, or two for codes longer than the root bits.
//
//   HuffmanDecoder d;
//   if (!d.Build(symbols, 10)) return kFlateCorruptedData;
//   uint32_t entry = d.Decode(bits);   // symbol | length << 16
//
// A decoder is used by one thread at a time.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_HUFFMAN_DECODER_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_HUFFMAN_DECODER_H_

#include <stdint.h>

#include <vector>

namespace util {
namespace compression {
namespace inflate {

class HuffmanDecoder {
 public:
  static constexpr int kMaxBits = 15;

  struct Symbol {
    uint16_t symbol;
    uint8_t length;
  };

  // One table entry: a leaf (bits > 0: the symbol and its full code
  // length) or a link to a second-level table (bits <= 0: value is the
  // index of its first entry, -bits its index mask).
  struct HuffmanCode {
    uint16_t value;
    int16_t bits;
  };

  // Empty, in the invalid state.
  HuffmanDecoder();

  // Builds the table from symbols in ascending symbol order, listing only
  // nonzero lengths. False, leaving the decoder invalid, unless the lengths
  // (1..15) form a complete prefix code; a single symbol must have length
  // 1. max_root_bits must lie in 1..15.
  bool Build(const std::vector<Symbol>& symbols, int max_root_bits);

  // Every lookup then gives symbol 0xFFFF with length 1.
  void SetInvalidState();

  // The entry for the next input bits: symbol | code length << 16. The
  // caller consumes the code length.
  uint32_t Decode(uint64_t bits) const {
    uint32_t entry = table_[bits & root_mask_];
    if (static_cast<int32_t>(entry) >= 0x10000) return entry;
    const uint32_t mask = 0u - static_cast<uint32_t>(static_cast<int32_t>(entry) >> 16);
    return table_[(entry & 0xffff) + ((bits >> root_bits_) & mask)];
  }

  int root_bits() const { return root_bits_; }
  // The entries as built, for tests.
  HuffmanCode Entry(int index) const;
  int table_size() const { return static_cast<int>(table_.size()); }

 private:
  void ReplicateValue(int start, int step, int size, HuffmanCode code);

  uint32_t root_mask_;
  int root_bits_;
  std::vector<uint32_t> table_;  // value | bits << 16
};

// The next code of length bits in bit-reversed order.
int GetNextKey(int key, int length);

// The index bits of the second-level table that starts with codes of
// length, given the counts of the codes of each length not yet placed.
int NextTableBitSize(const int* count, int length, int root_bits);

}  // namespace inflate
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_HUFFMAN_DECODER_H_
