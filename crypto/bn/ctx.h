// BN_CTX, the scratch context that lends temporary big numbers to the
// arithmetic. Numbers come from a pool that grows 16 at a time and are
// grouped in nested frames: an operation opens a frame, takes what it needs
// and closes the frame on every exit, which takes all of them back.
//
//   BN_CTX_start(ctx);
//   BIGNUM* t = BN_CTX_get(ctx);
//   BIGNUM* u = BN_CTX_get(ctx);
//   if (u == nullptr) { BN_CTX_end(ctx); return 0; }   // t is null too then
//   ...
//   BN_CTX_end(ctx);
//
// After one get fails, every later get of the same frame returns null, so
// testing the last one is enough. A lent number stays valid until its
// frame closes; its words survive for reuse and are wiped only when the
// context is freed. A context belongs to one thread at a time.
#ifndef CRYPTO_BN_CTX_H_
#define CRYPTO_BN_CTX_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/bn/bn.h"

extern "C" {

// The numbers of the pool: a chain of blocks of 16.
#define BN_CTX_POOL_SIZE 16

typedef struct bignum_pool_item {
  BIGNUM vals[BN_CTX_POOL_SIZE];
  struct bignum_pool_item* prev;
  struct bignum_pool_item* next;
} BN_POOL_ITEM;

typedef struct bignum_pool {
  BN_POOL_ITEM* first;
  BN_POOL_ITEM* current;  // holds number handed_out - 1
  BN_POOL_ITEM* last;
  unsigned handed_out;  // always equal to the context's in_use
  unsigned capacity;    // 16 per block
} BN_POOL;

// Start positions of the open frames.
typedef struct bignum_ctx_stack {
  uint32_t* starts;
  unsigned depth;
  unsigned capacity;
} BN_STACK;

typedef struct bignum_ctx {
  BN_POOL pool;
  BN_STACK frames;
  uint32_t in_use;   // numbers handed out in all open frames
  int error_depth;   // frames opened in the error state, not yet closed
  int exhausted;     // a get failed in the innermost frame
} BN_CTX;

// A new empty context, or null (malloc failure queued).
BN_CTX* BN_CTX_new(void);
// Wipes the words of every number ever lent and frees everything. The
// caller closes its frames first.
void BN_CTX_free(BN_CTX* ctx);
void BN_CTX_start(BN_CTX* ctx);
// A zero number lent until the innermost frame closes, or null.
BIGNUM* BN_CTX_get(BN_CTX* ctx);
void BN_CTX_end(BN_CTX* ctx);

}  // extern "C"

namespace crypto_internal {

// Allocates the pool's blocks (malloc by default). Tests replace it to make
// a get fail; nothing else should.
extern void* (*bn_ctx_block_allocator)(size_t size);

}  // namespace crypto_internal

#endif  // CRYPTO_BN_CTX_H_
