// HuffmanCode: a length-limited prefix code over the symbols 0 to N - 1,
// built from their counts. Only the code length of each symbol is kept;
// lengths can be saved in a small checksummed format, restored, and turned
// into the table of a TableEncoder.
//
//   std::unique_ptr<HuffmanCode> code =
//       HuffmanCode::Create(counts, n, /*max_length=*/15);
//   std::vector<unsigned char> saved;
//   code->Save(&saved);
//   size_t consumed;
//   std::unique_ptr<HuffmanCode> back =
//       HuffmanCode::Restore(saved.data(), saved.size(), &consumed);
//   TableEncoder table;
//   back->InitializeEncoder(&table);
//
// Saved form, little-endian, 12 + N bytes: the magic 0x7AF663FB, N, one
// length byte (0 to 27) per symbol, and HashTo32 of all that. Restore
// rejects anything else with null and a log line, and so lengths no build
// gives (a symbol without a code among several, or more codes than fit):
// saved codes come from storage. Broken preconditions of Create are CHECK
// failures.
//
// A code of one symbol gives it length 0; two or more symbols all get
// lengths of at least 1. Objects belong to the caller; no locking.
#ifndef UTIL_CODING_HUFFMAN_H_
#define UTIL_CODING_HUFFMAN_H_

#include <stddef.h>

#include <memory>
#include <utility>
#include <vector>

#include "base/integral_types.h"
#include "base/macros.h"
#include "util/coding/table_encoder.h"

class HuffmanCode {
 public:
  static constexpr uint32 kMagicNumber = 0x7AF663FB;
  static constexpr int kMaxLength = 27;

  // A code for the N symbols with the given non-negative counts, no code
  // longer than max_length (at most 27). N must not exceed 2^max_length.
  // Counts are halved until the tree fits; every symbol keeps a code.
  static std::unique_ptr<HuffmanCode> Create(const int32* counts, int N,
                                             int max_length);
  // Create over num_symbols counts taken from (symbol, count) pairs:
  // symbols not listed get count 0, and every count is raised to at least 1.
  static std::unique_ptr<HuffmanCode> CreateFromFreqCountPairs(
      const std::pair<int32, int32>* pairs, int pair_count, int num_symbols,
      int max_length);

  // Appends the saved form to *out.
  void Save(std::vector<unsigned char>* out) const;
  // Reads a saved form from the start of the size bytes at bytes (more may
  // follow); sets *consumed to its length. Null, with an ERROR line naming
  // the failed test, when the bytes are not a valid saved form.
  static std::unique_ptr<HuffmanCode> Restore(const void* bytes, size_t size,
                                              size_t* consumed);

  // Gives encoder the table of this code. Fatal when a symbol has length 0
  // among two or more symbols.
  void InitializeEncoder(TableEncoder* encoder) const;

  // Prints "Table <name>:" and one line per symbol with its length to
  // standard output.
  void Dump(const char* name) const;

  int num_symbols() const { return num_symbols_; }
  // The code length of symbol s, 0 <= s < num_symbols().
  int length(int s) const { return lengths_[s]; }

  // One symbol during a build. Each subtree is a linked list of its
  // symbols; its head also carries the subtree's weight.
  struct Symbol {
    int32 id_;
    // The weight used for merging: 64 bits, so that the sum of many large
    // counts cannot overflow.
    int64 count_;
    int32 length_;  // code length reached so far
    Symbol* next_;  // next symbol of the same subtree
    Symbol* last_;  // last symbol of the subtree (valid at the head)
  };

  // One build attempt over N records: true if every length stays within
  // max_length.
  static bool TryToBuild(Symbol* records, int N, int max_length);

  // Heap order with a smallest count on top.
  static bool HeapByCount(const Symbol* a, const Symbol* b) {
    return b->count_ < a->count_;
  }
  static bool ByLengthAndId(const Symbol& a, const Symbol& b) {
    return a.length_ < b.length_ ||
           (a.length_ == b.length_ && a.id_ < b.id_);
  }

 private:
  HuffmanCode(int num_symbols, std::unique_ptr<int32[]> lengths)
      : num_symbols_(num_symbols), lengths_(std::move(lengths)) {}

  int32 num_symbols_;
  std::unique_ptr<int32[]> lengths_;  // one per symbol, 0 to 27

  DISALLOW_COPY_AND_ASSIGN(HuffmanCode);
};

#endif  // UTIL_CODING_HUFFMAN_H_
