#include "util/compression/flate/internal/deflate_block_writer.h"

#include <algorithm>

#include "base/logging.h"
#include "util/compression/flate/internal/deflate_entropy.h"

namespace util {
namespace compression {
namespace {

constexpr uint8_t kStorageOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

// The literal/length symbol of a command.
int LiteralSymbol(LiteralOrCopy c) {
  return c.is_literal() ? static_cast<int>(c.literal())
                        : 256 + LiteralOrCopy::lookup_length_code[c.length()];
}

// Moves the split point of commands[start, end) to where symbols first or
// last seen in the middle third cluster.
int ScanSplitPoint(const Histogram& whole, const LiteralOrCopy* commands, int start, int end,
                   int g) {
  uint16_t seen[Histogram::kLiteralCodes];
  for (int s = 0; s < Histogram::kLiteralCodes; ++s) seen[s] = whole.literal_[s] == 1 ? 1 : 0;
  const int t = (end - start) / 3;
  for (int j = start; j < start + t; ++j) ++seen[LiteralSymbol(commands[j])];
  double score = 0.0;
  double best = -1e10;
  int shift = 1;
  for (int j = start + t; j < end - t; ++j) {
    const int s = LiteralSymbol(commands[j]);
    const uint16_t old = seen[s]++;
    if (old == 0) {
      score += whole.literal_[s];
      shift = shift < 0 ? std::max(g - j, -12) : -1;
    } else if (old + 1 == whole.literal_[s]) {
      score += whole.literal_[s];
      shift = 1;
    }
    score *= 0.91;
    if (score > best) g = j + shift;
    best = std::max(best, score);
  }
  return g;
}

void StoreOneBlock(Histogram* h, bool is_last, const LiteralOrCopy* commands, int start,
                   int end, int* storage_ix, uint8_t* storage) {
  uint8_t literal_depths[Histogram::kLiteralCodes] = {0};
  uint16_t literal_codes[Histogram::kLiteralCodes] = {0};
  CreateHuffmanTree(h->literal_, Histogram::kLiteralCodes, 15, literal_depths);
  ConvertBitDepthsToSymbols(literal_depths, Histogram::kLiteralCodes, literal_codes);

  int distance_codes = 0;
  for (int c = Histogram::kDistanceCodes - 1; c >= 0; --c) {
    if (h->distance_[c] != 0) {
      distance_codes = c + 1;
      break;
    }
  }
  if (distance_codes == 0) {
    h->distance_[0] = 1;
    distance_codes = 1;
  }
  uint8_t distance_depths[Histogram::kDistanceCodes] = {0};
  uint16_t distance_bits[Histogram::kDistanceCodes] = {0};
  CreateHuffmanTree(h->distance_, distance_codes, 15, distance_depths);
  ConvertBitDepthsToSymbols(distance_depths, distance_codes, distance_bits);

  std::vector<uint8_t> depths(Histogram::kLiteralCodes + distance_codes);
  memcpy(depths.data(), literal_depths, Histogram::kLiteralCodes);
  memcpy(depths.data() + Histogram::kLiteralCodes, distance_depths, distance_codes);
  std::vector<uint8_t> tree;
  std::vector<uint8_t> extra;
  tree.reserve(256);
  extra.reserve(256);
  WriteHuffmanTree(depths, &tree, &extra);

  int32_t cl_counts[19] = {0};
  for (uint8_t s : tree) ++cl_counts[s];
  uint8_t cl_depths[19] = {0};
  uint16_t cl_codes[19] = {0};
  CreateHuffmanTree(cl_counts, 19, 7, cl_depths);
  ConvertBitDepthsToSymbols(cl_depths, 19, cl_codes);

  StoreDeflateBlockHeader(is_last, Histogram::kLiteralCodes, distance_codes, 19, storage_ix,
                          storage);
  StoreHuffmanTreeOfHuffmanTreeToBitMask(cl_depths, storage_ix, storage);
  StoreHuffmanTreeToBitMask(tree, extra, cl_depths, cl_codes, storage_ix, storage);
  StoreLiteralsAndBackwardReferencesToBitMask(commands + start, end - start, literal_depths,
                                              literal_codes, distance_depths, distance_bits,
                                              storage_ix, storage);
}

}  // namespace

void StoreBlock(Histogram* histogram, int level, bool is_last, const LiteralOrCopy* commands,
                int start, int end, int* storage_ix, uint8_t* storage) {
  const int n = end - start;
  if (n >= (level <= 3 ? 16384 : 768)) {
    int g = (start + end) / 2;
    if (level >= 7) g = ScanSplitPoint(*histogram, commands, start, end, g);
    Histogram first;
    Histogram second;
    if (g - start < end - g) {
      first.Build(commands + start, g - start);
      second.BuildBySubtracting(*histogram, first);
    } else {
      second.Build(commands + g, end - g);
      first.BuildBySubtracting(*histogram, second);
    }
    if (first.EstimateBits() + second.EstimateBits() + 50 < histogram->EstimateBits()) {
      StoreBlock(&first, level, false, commands, start, g, storage_ix, storage);
      StoreBlock(&second, level, is_last, commands, g, end, storage_ix, storage);
      return;
    }
  }
  StoreOneBlock(histogram, is_last, commands, start, end, storage_ix, storage);
}

void StoreDeflateBlockHeader(bool is_final, int literal_codes, int distance_codes,
                             int code_length_codes, int* storage_ix, uint8_t* storage) {
  CHECK(distance_codes < 47);
  WriteBits(1, is_final ? 1 : 0, storage_ix, storage);
  WriteBits(2, 2, storage_ix, storage);
  WriteBits(5, literal_codes - 257, storage_ix, storage);
  if (distance_codes <= 30) {
    WriteBits(5, distance_codes - 1, storage_ix, storage);
  } else if (distance_codes <= 38) {
    WriteBits(5, 30, storage_ix, storage);
    WriteBits(3, distance_codes - 31, storage_ix, storage);
  } else {
    WriteBits(5, 31, storage_ix, storage);
    WriteBits(3, distance_codes - 39, storage_ix, storage);
  }
  WriteBits(4, code_length_codes - 4, storage_ix, storage);
}

void StoreHuffmanTreeOfHuffmanTreeToBitMask(const uint8_t* code_length_depths,
                                            int* storage_ix, uint8_t* storage) {
  for (uint8_t s : kStorageOrder) WriteBits(3, code_length_depths[s], storage_ix, storage);
}

void StoreHuffmanTreeToBitMask(const std::vector<uint8_t>& tree,
                               const std::vector<uint8_t>& extra_bits,
                               const uint8_t* code_length_depths,
                               const uint16_t* code_length_codes, int* storage_ix,
                               uint8_t* storage) {
  for (size_t i = 0; i < tree.size(); ++i) {
    const int s = tree[i];
    WriteBits(code_length_depths[s], code_length_codes[s], storage_ix, storage);
    if (s == 16) {
      WriteBits(2, extra_bits[i], storage_ix, storage);
    } else if (s == 17) {
      WriteBits(3, extra_bits[i], storage_ix, storage);
    } else if (s == 18) {
      WriteBits(7, extra_bits[i], storage_ix, storage);
    }
  }
}

void StoreLiteralsAndBackwardReferencesToBitMask(
    const LiteralOrCopy* commands, int n, const uint8_t* literal_depths,
    const uint16_t* literal_codes, const uint8_t* distance_depths,
    const uint16_t* distance_codes, int* storage_ix, uint8_t* storage) {
  for (int i = 0; i < n; ++i) {
    const LiteralOrCopy c = commands[i];
    if (c.is_literal()) {
      const uint32_t b = c.literal();
      WriteBits(literal_depths[b], literal_codes[b], storage_ix, storage);
      continue;
    }
    const uint32_t length = c.length();
    const int symbol = 256 + LiteralOrCopy::lookup_length_code[length];
    const int length_bits = LiteralOrCopy::lookup_length_bits[length];
    int distance_bits;
    uint32_t distance_extra;
    const int code = BackwardDistance::Code(c.distance(), &distance_bits, &distance_extra);
    uint64_t bits = literal_codes[symbol];
    int nbits = literal_depths[symbol];
    bits |= uint64_t{(length - 3) & ((1u << length_bits) - 1)} << nbits;
    nbits += length_bits;
    bits |= uint64_t{distance_codes[code]} << nbits;
    nbits += distance_depths[code];
    bits |= uint64_t{distance_extra} << nbits;
    nbits += distance_bits;
    WriteBits(nbits, bits, storage_ix, storage);
  }
  WriteBits(literal_depths[kFlateStopCode], literal_codes[kFlateStopCode], storage_ix,
            storage);
}

void StoreUncompressedBlock(bool is_final, const uint8_t* data, size_t n, int* storage_ix,
                            uint8_t* storage) {
  const size_t len = n;
  CHECK(len <= 65535);
  WriteBits(1, is_final ? 1 : 0, storage_ix, storage);
  WriteBits(2, 0, storage_ix, storage);
  *storage_ix = (*storage_ix + 7) & ~7;
  WriteBits(16, len, storage_ix, storage);
  WriteBits(16, 65535 - len, storage_ix, storage);
  if (n > 0) memcpy(&storage[*storage_ix >> 3], data, n);
  *storage_ix += static_cast<int>(8 * n);
  const int pos = *storage_ix;
  // The condition reads as its text does: the low three bits are zero.
  if ((pos & 7) != 0) LOG(FATAL) << "Check failed: pos & 7 == 0 ";
  memset(&storage[pos >> 3], 0, 4);
}

void StoreDeflateHeader(int* storage_ix, uint8_t* storage) {
  storage[0] = 0x78;
  storage[1] = 0xDA;
  memset(&storage[2], 0, 4);
  *storage_ix = 16;
}

int TotalDistanceCodes(const Histogram& histogram) {
  for (int c = Histogram::kDistanceCodes - 1; c >= 0; --c) {
    if (histogram.distance_[c] != 0) return c + 1;
  }
  return 0;
}

}  // namespace compression
}  // namespace util
