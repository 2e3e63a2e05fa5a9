// Application data slots ("ex_data"): an object type that supports them
// has one static class record; callers register an index on the class,
// optionally with dup and free callbacks, then store and read one pointer
// per object under that index.
//
//   static CRYPTO_EX_DATA_CLASS g_ex_data_class = CRYPTO_EX_DATA_CLASS_INIT;
//   int index;
//   CRYPTO_get_ex_new_index(&g_ex_data_class, &index, 0, nullptr, nullptr, FreeMine);
//   CRYPTO_set_ex_data(&object->ex_data, index, mine);
//   ...
//   CRYPTO_free_ex_data(&g_ex_data_class, object, &object->ex_data);  // in the free
//
// Registration takes the class lock; duplication and freeing hold it only
// while they copy the callback list, and call the callbacks without it.
// One object's slots are its owner's to serialise.
#ifndef CRYPTO_EX_DATA_H_
#define CRYPTO_EX_DATA_H_

#include <stdint.h>

#include "crypto/stack/stack.h"
#include "crypto/thread.h"

extern "C" {

typedef struct crypto_ex_data_st {
  _STACK* sk;  // entry i is the value of index i; null until the first store
} CRYPTO_EX_DATA;

// Called as an object is freed, for every registered index.
typedef void CRYPTO_EX_free(void* parent, void* ptr, CRYPTO_EX_DATA* ad, int index,
                            long argl, void* argp);
// Called as an object is duplicated; may replace *from_d, the value copied.
typedef int CRYPTO_EX_dup(CRYPTO_EX_DATA* to, const CRYPTO_EX_DATA* from, void** from_d,
                          int index, long argl, void* argp);

// The ignored argument of the per-type index functions (RSA_get_ex_new_index).
typedef int CRYPTO_EX_unused;

typedef struct crypto_ex_data_func_st {
  long argl;
  void* argp;
  CRYPTO_EX_free* free_func;
  CRYPTO_EX_dup* dup_func;
} CRYPTO_EX_DATA_FUNCS;

typedef struct crypto_ex_data_class_st {
  CRYPTO_STATIC_MUTEX lock;  // guards meth
  _STACK* meth;              // CRYPTO_EX_DATA_FUNCS records; null until the first
  // Indices at the front not handed out by registration (0 or 1).
  uint8_t num_reserved;
} CRYPTO_EX_DATA_CLASS;

#define CRYPTO_EX_DATA_CLASS_INIT {CRYPTO_STATIC_MUTEX_INIT, nullptr, 0}
#define CRYPTO_EX_DATA_CLASS_INIT_WITH_APP_DATA {CRYPTO_STATIC_MUTEX_INIT, nullptr, 1}

// Registers a new index (num_reserved, num_reserved + 1, ... in order):
// 1, or 0 with a malloc failure queued.
int CRYPTO_get_ex_new_index(CRYPTO_EX_DATA_CLASS* ex_data_class, int* out_index, long argl,
                            void* argp, CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func);
// Stores val at index (a negative index stores nothing): 1, or 0 with a
// malloc failure queued. The previous value is not freed.
int CRYPTO_set_ex_data(CRYPTO_EX_DATA* ad, int index, void* val);
// The value at index; null when never set or the index is out of range.
void* CRYPTO_get_ex_data(const CRYPTO_EX_DATA* ad, int index);
void CRYPTO_new_ex_data(CRYPTO_EX_DATA* ad);
// Copies the values of the registered indices, through their dup
// callbacks: 1, or 0 when the callback list could not be copied.
int CRYPTO_dup_ex_data(CRYPTO_EX_DATA_CLASS* ex_data_class, CRYPTO_EX_DATA* to,
                       const CRYPTO_EX_DATA* from);
// Runs the free callbacks on the object's values in index order and frees
// its slot list. An object that never stored a value runs none.
void CRYPTO_free_ex_data(CRYPTO_EX_DATA_CLASS* ex_data_class, void* obj, CRYPTO_EX_DATA* ad);
// Does nothing.
void CRYPTO_cleanup_all_ex_data(void);

}  // extern "C"

#endif  // CRYPTO_EX_DATA_H_
