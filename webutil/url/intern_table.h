// InternTable keeps one stored copy of each distinct text, so that equal
// texts share one data pointer and compare by pointer. Copies live in the
// table's arena and stay valid, unmoved, for the table's lifetime.
//
//   InternTable tlds(128, false);
//   StringPiece a = tlds.InternStringPiece("com");
//   tlds.FindStringPiece("com").data() == a.data();   // true
//
// A thread-safe table interns under its writer lock and finds under its
// reader lock; an unsafe one (thread_safe false) needs outside locking.
#ifndef WEBUTIL_URL_INTERN_TABLE_H_
#define WEBUTIL_URL_INTERN_TABLE_H_

#include <stddef.h>

#include <functional>

#include "base/arena.h"
#include "base/integral_types.h"
#include "base/mutex.h"
#include "strings/stringpiece.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"

class InternTable {
 public:
  InternTable(size_t block_size, bool thread_safe);
  ~InternTable();
  InternTable(const InternTable&) = delete;
  InternTable& operator=(const InternTable&) = delete;

  // The stored copy of s, stored on first sight. Fatal on a frozen table.
  StringPiece InternStringPiece(StringPiece s);
  // The stored copy of s, or a null empty view when it was never interned.
  // Fatal on a frozen table.
  StringPiece FindStringPiece(StringPiece s) const;
  // A zero-length view at the table's own address once the empty text was
  // interned, else the null view.
  StringPiece FindEmptyString() const;
  // Refuses every later intern and find.
  void Freeze();

  int32 num_intern_calls() const { return num_intern_calls_; }
  int32 num_strings() const { return num_strings_; }

 private:
  // Hash and equality of stored texts of one length.
  struct SizedSetHash {
    size_t size;
    size_t operator()(const char* s) const;
  };
  struct SizedSetEqual {
    size_t size;
    bool operator()(const char* a, const char* b) const;
  };
  typedef dense_hash_set<const char*, SizedSetHash, SizedSetEqual> SizedSet;

  // Holds the table's reader lock for its scope when the table is
  // thread-safe.
  class ReaderMutexLockMaybe {
   public:
    explicit ReaderMutexLockMaybe(Mutex* mu) : mu_(mu) {
      if (mu_ != nullptr) mu_->ReaderLock();
    }
    ~ReaderMutexLockMaybe() {
      if (mu_ != nullptr) mu_->ReaderUnlock();
    }

   private:
    Mutex* const mu_;
  };

  // The same with the writer lock.
  class WriterMutexLockMaybe {
   public:
    explicit WriterMutexLockMaybe(Mutex* mu) : mu_(mu) {
      if (mu_ != nullptr) mu_->WriterLock();
    }
    ~WriterMutexLockMaybe() {
      if (mu_ != nullptr) mu_->WriterUnlock();
    }

   private:
    Mutex* const mu_;
  };

  // The set for texts of that length, created on first use; size > 0.
  SizedSet* GetSizedSet(size_t size);

  UnsafeArena arena_;  // the stored texts
  // Owned sets, one per text length.
  dense_hash_map<size_t, SizedSet*, std::hash<size_t>, std::equal_to<size_t>> sets_;
  const bool thread_safe_;
  mutable Mutex mu_;
  int32 num_intern_calls_ = 0;  // guarded by mu_ when thread-safe
  int32 num_strings_ = 0;       // guarded by mu_ when thread-safe
  bool frozen_ = false;         // guarded by mu_ when thread-safe
  bool has_empty_ = false;      // guarded by mu_ when thread-safe
};

#endif  // WEBUTIL_URL_INTERN_TABLE_H_
