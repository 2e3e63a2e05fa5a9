// DFA search: the program's entry points, the start-state analysis, the
// byte loop with its cache resets, and the whole-automaton operations.
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/escaping.h"
#include "util/regexp/rgx/dfa.h"
#include "util/regexp/rgx/prog.h"

DEFINE_bool(rgx_dfa_bail_when_slow, true,
            "Whether the RGX DFA should bail out early if the NFA would be "
            "faster (for testing).");

namespace rgx {

bool DFA::AnalyzeSearch(SearchParams* params) {
  const StringPiece& text = params->text;
  const StringPiece& context = params->context;
  if (text.begin() < context.begin() || text.end() > context.end()) {
    LOG(FATAL) << "Text is not inside context.";
    params->start = DeadState;
    return true;
  }

  int start;
  uint32 flags;
  // The byte just outside the starting edge decides the start condition.
  const bool at_edge = params->run_forward ? text.begin() == context.begin()
                                           : text.end() == context.end();
  if (at_edge) {
    start = kStartAtTextBegin;
    flags = kEmptyBeginText | kEmptyBeginLine;
  } else {
    const uint8 c = params->run_forward ? static_cast<uint8>(text.begin()[-1])
                                        : static_cast<uint8>(text.end()[0]);
    if (c == '\n') {
      start = kStartAtLineBegin;
      flags = kEmptyBeginLine;
    } else if (Prog::IsWordChar(c)) {
      start = kStartAfterWord;
      flags = kStateLastWordBit;
    } else {
      start = kStartAfterNonWord;
      flags = 0;
    }
  }
  if (params->anchored || prog_->anchor_start()) start += kStartAnchoredOffset;
  StartInfo* info = &start_[start];

  if (!AnalyzeSearchHelper(params, info, flags)) {
    ResetCache(params->cache_lock);
    if (!AnalyzeSearchHelper(params, info, flags)) {
      LOG(FATAL) << "Failed to analyze start state.";
      params->failed = true;
      return false;
    }
  }
  params->firstbyte = info->firstbyte.load(std::memory_order_acquire);
  params->start = info->start.load(std::memory_order_acquire);
  return true;
}

bool DFA::AnalyzeSearchHelper(SearchParams* params, StartInfo* info,
                              uint32 flags) {
  if (info->firstbyte.load(std::memory_order_acquire) != kFirstByteUnset) {
    return true;
  }
  MutexLock l(&mutex_);
  if (info->firstbyte.load(std::memory_order_relaxed) != kFirstByteUnset) {
    return true;
  }

  q0_->clear();
  AddToQueue(q0_, params->anchored ? prog_->start() : prog_->start_unanchored(),
             flags);
  State* start = WorkqToCachedState(q0_, flags);
  if (start == nullptr) return false;
  info->start.store(start, std::memory_order_relaxed);

  if (IsSpecial(start)) {
    info->firstbyte.store(kFirstByteAbsent, std::memory_order_release);
    return true;
  }

  // The one byte, if any, that leaves the start state.
  int firstbyte = kFirstByteUnset;
  for (int i = 0; i < 256; i++) {
    State* s = RunStateOnByte(start, i);
    if (s == nullptr) {
      // Out of memory with bytes unexamined: no hint can be given yet.
      return false;
    }
    if (s == start) continue;
    if (firstbyte == kFirstByteUnset) {
      firstbyte = i;
    } else {
      firstbyte = kFirstByteSeveral;
      break;
    }
  }
  if (firstbyte == kFirstByteUnset) firstbyte = kFirstByteAbsent;
  info->firstbyte.store(firstbyte, std::memory_order_release);
  return true;
}

template <bool have_firstbyte, bool want_earliest_match, bool run_forward>
inline bool DFA::InlinedSearchLoop(SearchParams* params) {
  State* start = params->start;
  const uint8* bp = reinterpret_cast<const uint8*>(params->text.begin());
  const uint8* p = bp;
  const uint8* ep = reinterpret_cast<const uint8*>(params->text.end());
  const uint8* resetp = nullptr;
  if (!run_forward) std::swap(p, ep);

  const uint8* bytemap = prog_->bytemap();
  const uint8* lastmatch = nullptr;
  bool matched = false;
  const int firstbyte = params->firstbyte;

  State* s = start;
  if (s->IsMatch()) {
    matched = true;
    lastmatch = p;
    if (want_earliest_match) {
      params->ep = reinterpret_cast<const char*>(lastmatch);
      return true;
    }
  }

  while (p != ep) {
    if (have_firstbyte && s == start) {
      // Nothing happens in the start state until the first byte.
      if (run_forward) {
        p = static_cast<const uint8*>(memchr(p, firstbyte, ep - p));
        if (p == nullptr) {
          p = ep;
          break;
        }
      } else {
        p = static_cast<const uint8*>(memrchr(ep, firstbyte, p - ep));
        if (p == nullptr) {
          p = ep;
          break;
        }
        p++;
      }
    }

    int c;
    if (run_forward) {
      c = *p++;
    } else {
      c = *--p;
    }

    State* ns = s->next()[bytemap[c]].load(std::memory_order_acquire);
    if (ns == nullptr) {
      ns = RunStateOnByteUnlocked(s, c);
      if (ns == nullptr) {
        // Out of memory. A cache that fills up again within a few bytes
        // per state is slower than the NFA: give up and let the caller
        // use it. Backward the difference wraps and never fires.
        if (FLAGS_rgx_dfa_bail_when_slow && resetp != nullptr &&
            static_cast<size_t>(p - resetp) <
                10 * static_cast<size_t>(CachedStateCount())) {
          params->failed = true;
          return false;
        }
        resetp = p;
        StateSaver save_start(this, start);
        StateSaver save_s(this, s);
        ResetCache(params->cache_lock);
        if ((start = save_start.Restore()) == nullptr ||
            (s = save_s.Restore()) == nullptr) {
          params->failed = true;
          return false;
        }
        ns = RunStateOnByteUnlocked(s, c);
        if (ns == nullptr) {
          LOG(FATAL) << "RunStateOnByteUnlocked failed after ResetCache";
          params->failed = true;
          return false;
        }
      }
    }
    if (IsSpecial(ns)) {
      if (ns == DeadState) {
        params->ep = reinterpret_cast<const char*>(lastmatch);
        return matched;
      }
      params->ep = reinterpret_cast<const char*>(ep);
      return true;
    }

    if (ns == s && !(want_earliest_match && s->IsMatch())) {
      // A state that stays where it is on this byte: read on while it
      // does, testing bytes against its own slots instead of following a
      // pointer per byte.
      std::atomic<State*>* next = s->next();
      if (run_forward) {
        while (p != ep && next[bytemap[*p]].load(std::memory_order_relaxed) == s) p++;
      } else {
        while (p != ep && next[bytemap[p[-1]]].load(std::memory_order_relaxed) == s) p--;
      }
    }

    s = ns;
    if (s->IsMatch()) {
      // The match ended just before the byte last read.
      matched = true;
      lastmatch = run_forward ? p - 1 : p + 1;
      if (want_earliest_match) {
        params->ep = reinterpret_cast<const char*>(lastmatch);
        return true;
      }
    }
  }

  // The byte beyond the far edge, or the end-of-text pseudo-byte.
  int lastbyte;
  if (run_forward) {
    if (params->text.end() == params->context.end()) {
      lastbyte = kEndOfTextByte;
    } else {
      lastbyte = static_cast<uint8>(params->text.end()[0]);
    }
  } else {
    if (params->text.begin() == params->context.begin()) {
      lastbyte = kEndOfTextByte;
    } else {
      lastbyte = static_cast<uint8>(params->text.begin()[-1]);
    }
  }

  State* ns = s->next()[ByteMap(lastbyte)].load(std::memory_order_acquire);
  if (ns == nullptr) {
    ns = RunStateOnByteUnlocked(s, lastbyte);
    if (ns == nullptr) {
      StateSaver save_s(this, s);
      ResetCache(params->cache_lock);
      if ((s = save_s.Restore()) == nullptr) {
        params->failed = true;
        return false;
      }
      ns = RunStateOnByteUnlocked(s, lastbyte);
      if (ns == nullptr) {
        LOG(FATAL) << "RunStateOnByteUnlocked failed after Reset";
        params->failed = true;
        return false;
      }
    }
  }
  if (IsSpecial(ns)) {
    if (ns == DeadState) {
      params->ep = reinterpret_cast<const char*>(lastmatch);
      return matched;
    }
    params->ep = reinterpret_cast<const char*>(ep);
    return true;
  }

  s = ns;
  if (s->IsMatch()) {
    matched = true;
    lastmatch = p;
    if (params->matches != nullptr && kind_ == Prog::kManyMatch) {
      params->matches->clear();
      for (int i = 0; i < s->ninst; i++) {
        if (s->inst[i] == kMark) continue;
        Prog::Inst* ip = prog_->inst(s->inst[i]);
        if (ip->opcode() == kInstMatch) params->matches->push_back(ip->match_id());
      }
    }
  }
  params->ep = reinterpret_cast<const char*>(lastmatch);
  return matched;
}

// The loop's three options fixed per call, so that the per-byte path tests
// none of them.
bool DFA::SearchFFF(SearchParams* params) { return InlinedSearchLoop<false, false, false>(params); }
bool DFA::SearchFFT(SearchParams* params) { return InlinedSearchLoop<false, false, true>(params); }
bool DFA::SearchFTF(SearchParams* params) { return InlinedSearchLoop<false, true, false>(params); }
bool DFA::SearchFTT(SearchParams* params) { return InlinedSearchLoop<false, true, true>(params); }
bool DFA::SearchTFF(SearchParams* params) { return InlinedSearchLoop<true, false, false>(params); }
bool DFA::SearchTFT(SearchParams* params) { return InlinedSearchLoop<true, false, true>(params); }
bool DFA::SearchTTF(SearchParams* params) { return InlinedSearchLoop<true, true, false>(params); }
bool DFA::SearchTTT(SearchParams* params) { return InlinedSearchLoop<true, true, true>(params); }

bool DFA::FastSearchLoop(SearchParams* params) {
  static bool (DFA::*const Searches[])(SearchParams*) = {
      &DFA::SearchFFF, &DFA::SearchFFT, &DFA::SearchFTF, &DFA::SearchFTT,
      &DFA::SearchTFF, &DFA::SearchTFT, &DFA::SearchTTF, &DFA::SearchTTT,
  };
  const bool have_firstbyte = params->firstbyte >= 0;
  const int index = 4 * have_firstbyte + 2 * params->want_earliest_match +
                    1 * params->run_forward;
  return (this->*Searches[index])(params);
}

bool DFA::Search(StringPiece text, StringPiece context, bool anchored,
                 bool want_earliest_match, bool run_forward, bool* failed,
                 const char** epp, std::vector<int>* matches) {
  *epp = nullptr;
  if (!ok()) {
    *failed = true;
    return false;
  }
  *failed = false;

  RWLocker l(&cache_mutex_);
  SearchParams params(text, context, &l);
  params.anchored = anchored;
  params.want_earliest_match = want_earliest_match;
  params.run_forward = run_forward;
  params.matches = matches;

  if (!AnalyzeSearch(&params)) {
    *failed = true;
    return false;
  }
  if (params.start == DeadState) return false;
  if (params.start == FullMatchState) {
    if (run_forward == want_earliest_match) {
      *epp = text.begin();
    } else {
      *epp = text.end();
    }
    return true;
  }
  const bool ret = FastSearchLoop(&params);
  if (params.failed) {
    *failed = true;
    return false;
  }
  *epp = params.ep;
  return ret;
}

DFA* Prog::GetDFA(MatchKind kind) {
  std::atomic<DFA*>* slot;
  if (kind == kFirstMatch || kind == kManyMatch) {
    slot = &dfa_first_;
  } else {
    slot = &dfa_longest_;
    kind = kLongestMatch;
  }
  DFA* dfa = slot->load(std::memory_order_acquire);
  if (dfa != nullptr) return dfa;

  MutexLock l(&dfa_mutex_);
  dfa = slot->load(std::memory_order_relaxed);
  if (dfa != nullptr) return dfa;

  // A forward program splits its budget between its two DFAs; a reversed
  // one only ever runs longest-match (or many-match) searches.
  int64 mem = dfa_mem_ / 2;
  if (reversed_) mem = kind == kFirstMatch ? 0 : dfa_mem_;
  dfa = new DFA(this, kind, mem);
  dfa_deleter_ = DeleteDFA;
  slot->store(dfa, std::memory_order_release);
  return dfa;
}

bool Prog::SearchDFA(StringPiece text, StringPiece context, Anchor anchor,
                     MatchKind kind, StringPiece* match, bool* failed,
                     std::vector<int>* matches) {
  *failed = false;
  if (context.data() == nullptr) context = text;

  bool caret = anchor_start();
  bool dollar = anchor_end();
  if (reversed_) std::swap(caret, dollar);
  if (caret && context.begin() != text.begin()) return false;
  if (dollar && context.end() != text.end()) return false;

  const bool anchored = anchor == kAnchored || anchor_start() || kind == kFullMatch;
  bool endmatch = false;
  if (kind == kManyMatch) {
    endmatch = true;
  } else if (kind == kFullMatch || anchor_end()) {
    endmatch = true;
    kind = kLongestMatch;
  }

  // Only existence matters: stop at the earliest match.
  bool want_earliest_match = false;
  if (match == nullptr && !endmatch) {
    want_earliest_match = true;
    kind = kLongestMatch;
  }

  DFA* dfa = GetDFA(kind);
  const char* ep;
  const bool matched = dfa->Search(text, context, anchored, want_earliest_match,
                                   !reversed_, failed, &ep, matches);
  if (*failed || !matched) return false;
  if (endmatch && ep != (reversed_ ? text.begin() : text.end())) return false;

  if (match != nullptr) {
    if (reversed_) {
      *match = StringPiece(ep, static_cast<size_t>(text.end() - ep));
    } else {
      *match = StringPiece(text.begin(), static_cast<size_t>(ep - text.begin()));
    }
  }
  return true;
}

int DFA::BuildAllStates() {
  if (!ok()) return 0;

  RWLocker l(&cache_mutex_);
  SearchParams params(StringPiece(), StringPiece(), &l);
  params.anchored = false;
  params.run_forward = true;
  if (!AnalyzeSearch(&params) || IsSpecial(params.start)) return 0;

  std::vector<State*> queue;
  std::unordered_set<State*> seen;
  queue.push_back(params.start);
  seen.insert(params.start);
  for (size_t i = 0; i < queue.size(); i++) {
    State* s = queue[i];
    for (int c = 0; c <= kEndOfTextByte; c++) {
      State* ns = RunStateOnByteUnlocked(s, c);
      if (ns == nullptr || IsSpecial(ns)) continue;
      if (seen.insert(ns).second) queue.push_back(ns);
    }
  }
  return static_cast<int>(queue.size());
}

int Prog::BuildEntireDFA(MatchKind kind) { return GetDFA(kind)->BuildAllStates(); }

}  // namespace rgx
