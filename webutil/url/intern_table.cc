#include "webutil/url/intern_table.h"

#include <string.h>

#include "base/logging.h"
#include "util/hash/thoroughly.h"

size_t InternTable::SizedSetHash::operator()(const char* s) const {
  return static_cast<size_t>(HashStringThoroughly(s, size));
}

bool InternTable::SizedSetEqual::operator()(const char* a, const char* b) const {
  if (a == nullptr || b == nullptr) return a == b;
  return memcmp(a, b, size) == 0;
}

InternTable::InternTable(size_t block_size, bool thread_safe)
    : arena_(block_size), thread_safe_(thread_safe) {
  sets_.set_empty_key(0);
}

InternTable::~InternTable() {
  for (auto& entry : sets_) delete entry.second;
}

InternTable::SizedSet* InternTable::GetSizedSet(size_t size) {
  CHECK_GT(size, 0u);
  SizedSet*& slot = sets_[size];
  if (slot == nullptr) {
    slot = new SizedSet(0, SizedSetHash{size}, SizedSetEqual{size});
    slot->set_empty_key(nullptr);
  }
  SizedSet* s = slot;
  CHECK(s->hash_funct().size == size);
  CHECK(s->key_eq().size == size);
  return s;
}

StringPiece InternTable::InternStringPiece(StringPiece s) {
  WriterMutexLockMaybe lock(thread_safe_ ? &mu_ : nullptr);
  if (frozen_) LOG(FATAL) << "Cannot 'intern' in a frozen InternTable";
  ++num_intern_calls_;
  if (s.empty()) {
    if (!has_empty_) {
      has_empty_ = true;
      ++num_strings_;
    }
    return FindEmptyString();
  }
  const size_t size = static_cast<size_t>(s.size());
  SizedSet* set = GetSizedSet(size);
  SizedSet::const_iterator it = set->find(s.data());
  if (it != set->end()) return StringPiece(*it, s.size());
  char* copy = arena_.Alloc(size);
  memcpy(copy, s.data(), size);
  set->insert(copy);
  ++num_strings_;
  return StringPiece(copy, s.size());
}

StringPiece InternTable::FindStringPiece(StringPiece s) const {
  ReaderMutexLockMaybe lock(thread_safe_ ? &mu_ : nullptr);
  if (frozen_) LOG(FATAL) << "Cannot 'find' in a frozen InternTable";
  if (s.empty()) return FindEmptyString();
  const auto sets_it = sets_.find(static_cast<size_t>(s.size()));
  if (sets_it == sets_.end()) return StringPiece();
  const SizedSet& set = *sets_it->second;
  const SizedSet::const_iterator it = set.find(s.data());
  if (it == set.end()) return StringPiece();
  return StringPiece(*it, s.size());
}

StringPiece InternTable::FindEmptyString() const {
  return has_empty_ ? StringPiece(reinterpret_cast<const char*>(this), 0) : StringPiece();
}

void InternTable::Freeze() {
  WriterMutexLockMaybe lock(thread_safe_ ? &mu_ : nullptr);
  frozen_ = true;
}
