#include "util/vorl/compacttrie_cells.h"

#include <algorithm>

#include "base/logging.h"

namespace compacttrie_internal {

void InitFreeCells(std::vector<int32>& base_, std::vector<int32>& check_) {
  CHECK(check_.size() > 0);
  CHECK_EQ(base_.size(), check_.size());
  const int32 size = static_cast<int32>(check_.size());
  for (int32 i = 0; i < size - 1; ++i) check_[i] = -(i + 1);
  check_[size - 1] = 0;
  base_[0] = -(size - 1);
  for (int32 i = 1; i < size; ++i) base_[i] = -(i - 1);
}

void UseFreeCell(std::vector<int32>& base_, std::vector<int32>& check_, int32 x) {
  CHECK(x != 0);
  const int32 prev = -base_[x];
  const int32 after = -check_[x];
  CHECK(prev < x);
  CHECK(after > x);
  check_[prev] = -after;
  base_[after] = -prev;
}

void AddFreeCell(std::vector<int32>& base_, std::vector<int32>& check_, int32 x) {
  CHECK(x > 0);
  int32 prevfree = x - 1;
  while (prevfree > 0 && !(check_[prevfree] < 1 && base_[prevfree] <= 0)) --prevfree;
  CHECK(prevfree >= 0);
  const int32 next = -check_[prevfree];
  check_[x] = check_[prevfree];
  check_[prevfree] = -x;
  base_[x] = -prevfree;
  base_[next] = -x;
}

void AddFreeCell_Fast(std::vector<int32>& base_, std::vector<int32>& check_, int32 x,
                      int32 hint) {
  int32 q = -check_[hint];
  while (q != 0 && q < x) q = -check_[q];
  const int32 prev = -base_[q];
  check_[x] = -q;
  check_[prev] = -x;
  base_[x] = -prev;
  base_[q] = -x;
}

void ReserveArrays(std::vector<int32>& base_, std::vector<int32>& check_, int32 n) {
  const int32 old_size = static_cast<int32>(check_.size());
  if (old_size >= n) return;
  base_.resize(n, 0);
  check_.resize(n, 0);
  const int32 last = -base_[0];
  check_[last] = -old_size;
  base_[old_size] = -last;
  for (int32 i = old_size; i < n - 1; ++i) {
    check_[i] = -(i + 1);
    base_[i + 1] = -i;
  }
  check_[n - 1] = 0;
  base_[0] = -(n - 1);
}

void ExpandArrays(std::vector<int32>& base_, std::vector<int32>& check_) {
  const int32 from = std::max(kMinGrowthBase, static_cast<int32>(base_.size()));
  ReserveArrays(base_, check_, (from * 5) / 4);
}

namespace {

int32 Size(const std::vector<int32>& check_) { return static_cast<int32>(check_.size()); }

}  // namespace

int32 FindNewBase(std::vector<int32>& base_, std::vector<int32>& check_, const int32* codes,
                  int32 n, int32 newch) {
  int32 f = -check_[0];
  while (f <= newch) {
    if (f == 0) ExpandArrays(base_, check_);
    f = -check_[f];
  }
  while (f - newch + kMargin >= Size(check_) - 1) ExpandArrays(base_, check_);
  CHECK_GE(f - newch, 0);
  CHECK_LT(f - newch, check_.size());
  for (;;) {
    const int32 b = f - newch;
    bool fits = true;
    for (int32 i = 0; i < n; ++i) {
      if (check_[b + codes[i]] >= 0) {
        fits = false;
        break;
      }
    }
    if (fits) break;
    int32 nextf = -check_[f];
    while (nextf == 0 || nextf - newch + kMargin >= Size(check_) - 1) {
      ExpandArrays(base_, check_);
      nextf = -check_[f];
    }
    CHECK_LT(f, nextf);
    f = nextf;
  }
  CHECK_GE(f - newch, 0);
  CHECK_LT(f - newch, check_.size());
  return f - newch;
}

int32 FindBaseForNonBranchNode(std::vector<int32>& base_, std::vector<int32>& check_,
                               int32 code) {
  int32 f = -check_[0];
  while (f <= code) {
    if (f == 0) ExpandArrays(base_, check_);
    f = -check_[f];
  }
  while (f - code + kMargin >= Size(check_) - 1) ExpandArrays(base_, check_);
  return f - code;
}

int32 BranchUpperBound(const std::vector<int32>& base_, const std::vector<int32>& check_,
                       int32 s) {
  return std::min(kMaxCode, Size(check_) - base_[s] - 1);
}

int32 GetBranches(const std::vector<int32>& base_, const std::vector<int32>& check_, int32 s,
                  int32* codes) {
  CHECK(s >= 1);
  const int32 b = base_[s];
  const int32 ub = BranchUpperBound(base_, check_, s);
  int32 n = 0;
  for (int32 c = 0; c <= ub; ++c) {
    if (check_[b + c] == s) codes[n++] = c;
  }
  return n;
}

int32 NumBranches(const std::vector<int32>& base_, const std::vector<int32>& check_, int32 s) {
  CHECK(s >= 1);
  const int32 b = base_[s];
  const int32 ub = BranchUpperBound(base_, check_, s);
  int32 n = 0;
  for (int32 c = 0; c <= ub; ++c) n += check_[b + c] == s;
  return n;
}

int32 Modify(std::vector<int32>& base_, std::vector<int32>& check_, int32 track, int32 node,
             int32 new_base, const int32* codes, int32 n) {
  int32 findstart = 0;  // a free cell (or the head) at or below the cells freed
  int32 saved[kMaxCode + 1];
  int32 result = track;
  const int32 old_base = base_[node];
  for (int32 i = 0; i < n; ++i) {
    const int32 t = old_base + codes[i];
    const int32 moved = new_base + codes[i];
    if (moved == findstart) findstart = -base_[findstart];
    UseFreeCell(base_, check_, moved);
    check_[moved] = node;
    saved[i] = base_[t];
    if (base_[t] >= 1) {
      // An internal child: its own children now name the new cell.
      const int32 child_base = base_[t];
      const int32 ub = BranchUpperBound(base_, check_, t);
      for (int32 j = 0; j <= ub; ++j) {
        if (check_[child_base + j] == t) check_[child_base + j] = moved;
      }
      if (t == track) result = moved;
    }
    if (t == 1) {
      check_[1] = 1;  // the root stays; only its end-of-key slot moved
    } else {
      CHECK(findstart < t);
      AddFreeCell_Fast(base_, check_, t, findstart);
      findstart = t;
    }
  }
  base_[node] = new_base;
  for (int32 i = 0; i < n; ++i) base_[new_base + codes[i]] = saved[i];
  return result;
}

int32 UnlinkTrailingFreeCells(std::vector<int32>& base_, std::vector<int32>& check_) {
  int32 i = Size(check_) - 1;
  while (i >= 1 && base_[i] <= 0 && check_[i] <= 0) {
    const int32 next = -check_[i];
    const int32 prev = -base_[i];
    CHECK(next >= 0);
    CHECK(next < i);
    CHECK(prev >= 0);
    CHECK(prev < i);
    check_[prev] = -next;
    base_[next] = -prev;
    --i;
  }
  return i;
}

}  // namespace compacttrie_internal
