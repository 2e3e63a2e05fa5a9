// The range of strings a match can begin with, from the longest-match DFA.
#include <map>
#include <string>

#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/escaping.h"
#include "strings/util.h"
#include "util/regexp/rgx/dfa.h"
#include "util/regexp/rgx/prog.h"

namespace rgx {

namespace {

// Visits of one state after which a walk stops.
const int kMaxEltRepetitions = 0;

}  // namespace

bool DFA::PossibleMatchRange(std::string* min, std::string* max, int maxlen) {
  if (!ok()) return false;

  // A state is live when some continuation from it can still match.
  std::map<State*, int> previously_visited;
  RWLocker l(&cache_mutex_);
  SearchParams params(StringPiece(), StringPiece(), &l);
  params.anchored = true;
  params.run_forward = true;
  if (!AnalyzeSearch(&params)) return false;
  if (params.start == DeadState) {
    min->clear();
    max->clear();
    return true;
  }
  if (params.start == FullMatchState) return false;  // every string matches

  min->clear();
  max->clear();
  MutexLock lock(&mutex_);
  auto live = [](State* s) {
    return s == FullMatchState || (!IsSpecial(s) && s->ninst > 0);
  };

  // The smallest string: the least live byte at each step.
  State* s = params.start;
  for (int i = 0; i < maxlen; i++) {
    if (previously_visited[s] > kMaxEltRepetitions) {
      VLOG(2) << "Hit kMaxEltRepetitions=" << kMaxEltRepetitions << " for state s=" << s
              << " and min=" << strings::CEscape(*min);
      break;
    }
    previously_visited[s]++;
    State* ns = RunStateOnByte(s, kEndOfTextByte);
    if (ns == nullptr) return false;
    if (ns == FullMatchState || (!IsSpecial(ns) && ns->IsMatch())) break;  // min matches
    int j;
    for (j = 0; j < 256; j++) {
      ns = RunStateOnByte(s, j);
      if (ns == nullptr) return false;
      if (live(ns)) break;
    }
    if (j == 256) break;
    min->push_back(static_cast<char>(j));
    s = ns;
  }

  // The largest: the greatest live byte at each step.
  previously_visited.clear();
  s = params.start;
  for (int i = 0; i < maxlen; i++) {
    if (previously_visited[s] > kMaxEltRepetitions) {
      VLOG(2) << "Hit kMaxEltRepetitions=" << kMaxEltRepetitions << " for state s=" << s
              << " and max=" << strings::CEscape(*max);
      break;
    }
    previously_visited[s]++;
    int j;
    State* ns = nullptr;
    for (j = 255; j >= 0; j--) {
      ns = RunStateOnByte(s, j);
      if (ns == nullptr) return false;
      if (live(ns)) break;
    }
    if (j < 0) return true;  // max is complete
    max->push_back(static_cast<char>(j));
    s = ns;
  }

  // Stopped early: every string beginning with max is below its successor.
  *max = PrefixSuccessor(*max);
  return !max->empty();
}

bool Prog::PossibleMatchRange(std::string* min, std::string* max, int maxlen) {
  // Full matches need every string: the longest-match DFA.
  return GetDFA(kLongestMatch)->PossibleMatchRange(min, max, maxlen);
}

}  // namespace rgx
