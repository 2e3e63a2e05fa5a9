#include "util/coding/huffman.h"

#include <stdio.h>

#include <algorithm>

#include "base/logging.h"
#include "util/coding/bitcoder.h"
#include "util/coding/coder.h"
#include "util/hash/hash_to_32.h"

std::unique_ptr<HuffmanCode> HuffmanCode::Create(const int32* counts, int N,
                                                 int max_length) {
  CHECK(N >= 0);
  // The length limit is tested before it is used as a shift.
  CHECK(max_length >= 0);
  CHECK(max_length <= 27);
  CHECK((unsigned int)N <= (1u<<max_length));

  std::vector<Symbol> records(N);
  for (int shift_amount = 0;; ++shift_amount) {
    CHECK(shift_amount < 32);
    // Halving every count flattens the distribution until the tree fits;
    // counts never drop below 1, so rare symbols keep a code.
    for (int j = 0; j < N; ++j) {
      Symbol& s = records[j];
      s.id_ = j;
      s.count_ = std::max(counts[j] >> shift_amount, 1);
      s.length_ = 0;
      s.next_ = nullptr;
      s.last_ = &s;
    }
    if (TryToBuild(records.data(), N, max_length)) break;
  }

  std::unique_ptr<int32[]> lengths(new int32[N]);
  for (int j = 0; j < N; ++j) lengths[j] = records[j].length_;
  return std::unique_ptr<HuffmanCode>(new HuffmanCode(N, std::move(lengths)));
}

std::unique_ptr<HuffmanCode> HuffmanCode::CreateFromFreqCountPairs(
    const std::pair<int32, int32>* pairs, int pair_count, int num_symbols,
    int max_length) {
  CHECK(num_symbols >= 0);
  std::vector<int32> counts(num_symbols, 0);
  for (int i = 0; i < pair_count; ++i) {
    const int32 symbol = pairs[i].first;
    CHECK(symbol >= 0);
    CHECK(symbol < num_symbols);
    counts[symbol] = pairs[i].second;
  }
  for (int32& count : counts) count = std::max(count, 1);
  return Create(counts.data(), num_symbols, max_length);
}

bool HuffmanCode::TryToBuild(Symbol* records, int N, int max_length) {
  // The standard heap operations decide which of several equal counts
  // comes out first; saved lengths depend on it, so no other queue will do.
  std::vector<Symbol*> heap(N);
  for (int j = 0; j < N; ++j) heap[j] = &records[j];
  std::make_heap(heap.begin(), heap.end(), HeapByCount);

  while (heap.size() > 1) {
    std::pop_heap(heap.begin(), heap.end(), HeapByCount);
    Symbol* first = heap.back();
    heap.pop_back();
    std::pop_heap(heap.begin(), heap.end(), HeapByCount);
    Symbol* second = heap.back();
    heap.pop_back();

    // Merge first's subtree into second's, one level deeper.
    second->last_->next_ = first;
    second->last_ = first->last_;
    second->count_ += first->count_ + 1;
    for (Symbol* s = second; s != nullptr; s = s->next_) {
      if (++s->length_ > max_length) return false;
    }

    heap.push_back(second);
    std::push_heap(heap.begin(), heap.end(), HeapByCount);
  }
  return true;
}

void HuffmanCode::InitializeEncoder(TableEncoder* encoder) const {
  std::vector<Symbol> sym(num_symbols_);
  int count_of_length[32] = {};
  int max_length = 0;
  for (int i = 0; i < num_symbols_; ++i) {
    sym[i].id_ = i;
    sym[i].length_ = lengths_[i];
    ++count_of_length[lengths_[i]];
    max_length = std::max(max_length, lengths_[i]);
  }
  std::sort(sym.begin(), sym.end(), ByLengthAndId);

  // Canonical assignment: within one length the smallest id gets the
  // largest code value, and longer codes extend what shorter ones left.
  uint32* entries = new uint32[num_symbols_]();
  uint32 code = 0;
  int index = 0;
  for (int L = 1; L <= max_length; ++L) {
    code = 2 * code + count_of_length[L];
    for (int i = 0; i < count_of_length[L]; ++i) {
      CHECK(sym[index+i].length_ == L);
      const uint32 c = code - (i + 1);
      entries[sym[index + i].id_] =
          (static_cast<uint32>(L) << 27) | BitEncoder::ReverseBits(L, c);
    }
    index += count_of_length[L];
  }
  encoder->SetTable(num_symbols_, entries);
}

void HuffmanCode::Save(std::vector<unsigned char>* out) const {
  const size_t max_bytes = 12 + static_cast<size_t>(num_symbols_);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[max_bytes]);
  Encoder e(buffer.get(), max_bytes);
  e.put32(kMagicNumber);
  e.put32(static_cast<uint32>(num_symbols_));
  for (int i = 0; i < num_symbols_; ++i) {
    e.put8(static_cast<unsigned char>(lengths_[i]));
  }
  e.put32(HashTo32(reinterpret_cast<const char*>(e.base()), e.length()));
  CHECK(e.length() == max_bytes);
  out->insert(out->end(), buffer.get(), buffer.get() + max_bytes);
}

std::unique_ptr<HuffmanCode> HuffmanCode::Restore(const void* bytes,
                                                  size_t size,
                                                  size_t* consumed) {
  const char* buffer = static_cast<const char*>(bytes);
  auto fail = [](const char* test) {
    LOG(ERROR) << "Cannot restore a saved Huffman code: failed test " << test;
    return std::unique_ptr<HuffmanCode>();
  };

  Decoder d(buffer, size);
  if (!(d.avail() >= 12)) return fail("d.avail() >= 12");
  if (!(d.get32() == kMagicNumber)) return fail("d.get32() == kMagicNumber");
  const int32 num = static_cast<int32>(d.get32());
  if (!(num >= 0)) return fail("num >= 0");
  if (!(d.avail() >= static_cast<size_t>(num) + 4)) {
    return fail("d.avail() >= num + 4");
  }
  std::unique_ptr<int32[]> len(new int32[num]);
  for (int32 i = 0; i < num; ++i) {
    len[i] = d.get8();
    if (!(len[i] <= 27)) return fail("len[i] <= 27");
  }
  const uint32 checksum = d.get32();
  if (!(HashTo32(buffer, 8 + static_cast<size_t>(num)) == checksum)) {
    return fail("HashTo32(buffer, 8 + num) == checksum");
  }
  // Only lengths a build can give make an encoder: with two or more
  // symbols every one has a code, and no more codes than fit
  // (sum of 2^-length at most 1), so that the codes are prefix-free.
  if (num >= 2) {
    uint64 kraft_sum = 0;
    for (int32 i = 0; i < num; ++i) {
      if (!(len[i] >= 1)) return fail("len[i] >= 1");
      kraft_sum += uint64{1} << (kMaxLength - len[i]);
    }
    if (!(kraft_sum <= uint64{1} << kMaxLength)) {
      return fail("kraft_sum <= 1 << kMaxLength");
    }
  }
  *consumed = d.pos();
  return std::unique_ptr<HuffmanCode>(new HuffmanCode(num, std::move(len)));
}

void HuffmanCode::Dump(const char* name) const {
  printf("Table %s:\n", name);
  for (int i = 0; i < num_symbols_; ++i) {
    printf("  %3d: %2d bits\n", i, lengths_[i]);
  }
}
