#include "util/compression/flate/internal/deflate_entropy.h"

#include <algorithm>
#include <limits>

#include "base/logging.h"

namespace util {
namespace compression {
namespace {

struct HuffmanTree {
  int32_t total_count;
  int16_t index_left;   // -1 for a leaf
  int16_t index_right;  // the symbol of a leaf
};

bool SortHuffmanTree(const HuffmanTree& a, const HuffmanTree& b) {
  return a.total_count < b.total_count;
}

}  // namespace

// Gives every leaf under node its depth.
static void SetDepth(const HuffmanTree& node, const HuffmanTree* pool, uint8_t* depth,
                     int level) {
  if (node.index_left >= 0) {
    SetDepth(pool[node.index_left], pool, depth, level + 1);
    SetDepth(pool[node.index_right], pool, depth, level + 1);
  } else {
    depth[node.index_right] = static_cast<uint8_t>(level);
  }
}

void CreateHuffmanTree(const int32_t* counts, int n, int limit, uint8_t* depth) {
  constexpr int32_t kSentinel = std::numeric_limits<int32_t>::max();
  std::vector<HuffmanTree> tree;
  tree.reserve(2 * n + 1);
  for (int32_t floor = 1;; floor *= 2) {
    tree.clear();
    for (int i = 0; i < n; ++i) {
      if (counts[i] != 0) {
        tree.push_back({std::max(counts[i], floor), -1, static_cast<int16_t>(i)});
      }
    }
    const int leaves = static_cast<int>(tree.size());
    if (leaves == 1) {
      depth[tree[0].index_right] = 1;
      return;
    }
    std::sort(tree.begin(), tree.end(), SortHuffmanTree);
    tree.push_back({kSentinel, -1, -1});
    tree.push_back({kSentinel, -1, -1});
    int i = 0;
    int j = leaves + 1;
    for (int k = 0; k < leaves - 1; ++k) {
      int left;
      if (tree[i].total_count <= tree[j].total_count) {
        left = i++;
      } else {
        left = j++;
      }
      int right;
      if (tree[i].total_count <= tree[j].total_count) {
        right = i++;
      } else {
        right = j++;
      }
      HuffmanTree& parent = tree.back();
      parent.total_count = tree[left].total_count + tree[right].total_count;
      parent.index_left = static_cast<int16_t>(left);
      parent.index_right = static_cast<int16_t>(right);
      tree.push_back({kSentinel, -1, -1});
    }
    CHECK(tree.size() == 2 * static_cast<size_t>(leaves) + 1);
    SetDepth(tree[2 * leaves - 1], tree.data(), depth, 0);
    if (*std::max_element(depth, depth + n) <= limit) return;
  }
}

void ConvertBitDepthsToSymbols(const uint8_t* depth, int n, uint16_t* bits) {
  int count[16] = {0};
  for (int i = 0; i < n; ++i) ++count[depth[i]];
  count[0] = 0;
  uint16_t next[16] = {0};
  int code = 0;
  for (int l = 1; l < 16; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = static_cast<uint16_t>(code);
  }
  for (int i = 0; i < n; ++i) {
    const int len = depth[i];
    if (len == 0) continue;
    uint32_t c = next[len]++;
    uint32_t reversed = 0;
    for (int b = 0; b < len; ++b) {
      reversed = (reversed << 1) | (c & 1);
      c >>= 1;
    }
    bits[i] = static_cast<uint16_t>(reversed);
  }
}

void WriteHuffmanTreeRepetitions(int value, int count, std::vector<uint8_t>* tree,
                                 std::vector<uint8_t>* extra_bits) {
  tree->push_back(static_cast<uint8_t>(value));
  extra_bits->push_back(0);
  if (count < 2) return;
  int k = count - 1;
  while (k > 6) {
    tree->push_back(16);
    extra_bits->push_back(3);
    k -= 6;
  }
  if (k >= 3) {
    tree->push_back(16);
    extra_bits->push_back(static_cast<uint8_t>(k - 3));
  } else {
    for (; k > 0; --k) {
      tree->push_back(static_cast<uint8_t>(value));
      extra_bits->push_back(0);
    }
  }
}

void WriteHuffmanTreeRepetitionsZeros(int count, std::vector<uint8_t>* tree,
                                      std::vector<uint8_t>* extra_bits) {
  while (count >= 3) {
    if (count <= 10) {
      tree->push_back(17);
      extra_bits->push_back(static_cast<uint8_t>(count - 3));
      return;
    }
    if (count <= 138) {
      tree->push_back(18);
      extra_bits->push_back(static_cast<uint8_t>(count - 11));
      return;
    }
    tree->push_back(18);
    extra_bits->push_back(127);
    count -= 138;
  }
  for (; count > 0; --count) {
    tree->push_back(0);
    extra_bits->push_back(0);
  }
}

void WriteHuffmanTree(const std::vector<uint8_t>& depth, std::vector<uint8_t>* tree,
                      std::vector<uint8_t>* extra_bits) {
  size_t i = 0;
  while (i < depth.size()) {
    size_t run = 1;
    while (i + run < depth.size() && depth[i + run] == depth[i]) ++run;
    if (depth[i] == 0) {
      WriteHuffmanTreeRepetitionsZeros(static_cast<int>(run), tree, extra_bits);
    } else {
      WriteHuffmanTreeRepetitions(depth[i], static_cast<int>(run), tree, extra_bits);
    }
    i += run;
  }
}

}  // namespace compression
}  // namespace util
