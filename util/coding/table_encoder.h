// TableEncoder: the per-symbol table of a prefix code, as HuffmanCode fills
// it. Entry s is (length << 27) | code, the code's length bits reversed so
// that BitEncoder::PutBits of the entry's low length bits sends the code's
// first bit first. The encoder owns its table. Not thread-safe.
#ifndef UTIL_CODING_TABLE_ENCODER_H_
#define UTIL_CODING_TABLE_ENCODER_H_

#include "base/integral_types.h"
#include "base/macros.h"

class TableEncoder {
 public:
  TableEncoder() : num_symbols_(0), table_(nullptr) {}
  ~TableEncoder() { delete[] table_; }

  // Frees the table held before and takes ownership of table, an array of
  // count entries allocated with new[]. Returns table.
  const uint32* SetTable(int count, const uint32* table) {
    delete[] table_;
    table_ = table;
    num_symbols_ = count;
    return table_;
  }

  int num_symbols() const { return num_symbols_; }
  // The entry of symbol s, 0 <= s < num_symbols().
  uint32 entry(int s) const { return table_[s]; }

 private:
  int num_symbols_;
  const uint32* table_;

  DISALLOW_COPY_AND_ASSIGN(TableEncoder);
};

#endif  // UTIL_CODING_TABLE_ENCODER_H_
