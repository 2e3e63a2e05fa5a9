// The order of MX records: a (preference, exchange host) pair comes before
// another when its preference is smaller; the host names play no part, so
// an ordered multiset keeps records of equal preference in insertion order.
//
//   std::multiset<const MXEntry*, MXEntryCompFn> records;
//
// Stateless; any thread.
#ifndef NET_BASE_MX_ENTRY_H_
#define NET_BASE_MX_ENTRY_H_

#include <string>
#include <utility>

// An MX record: the preference and the exchange host name.
typedef std::pair<int, std::string> MXEntry;

struct MXEntryCompFn {
  bool operator()(const MXEntry* a, const MXEntry* b) const { return a->first < b->first; }
};

#endif  // NET_BASE_MX_ENTRY_H_
