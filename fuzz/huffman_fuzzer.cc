// Saved Huffman codes: any bytes either restore or are refused; the fuzz
// bytes are also made into a saved form with a correct checksum, so that
// the length checks behind the checksum are reached. A restored code saves
// to the bytes it came from and gives an encoder table whose codes are
// prefix-free; a code built from any counts restores to itself.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "util/coding/huffman.h"
#include "util/coding/table_encoder.h"
#include "util/hash/hash_to_32.h"

namespace {

void PutLittleEndian32(uint32 v, std::vector<unsigned char>* out) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// No code of the table is a prefix of another (a lone symbol has the empty
// code).
void CheckPrefixFree(const HuffmanCode& code) {
  if (code.num_symbols() < 2) return;
  TableEncoder table;
  code.InitializeEncoder(&table);
  CHECK_EQ(table.num_symbols(), code.num_symbols());
  for (int a = 0; a < code.num_symbols(); ++a) {
    const uint32 ea = table.entry(a);
    const int la = static_cast<int>(ea >> 27);
    CHECK_EQ(la, code.length(a));
    for (int b = a + 1; b < code.num_symbols(); ++b) {
      const uint32 eb = table.entry(b);
      const int lb = static_cast<int>(eb >> 27);
      const int common = la < lb ? la : lb;
      // Codes are stored with their first bit lowest.
      const uint32 mask = (uint32{1} << common) - 1;
      CHECK_NE(ea & mask, eb & mask) << "symbols " << a << " and " << b;
    }
  }
}

void CheckRestored(const unsigned char* saved, size_t size) {
  size_t consumed = 0;
  std::unique_ptr<HuffmanCode> code = HuffmanCode::Restore(saved, size, &consumed);
  if (code == nullptr) return;
  CHECK_EQ(consumed, 12 + static_cast<size_t>(code->num_symbols()));
  CHECK_LE(consumed, size);
  std::vector<unsigned char> again;
  code->Save(&again);
  CHECK(std::vector<unsigned char>(saved, saved + consumed) == again);
  CheckPrefixFree(*code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  CheckRestored(data, size);

  // The bytes as the lengths of a saved form with a correct checksum.
  std::vector<unsigned char> saved;
  PutLittleEndian32(HuffmanCode::kMagicNumber, &saved);
  PutLittleEndian32(static_cast<uint32>(size), &saved);
  saved.insert(saved.end(), data, data + size);
  PutLittleEndian32(
      HashTo32(reinterpret_cast<const char*>(saved.data()), saved.size()), &saved);
  CheckRestored(saved.data(), saved.size());

  // The bytes as counts (two per symbol) of a built code.
  std::vector<int32> counts(size / 2);
  for (size_t i = 0; i < counts.size(); ++i) counts[i] = data[2 * i] << 8 | data[2 * i + 1];
  if (!counts.empty()) {
    const int max_length = counts.size() <= 2 ? 1 + data[0] % 27 : 8 + data[0] % 20;
    std::unique_ptr<HuffmanCode> built =
        HuffmanCode::Create(counts.data(), static_cast<int>(counts.size()), max_length);
    std::vector<unsigned char> form;
    built->Save(&form);
    size_t consumed = 0;
    std::unique_ptr<HuffmanCode> back = HuffmanCode::Restore(form.data(), form.size(), &consumed);
    CHECK(back != nullptr);
    for (int s = 0; s < built->num_symbols(); ++s) CHECK_EQ(back->length(s), built->length(s));
    CheckPrefixFree(*built);
  }
  return 0;
}
