// The one-pass matcher. A program is one-pass when, at every point of an
// anchored match, the next byte decides unambiguously which way it goes;
// then submatches can be tracked with one set of registers while reading
// the text once. IsOnePass builds a table of nodes (one per byte-consuming
// state, one action per byte class); SearchOnePass runs it. The tables are
// built before the program is shared and only read afterwards.
#include <string.h>

#include <vector>

#include "base/logging.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/sparse_set.h"

namespace rgx {

namespace {

// Condition and action words: bits 0-5 empty-width conditions, bit 6 the
// match comes before the byte, bits 7-14 capture registers 2-9, bits
// 16-31 the next node.
const uint32 kEmptyShift = 6;
const uint32 kEmptyMask = (1 << kEmptyShift) - 1;
const uint32 kMatchFirstBit = 1 << kEmptyShift;
const int kCaptureShift = 5;  // register i is bit kCaptureShift + i
const uint32 kCaptureBitsMask = 0x7f80;
const int kEntryIndexShift = 16;
// Both word-boundary conditions: no position satisfies them.
const uint32 kImpossibleAction = kEmptyWordBoundary | kEmptyNonWordBoundary;
const int kOnePassRegisterCount = 10;

struct OnePassChecks {
  static_assert(kOnePassRegisterCount == 2 * 5, "registers are five submatches");
  static_assert(kEmptyMask == kEmptyAllFlags, "conditions are the empty-width flags");
};

// A node: the condition under which a match can end before the next byte
// (kImpossibleAction: none), then one action per byte class.
struct OnePassEntry {
  uint32* words;
  uint32& matchcond() { return words[0]; }
  uint32& action(int b) { return words[1 + b]; }
};

inline OnePassEntry IndexToNode(uint8* nodes, int statesize, int index) {
  return OnePassEntry{reinterpret_cast<uint32*>(nodes + statesize * index)};
}

inline bool Satisfy(uint32 cond, StringPiece context, const char* p) {
  if ((cond & kEmptyMask) == 0) return true;
  const uint32 satisfied = Prog::EmptyFlags(context, p);
  return ((cond & kEmptyMask) & ~satisfied) == 0;
}

inline void ApplyCaptures(uint32 cond, const char* p, const char** cap, int ncap) {
  for (int i = 2; i < ncap; i++) {
    if (cond & (1 << (kCaptureShift + i))) cap[i] = p;
  }
}

// Adds id to q unless it is there: false when it was.
inline bool AddQ(SparseSet* q, int id) {
  if (id == 0) return true;
  if (q->contains(id)) return false;
  q->insert(id);
  return true;
}

struct InstCond {
  int id;
  uint32 cond;
};

}  // namespace

bool Prog::IsOnePass() {
  if (did_onepass_) return onepass_start_ != nullptr;
  did_onepass_ = true;
  if (start() == 0) return false;

  // Node indices fit 16 bits, and the tables take at most a quarter of the
  // DFA budget.
  const int maxnodes = 2 + byte_range_count();
  const int statesize = static_cast<int>(sizeof(uint32)) * (bytemap_range() + 1);
  if (maxnodes >= 65000 || dfa_mem_ / 4 / statesize < maxnodes) return false;

  const int stacksize = size() + 1;
  std::vector<InstCond> stack(stacksize);
  std::vector<int> nodebyid(size(), -1);
  std::vector<uint8> nodes(static_cast<size_t>(maxnodes) * statesize);
  SparseSet tovisit(size());
  SparseSet workq(size());

  int nalloc = 1;
  nodebyid[start()] = 0;
  tovisit.insert(start());
  for (SparseSet::iterator it = tovisit.begin(); it != tovisit.end(); ++it) {
    const int id = *it;
    const int nodeindex = nodebyid[id];
    OnePassEntry node = IndexToNode(nodes.data(), statesize, nodeindex);
    node.matchcond() = kImpossibleAction;
    for (int b = 0; b < bytemap_range(); b++) node.action(b) = kImpossibleAction;

    bool matched = false;
    workq.clear();
    int nstack = 0;
    stack[nstack++] = {id, 0};
    while (nstack > 0) {
      const int instid = stack[--nstack].id;
      uint32 cond = stack[nstack].cond;
      Inst* ip = inst(instid);
      switch (ip->opcode()) {
        case kInstAltMatch:
        case kInstAlt:
          if (!AddQ(&workq, ip->out()) || !AddQ(&workq, ip->out1())) return false;
          if (nstack + 2 > stacksize) return false;
          stack[nstack++] = {ip->out1(), cond};
          stack[nstack++] = {ip->out(), cond};
          break;

        case kInstByteRange: {
          int nextindex = nodebyid[ip->out()];
          if (nextindex == -1) {
            if (nalloc >= maxnodes) return false;
            nextindex = nalloc++;
            nodebyid[ip->out()] = nextindex;
            tovisit.insert(ip->out());
          }
          if (matched) cond |= kMatchFirstBit;
          const uint32 newact = (static_cast<uint32>(nextindex) << kEntryIndexShift) | cond;
          // Each byte class the range touches gets this action.
          auto set_range = [&](int lo, int hi) -> bool {
            for (int c = lo; c <= hi; c++) {
              const int b = bytemap()[c];
              c = unbytemap()[b];  // the class's last byte
              const uint32 act = node.action(b);
              if ((act & kImpossibleAction) == kImpossibleAction) {
                node.action(b) = newact;
              } else if (act != newact) {
                return false;  // the byte could lead two ways
              }
            }
            return true;
          };
          if (!set_range(ip->lo(), ip->hi())) return false;
          if (ip->foldcase()) {
            const int foldlo = ip->lo() < 'a' ? 'a' : ip->lo();
            const int foldhi = ip->hi() > 'z' ? 'z' : ip->hi();
            if (foldlo <= foldhi && !set_range(foldlo + 'A' - 'a', foldhi + 'A' - 'a')) {
              return false;
            }
          }
          break;
        }

        case kInstCapture:
          if (ip->cap() < kOnePassRegisterCount) cond |= 1u << (kCaptureShift + ip->cap());
          if (!AddQ(&workq, ip->out())) return false;
          if (nstack + 1 > stacksize) return false;
          stack[nstack++] = {ip->out(), cond};
          break;

        case kInstEmptyWidth:
          cond |= ip->empty();  // assumed here, checked by the search
          [[fallthrough]];
        case kInstNop:
          if (!AddQ(&workq, ip->out())) return false;
          if (nstack + 1 > stacksize) return false;
          stack[nstack++] = {ip->out(), cond};
          break;

        case kInstMatch:
          if (matched) return false;  // two ways to match
          matched = true;
          node.matchcond() = cond;
          break;

        case kInstFail:
        default:
          break;
      }
    }
  }

  const size_t used = static_cast<size_t>(nalloc) * statesize;
  onepass_nodes_.reset(new uint8[used]);
  memcpy(onepass_nodes_.get(), nodes.data(), used);
  onepass_start_ = onepass_nodes_.get();
  onepass_statesize_ = statesize;
  dfa_mem_ -= static_cast<int64>(used);
  return true;
}

bool Prog::SearchOnePass(StringPiece text, StringPiece context, Anchor anchor,
                         MatchKind kind, StringPiece* match, int nmatch) {
  if (anchor != kAnchored && kind != kFullMatch) {
    LOG(FATAL) << "Cannot use SearchOnePass for unanchored matches.";
    return false;
  }
  CHECK(onepass_start_ != nullptr);
  CHECK(nmatch <= kOnePassRegisterCount / 2);

  int ncap = 2 * nmatch;
  if (ncap < 2) ncap = 2;
  const char* cap[kOnePassRegisterCount];
  const char* matchcap[kOnePassRegisterCount];
  for (int i = 0; i < ncap; i++) {
    cap[i] = nullptr;
    matchcap[i] = nullptr;
  }

  if (context.data() == nullptr) context = text;
  if (anchor_start() && context.begin() != text.begin()) return false;
  if (anchor_end() && context.end() != text.end()) return false;
  if (anchor_end()) kind = kFullMatch;

  uint8* const nodes = onepass_nodes_.get();
  const int statesize = onepass_statesize_;
  const uint8* const bytemap = bytemap_;
  OnePassEntry state{reinterpret_cast<uint32*>(onepass_start_)};
  uint32 nextmatchcond = state.matchcond();
  cap[0] = text.begin();
  matchcap[0] = text.begin();
  bool matched = false;

  const char* p = text.begin();
  const char* const end = text.end();
  for (; p < end; p++) {
    const int c = bytemap[static_cast<uint8>(*p)];
    const uint32 matchcond = nextmatchcond;
    const uint32 cond = state.action(c);

    if ((cond & kEmptyMask) == 0 || Satisfy(cond, context, p)) {
      const uint32 nextindex = cond >> kEntryIndexShift;
      state = IndexToNode(nodes, statesize, static_cast<int>(nextindex));
      nextmatchcond = state.matchcond();
    } else {
      state.words = nullptr;
      nextmatchcond = kImpossibleAction;
    }

    // A match here counts when it wins over the byte (or the next node's
    // match needs a check of its own) and its conditions hold.
    if (kind != kFullMatch && matchcond != kImpossibleAction &&
        ((cond & kMatchFirstBit) || (nextmatchcond & kEmptyMask)) &&
        Satisfy(matchcond, context, p)) {
      for (int i = 2; i < 2 * nmatch; i++) matchcap[i] = cap[i];
      if (nmatch > 1 && (matchcond & kCaptureBitsMask)) {
        ApplyCaptures(matchcond, p, matchcap, ncap);
      }
      matchcap[1] = p;
      matched = true;
      if (kind == kFirstMatch && (cond & kMatchFirstBit)) goto done;
    }

    if (state.words == nullptr) goto done;

    if (nmatch > 1 && (cond & kCaptureBitsMask)) ApplyCaptures(cond, p, cap, ncap);
  }

  // At the end of the text.
  {
    const uint32 matchcond = state.matchcond();
    if (matchcond != kImpossibleAction && Satisfy(matchcond, context, p)) {
      if (nmatch > 1 && (matchcond & kCaptureBitsMask)) {
        ApplyCaptures(matchcond, p, cap, ncap);
      }
      for (int i = 2; i < ncap; i++) matchcap[i] = cap[i];
      matchcap[1] = p;
      matched = true;
    }
  }

done:
  if (!matched) return false;
  for (int i = 0; i < nmatch; i++) {
    match[i] = matchcap[2 * i] == nullptr
                   ? StringPiece()
                   : StringPiece(matchcap[2 * i],
                                 static_cast<size_t>(matchcap[2 * i + 1] - matchcap[2 * i]));
  }
  return true;
}

}  // namespace rgx
