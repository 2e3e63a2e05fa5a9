// Character classes as byte automata: an alternation of byte ranges in
// Latin-1; in UTF-8 a trie of byte-range chains, one per run of runes whose
// encodings share their length and leading bytes, with equal trailing
// chains shared through a per-class cache.
#include "util/regexp/rgx/compiler.h"

#include "base/logging.h"
#include "util/regexp/rgx/char_class.h"
#include "util/utf/utf.h"

namespace rgx {

namespace {

uint64 MakeRuneCacheKey(uint8 lo, uint8 hi, bool foldcase, int next) {
  return static_cast<uint64>(next) << 17 | static_cast<uint64>(lo) << 9 |
         static_cast<uint64>(hi) << 1 | static_cast<uint64>(foldcase);
}

// The largest rune of n UTF-8 bytes, n in 1..3.
Rune MaxRune(int n) {
  static const Rune kMax[] = {0, 0x7F, 0x7FF, 0xFFFF};
  return kMax[n];
}

// The UTF-8 sequences of 0x80..0x10FFFF as chains: each row continues at
// the instruction built for row next (-1: a final range).
struct ByteRangeRow {
  int next;
  uint8 lo;
  uint8 hi;
};
const ByteRangeRow prog_80_10ffff[] = {
    {-1, 0x80, 0xBF}, {0, 0xC2, 0xDF}, {0, 0xA0, 0xBF}, {2, 0xE0, 0xE0},
    {0, 0x80, 0xBF},  {4, 0xE1, 0xEF}, {0, 0x90, 0xBF}, {6, 0xF0, 0xF0},
    {4, 0x80, 0xBF},  {8, 0xF1, 0xF3}, {4, 0x80, 0x8F}, {10, 0xF4, 0xF4},
};

}  // namespace

void Compiler::BeginRange() {
  rune_cache_.clear();
  rune_range_.begin = 0;
  rune_range_.end = PatchList{0};
}

Frag Compiler::EndRange() { return rune_range_; }

Frag Compiler::CharClassFrag(Regexp* re) {
  CharClass* cc = re->cc();
  if (cc->empty()) {
    LOG(FATAL) << "No ranges in char class";
    failed_ = true;
    return NoMatch();
  }
  // ASCII case folding costs one folding range instead of two: the
  // capitals are dropped when the class also holds their lower case.
  const bool foldascii = cc->FoldsASCII();
  BeginRange();
  for (CharClass::iterator i = cc->begin(); i != cc->end(); ++i) {
    if (foldascii && 'A' <= i->lo && i->hi <= 'Z') continue;
    bool fold = foldascii;
    if ((i->lo <= 'A' && 'z' <= i->hi) || i->hi < 'A' || 'z' < i->lo ||
        ('Z' < i->lo && i->hi < 'a')) {
      fold = false;
    }
    AddRuneRange(i->lo, i->hi, fold);
  }
  return EndRange();
}

void Compiler::AddRuneRange(Rune lo, Rune hi, bool foldcase) {
  if (encoding_ == kEncodingLatin1) {
    AddRuneRangeLatin1(lo, hi, foldcase);
  } else {
    AddRuneRangeUTF8(lo, hi, foldcase);
  }
}

void Compiler::AddRuneRangeLatin1(Rune lo, Rune hi, bool foldcase) {
  if (lo > hi || lo > 0xFF) return;
  if (hi > 0xFF) hi = 0xFF;
  AddSuffix(UncachedRuneByteSuffix(static_cast<uint8>(lo), static_cast<uint8>(hi),
                                   foldcase, 0));
}

int Compiler::UncachedRuneByteSuffix(uint8 lo, uint8 hi, bool foldcase, int next) {
  Frag f = ByteRange(lo, hi, foldcase);
  if (next != 0) {
    PatchList::Patch(inst_, f.end, next);
  } else {
    rune_range_.end = PatchList::Append(inst_, rune_range_.end, f.end);
  }
  return f.begin;
}

int Compiler::CachedRuneByteSuffix(uint8 lo, uint8 hi, bool foldcase, int next) {
  const uint64 key = MakeRuneCacheKey(lo, hi, foldcase, next);
  auto it = rune_cache_.find(key);
  if (it != rune_cache_.end()) return it->second;
  const int id = UncachedRuneByteSuffix(lo, hi, foldcase, next);
  rune_cache_[key] = id;
  return id;
}

bool Compiler::IsCachedRuneByteSuffix(int id) {
  Prog::Inst* ip = &inst_[id];
  const uint64 key = MakeRuneCacheKey(static_cast<uint8>(ip->lo()),
                                      static_cast<uint8>(ip->hi()),
                                      ip->foldcase() != 0, ip->out());
  return rune_cache_.find(key) != rune_cache_.end();
}

void Compiler::AddSuffix(int id) {
  if (failed_) return;
  if (rune_range_.begin == 0) {
    rune_range_.begin = id;
    return;
  }
  if (encoding_ == kEncodingUTF8) {
    rune_range_.begin = AddSuffixRecursive(rune_range_.begin, id);
    return;
  }
  const int alt = AllocInst(1);
  if (alt < 0) {
    rune_range_.begin = 0;
    return;
  }
  inst_[alt].InitAlt(rune_range_.begin, id);
  rune_range_.begin = alt;
}

int Compiler::AddSuffixRecursive(int root, int id) {
  CHECK(inst_[root].opcode() == kInstAlt || inst_[root].opcode() == kInstByteRange);
  Frag f = FindByteRange(root, id);
  if (f.begin == 0) {
    const int alt = AllocInst(1);
    if (alt < 0) return 0;
    inst_[alt].InitAlt(root, id);
    return alt;
  }

  int br;
  if (f.end.p == 0) {
    br = root;
  } else if (f.end.p & 1) {
    br = inst_[f.begin].out1();
  } else {
    br = inst_[f.begin].out();
  }

  if (IsCachedRuneByteSuffix(br)) {
    // Shared with other suffixes: work on a clone.
    const int byterange = AllocInst(1);
    if (byterange < 0) return 0;
    inst_[byterange].InitByteRange(inst_[br].lo(), inst_[br].hi(),
                                   inst_[br].foldcase(), inst_[br].out());
    if (f.end.p == 0) {
      root = byterange;
    } else if (f.end.p & 1) {
      inst_[f.begin].set_out1(byterange);
    } else {
      inst_[f.begin].set_out(byterange);
    }
    br = byterange;
  }

  const int out = inst_[id].out();
  if (!IsCachedRuneByteSuffix(id)) {
    // The head of an uncached suffix is the newest instruction: give it
    // back.
    CHECK(id == inst_len_-1);
    inst_[id] = Prog::Inst();
    inst_len_--;
  }
  prog_->set_byte_range_count(prog_->byte_range_count() - 1);

  const int merged = AddSuffixRecursive(inst_[br].out(), out);
  if (merged == 0) return 0;
  inst_[br].set_out(merged);
  return root;
}

bool Compiler::ByteRangeEqual(int id1, int id2) {
  return inst_[id1].lo() == inst_[id2].lo() && inst_[id1].hi() == inst_[id2].hi() &&
         inst_[id1].foldcase() == inst_[id2].foldcase();
}

Frag Compiler::FindByteRange(int root, int id) {
  if (inst_[root].opcode() == kInstByteRange) {
    if (ByteRangeEqual(root, id)) return Frag(root, PatchList{0});
    return NoMatch();
  }
  while (inst_[root].opcode() == kInstAlt) {
    const int out1 = inst_[root].out1();
    if (ByteRangeEqual(out1, id)) return Frag(root, PatchList::Mk((root << 1) | 1));
    // Forward, only the newest alternative can share a leading range.
    if (!reversed_) return NoMatch();
    const int out = inst_[root].out();
    if (inst_[out].opcode() == kInstAlt) {
      root = out;
    } else if (ByteRangeEqual(out, id)) {
      return Frag(root, PatchList::Mk(root << 1));
    } else {
      return NoMatch();
    }
  }
  LOG(FATAL) << "should never happen";
  return NoMatch();
}

void Compiler::Add_80_10ffff() {
  int inst[12] = {0};
  for (int i = 0; i < 12; i++) {
    const ByteRangeRow& r = prog_80_10ffff[i];
    const int next = r.next >= 0 ? inst[r.next] : 0;
    inst[i] = UncachedRuneByteSuffix(r.lo, r.hi, false, next);
    if ((r.lo & 0xC0) != 0x80) AddSuffix(inst[i]);
  }
}

void Compiler::AddRuneRangeUTF8(Rune lo, Rune hi, bool foldcase) {
  if (lo > hi) return;

  if (lo == 0x80 && hi == 0x10FFFF && !reversed_) {
    Add_80_10ffff();
    return;
  }

  // Split at the encoding length boundaries.
  for (int i = 1; i < UTFmax; i++) {
    const Rune max = MaxRune(i);
    if (lo <= max && max < hi) {
      AddRuneRangeUTF8(lo, max, foldcase);
      AddRuneRangeUTF8(max + 1, hi, foldcase);
      return;
    }
  }

  // ASCII is one byte, the only place where folding stays.
  if (hi < Runeself) {
    AddSuffix(UncachedRuneByteSuffix(static_cast<uint8>(lo), static_cast<uint8>(hi),
                                     foldcase, 0));
    return;
  }

  // Split until lo and hi share every leading byte.
  for (int i = 1; i < UTFmax; i++) {
    const uint32 m = (1u << (6 * i)) - 1;
    if ((static_cast<uint32>(lo) & ~m) != (static_cast<uint32>(hi) & ~m)) {
      if ((static_cast<uint32>(lo) & m) != 0) {
        AddRuneRangeUTF8(lo, lo | m, foldcase);
        AddRuneRangeUTF8((lo | m) + 1, hi, foldcase);
        return;
      }
      if ((static_cast<uint32>(hi) & m) != m) {
        AddRuneRangeUTF8(lo, (hi & ~m) - 1, foldcase);
        AddRuneRangeUTF8(hi & ~m, hi, foldcase);
        return;
      }
    }
  }

  uint8 ulo[UTFmax], uhi[UTFmax];
  const int n = runetochar(reinterpret_cast<char*>(ulo), &lo);
  const int m = runetochar(reinterpret_cast<char*>(uhi), &hi);
  CHECK(n == m);

  int id = 0;
  if (reversed_) {
    for (int i = 0; i < n; i++) {
      if (i == 0 || (ulo[i] == uhi[i] && i != n - 1)) {
        id = CachedRuneByteSuffix(ulo[i], uhi[i], false, id);
      } else {
        id = UncachedRuneByteSuffix(ulo[i], uhi[i], false, id);
      }
    }
  } else {
    for (int i = n - 1; i >= 0; i--) {
      if (i == n - 1 || (ulo[i] < uhi[i] && i != 0)) {
        id = CachedRuneByteSuffix(ulo[i], uhi[i], false, id);
      } else {
        id = UncachedRuneByteSuffix(ulo[i], uhi[i], false, id);
      }
    }
  }
  AddSuffix(id);
}

}  // namespace rgx
