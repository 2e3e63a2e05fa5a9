// The range of strings an RGX can match.
#include <string>

#include "strings/util.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/rgx.h"

bool RGX::PossibleMatchRange(std::string* min, std::string* max, int maxlen) const {
  if (prog_ == nullptr) return false;

  const int n = std::min(static_cast<int>(required_prefix_.size()), maxlen);
  std::string pmin = required_prefix_.substr(0, n);
  std::string pmax = required_prefix_.substr(0, n);
  if (prefix_foldcase_) {
    // The prefix is held in lower case; capitals sort first.
    for (char& c : pmin) {
      if ('a' <= c && c <= 'z') c += 'A' - 'a';
    }
  }

  std::string dmin, dmax;
  maxlen -= n;
  if (maxlen > 0 && prog_->PossibleMatchRange(&dmin, &dmax, maxlen)) {
    pmin += dmin;
    pmax += dmax;
  } else if (!pmax.empty()) {
    // Whatever follows the prefix, matches lie below its successor.
    pmax = PrefixSuccessor(pmax);
  } else {
    min->clear();
    max->clear();
    return false;
  }
  *min = pmin;
  *max = pmax;
  return true;
}
