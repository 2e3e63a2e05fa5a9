// NSSInfo: user and group lookups through the C library's reentrant
// name-service calls, with a process-wide cache of the results (found or
// not) for a short time, so that repeated lookups neither repeat slow
// name-service queries nor keep C-library storage.
//
//   NSSUserByName user;
//   if (user.Lookup("nobody")) uid = user.data()->pw_uid;
//
// An object holds one reference-counted result, valid until its next
// Lookup or its destruction. Entries expire after the object's timeout in
// seconds (the flag nsscache_timeout by default; negative: never). The four
// instances below each have their own cache. Thread-safe; each object is
// used by one thread at a time.
#ifndef BASE_NSS_INFO_H_
#define BASE_NSS_INFO_H_

#include <grp.h>
#include <pwd.h>
#include <stddef.h>
#include <time.h>

#include <map>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/mutex.h"

namespace nss_internal {

// The clock of cache expiry; time() unless a test replaces it.
extern time_t (*nss_clock)(time_t*);

// The key handed to the C function.
inline const char* MapNSSKey(const std::string& key) { return key.c_str(); }
inline uint32 MapNSSKey(uint32 key) { return key; }

}  // namespace nss_internal

// Record: passwd or group. Key: the cache key (std::string or uint32).
// CKey: the key type of Lookup, the C function getXY_r(key, record, buffer,
// size, result), named by Name.
template <typename Record, typename Key, typename CKey,
          int (*Lookup_r)(CKey, Record*, char*, size_t, Record**),
          const char* Name>
class NSSInfo {
 public:
  NSSInfo();
  explicit NSSInfo(int timeout);
  ~NSSInfo();
  NSSInfo(const NSSInfo&) = delete;
  NSSInfo& operator=(const NSSInfo&) = delete;

  // True when the record exists. Releases the previous result first.
  bool Lookup(const Key& key);

  // The record of the last successful Lookup, or null.
  const Record* data() const {
    return rec_ != nullptr ? &rec_->record : nullptr;
  }

  // One cached result. Its reference count is changed under cache_lock_, or
  // on a record no other thread can see yet.
  struct CacheRec {
    bool found = false;
    int32 refcount = 1;
    Record record;
    std::string buffer;  // the record's texts point into it
    time_t time = 0;     // when the lookup finished

    CacheRec* Ref() {
      ++refcount;
      return this;
    }
    void UnRef() {
      if (--refcount == 0) delete this;
    }
  };

 private:
  typedef std::map<Key, CacheRec*> Cache;

  static Cache* cache_;      // guarded by cache_lock_; holds a reference
  static Mutex cache_lock_;  // the cache and every reference count
  static Mutex getXY_lock_;  // one C call of this instance at a time

  CacheRec* rec_;  // the current result, one reference, or null
  const int timeout_;
};

extern const char nss_getpwnam_r_name[];
extern const char nss_getgrnam_r_name[];
extern const char nss_getpwuid_r_name[];
extern const char nss_getgrgid_r_name[];

typedef NSSInfo<passwd, std::string, const char*, &getpwnam_r,
                nss_getpwnam_r_name>
    NSSUserByName;
typedef NSSInfo<group, std::string, const char*, &getgrnam_r,
                nss_getgrnam_r_name>
    NSSGroupByName;
typedef NSSInfo<passwd, uint32, uid_t, &getpwuid_r, nss_getpwuid_r_name>
    NSSUserById;
typedef NSSInfo<group, uint32, gid_t, &getgrgid_r, nss_getgrgid_r_name>
    NSSGroupById;

// The four instances are compiled once, in base/nss_info.cc.
extern template class NSSInfo<passwd, std::string, const char*, &getpwnam_r,
                              nss_getpwnam_r_name>;
extern template class NSSInfo<group, std::string, const char*, &getgrnam_r,
                              nss_getgrnam_r_name>;
extern template class NSSInfo<passwd, uint32, uid_t, &getpwuid_r,
                              nss_getpwuid_r_name>;
extern template class NSSInfo<group, uint32, gid_t, &getgrgid_r,
                              nss_getgrgid_r_name>;

#endif  // BASE_NSS_INFO_H_
