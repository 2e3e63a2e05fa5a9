// The bodies of NSSInfo (base/nss_info.h), for the file that instantiates
// the template: base/nss_info.cc, or a test with its own lookup function.
#ifndef BASE_NSS_INFO_INL_H_
#define BASE_NSS_INFO_INL_H_

#include <errno.h>

#include "base/commandlineflags_declare.h"
#include "base/heap_checker.h"
#include "base/nss_info.h"

DECLARE_int32(nsscache_timeout);

#define NSS_INFO_TEMPLATE                                            \
  template <typename Record, typename Key, typename CKey,            \
            int (*Lookup_r)(CKey, Record*, char*, size_t, Record**), \
            const char* Name>
#define NSS_INFO NSSInfo<Record, Key, CKey, Lookup_r, Name>

NSS_INFO_TEMPLATE
typename NSS_INFO::Cache* NSS_INFO::cache_ = nullptr;
NSS_INFO_TEMPLATE
Mutex NSS_INFO::cache_lock_(base::LINKER_INITIALIZED);
NSS_INFO_TEMPLATE
Mutex NSS_INFO::getXY_lock_(base::LINKER_INITIALIZED);

NSS_INFO_TEMPLATE
NSS_INFO::NSSInfo() : rec_(nullptr), timeout_(FLAGS_nsscache_timeout) {}

NSS_INFO_TEMPLATE
NSS_INFO::NSSInfo(int timeout) : rec_(nullptr), timeout_(timeout) {}

NSS_INFO_TEMPLATE
NSS_INFO::~NSSInfo() {
  if (rec_ != nullptr) {
    MutexLock lock(&cache_lock_);
    rec_->UnRef();
  }
}

NSS_INFO_TEMPLATE
bool NSS_INFO::Lookup(const Key& key) {
  {
    MutexLock lock(&cache_lock_);
    if (cache_ == nullptr) cache_ = new Cache;
    if (rec_ != nullptr) {
      rec_->UnRef();
      rec_ = nullptr;
    }
    auto it = cache_->find(key);
    if (it != cache_->end()) {
      CacheRec* cached = it->second;
      const time_t now = nss_internal::nss_clock(nullptr);
      if (timeout_ < 0 || now - cached->time < timeout_) {
        if (!cached->found) return false;  // a fresh negative answer
        rec_ = cached->Ref();
        return true;
      }
      cache_->erase(it);
      cached->UnRef();
    }
  }

  CacheRec* fresh = new CacheRec;
  fresh->buffer.resize(1024);
  for (;;) {
    // The C library may cache allocations of its own: never leaks.
    HeapLeakChecker::Disabler disabler;
    MutexLock lock(&getXY_lock_);
    Record* result = nullptr;
    const int error =
        Lookup_r(nss_internal::MapNSSKey(key), &fresh->record,
                 &fresh->buffer[0], fresh->buffer.size(), &result);
    if (result != nullptr) {
      fresh->found = true;
      break;
    }
    if (error != ERANGE) break;
    const size_t size = fresh->buffer.size();
    fresh->buffer.resize(size < 524288 ? size * 8 : size * 2);
  }
  fresh->time = nss_internal::nss_clock(nullptr);
  const bool found = fresh->found;
  if (found) rec_ = fresh->Ref();  // not shared yet

  MutexLock lock(&cache_lock_);
  if (!cache_->insert(typename Cache::value_type(key, fresh)).second) {
    // Another thread cached the key meanwhile; its record stays.
    fresh->UnRef();
  }
  return found;
}

#undef NSS_INFO
#undef NSS_INFO_TEMPLATE

#endif  // BASE_NSS_INFO_INL_H_
