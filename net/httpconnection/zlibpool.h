// A process-wide pool of ZLib objects, and gzip and gunzip of the whole
// readable content of an IOBuffer in place. The HTTP layers take and return
// pool objects directly:
//
//   ZLib* zlib = ZLibPool::New();
//   ... use it ...
//   ZLibPool::Free(zlib);          // reinitialised and pooled, or deleted
//
//   if (!ZLibPool::Gunzip(&body)) ...   // body left as the table below says
//
// After a failure the buffer is: untouched (Gzip of an input longer than
// --max_uncompress_bytes); restored (a compression error, input without a
// gzip header, or a zlib result of -5); emptied (a trailer announcing more
// than the limit, or bad data). All members are static and thread-safe;
// each buffer is used by one thread at a time.
#ifndef NET_HTTPCONNECTION_ZLIBPOOL_H_
#define NET_HTTPCONNECTION_ZLIBPOOL_H_

#include <pthread.h>
#include <stddef.h>

#include "base/commandlineflags_declare.h"
#include "base/macros.h"

DECLARE_int32(max_uncompress_bytes);

class IOBuffer;
class ZLib;
template <typename T>
class ThreadSafeFreeList;

class ZLibPool {
 public:
  ZLibPool() = delete;

  // An idle pooled object or a new one, owned by the caller until Free.
  static ZLib* New();

  // Returns an object from New to the pool, which keeps at most 100 idle
  // ones; null does nothing.
  static void Free(ZLib* zlib);

  // Creates the pool; runs once, through New.
  static void Initialize();

  // Replaces the buffer's readable bytes with their gzip form.
  static bool Gzip(IOBuffer* buffer);

  // Replaces the buffer's readable bytes (one gzip member) with the bytes
  // they decompress to, at most max_uncompressed of them (0: the flag).
  static bool Gunzip(IOBuffer* buffer, size_t max_uncompressed);
  static bool Gunzip(IOBuffer* buffer);

 private:
  friend struct ZLibPoolPeer;  // tests read the pool

  static ThreadSafeFreeList<ZLib>* zlib_list_;  // made once by Initialize
  static pthread_once_t initializer_;
};

#endif  // NET_HTTPCONNECTION_ZLIBPOOL_H_
