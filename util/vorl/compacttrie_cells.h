// The cell arrays of CompactTrie: the double array (base_, check_) with its
// sorted, circular free-cell list through cell 0, the offset searches and
// growth. These operations do not depend on the trie's value type, so they
// live here, compiled once; CompactTrie (util/vorl/compacttrie.h) is the
// only caller. Not thread-safe: the trie's owner serialises changes.
#ifndef UTIL_VORL_COMPACTTRIE_CELLS_H_
#define UTIL_VORL_COMPACTTRIE_CELLS_H_

#include <vector>

#include "base/integral_types.h"

namespace compacttrie_internal {

// Initial cell count, minimum growth base and the margin that keeps every
// child slot of a node below the end-marker cell.
inline constexpr int32 kInitialCells = 512;
inline constexpr int32 kMinGrowthBase = 512;
inline constexpr int32 kMargin = 256;
// Codes 0 (end of key) to 256 (byte 0xFF).
inline constexpr int32 kMaxCode = 256;

// Links every cell but cell 0 into the free list, in ascending order.
void InitFreeCells(std::vector<int32>& base_, std::vector<int32>& check_);

// Takes free cell x off the list.
void UseFreeCell(std::vector<int32>& base_, std::vector<int32>& check_, int32 x);

// Puts cell x back on the list, scanning down to its free predecessor.
void AddFreeCell(std::vector<int32>& base_, std::vector<int32>& check_, int32 x);

// Puts cell x back on the list, searching forward from hint, a free cell
// (or the head) below x.
void AddFreeCell_Fast(std::vector<int32>& base_, std::vector<int32>& check_, int32 x,
                      int32 hint);

// Grows both arrays by a quarter of max(512, size).
void ExpandArrays(std::vector<int32>& base_, std::vector<int32>& check_);

// Grows both arrays to n cells when shorter, appending the new cells to the
// free list.
void ReserveArrays(std::vector<int32>& base_, std::vector<int32>& check_, int32 n);

// The first offset b >= 0 (first fit over the free list) such that cell
// b + newch and each b + codes[i], i < n, are free.
int32 FindNewBase(std::vector<int32>& base_, std::vector<int32>& check_, const int32* codes,
                  int32 n, int32 newch);

// The offset that puts code on the first free cell above it.
int32 FindBaseForNonBranchNode(std::vector<int32>& base_, std::vector<int32>& check_,
                               int32 code);

// The highest code worth testing for node s.
int32 BranchUpperBound(const std::vector<int32>& base_, const std::vector<int32>& check_,
                       int32 s);

// The codes of s's children, ascending, into codes (room for 257); their
// number. s >= 1.
int32 GetBranches(const std::vector<int32>& base_, const std::vector<int32>& check_, int32 s,
                  int32* codes);
int32 NumBranches(const std::vector<int32>& base_, const std::vector<int32>& check_, int32 s);

// Moves node's children listed in codes from base_[node] + code to
// new_base + code, re-parenting their own children; returns track's cell
// after the move.
int32 Modify(std::vector<int32>& base_, std::vector<int32>& check_, int32 track, int32 node,
             int32 new_base, const int32* codes, int32 n);

// Unlinks the trailing free cells (the end marker among them) and returns
// the highest used cell; the caller trims the arrays behind it.
int32 UnlinkTrailingFreeCells(std::vector<int32>& base_, std::vector<int32>& check_);

}  // namespace compacttrie_internal

#endif  // UTIL_VORL_COMPACTTRIE_CELLS_H_
