#include "strings/lazy_string.h"

#include <atomic>

#include "base/mutex.h"

namespace strings {
namespace {

Mutex empty_string_lock(base::LINKER_INITIALIZED);
// Written once under empty_string_lock; read with acquire ordering.
std::atomic<const std::string*> empty_string{nullptr};

}  // namespace

const std::string& LazyString::EmptyString() {
  const std::string* empty = empty_string.load(std::memory_order_acquire);
  if (empty != nullptr) return *empty;
  MutexLock lock(&empty_string_lock);
  empty = empty_string.load(std::memory_order_relaxed);
  if (empty == nullptr) {
    empty = new std::string;
    empty_string.store(empty, std::memory_order_release);
  }
  return *empty;
}

void LazyString::CopyFrom(const LazyString& other) {
  if (&other == this) return;
  if (other.value_ != nullptr) {
    set(*other.value_);
  } else {
    clear();
  }
}

void LazyString::set(StringPiece value) {
  if (value_ == nullptr) value_ = new std::string;
  value_->assign(value.data(), static_cast<size_t>(value.size()));
}

void LazyString::clear() {
  delete value_;
  value_ = nullptr;
}

bool LazyString::Equals(const LazyString& other) const {
  if (value_ != nullptr && other.value_ != nullptr) return *value_ == *other.value_;
  if (value_ != nullptr) return value_->empty();
  return other.empty();
}

}  // namespace strings
