// The crypto library's linear hash table of opaque pointers, keyed through
// caller-supplied hash and compare functions, chained, doubling its buckets
// above an average chain of 2 and halving them (never below 16) when the
// average drops to 0. It stores pointers only and never frees the data.
//
//   _LHASH* lh = lh_new(HashObject, CompareObject);
//   void* old;
//   if (!lh_insert(lh, &old, object)) { ... no memory }
//   void* found = lh_retrieve(lh, &key);
//   lh_free(lh);
//
// A table has no lock: its users serialise access.
#ifndef CRYPTO_LHASH_LHASH_H_
#define CRYPTO_LHASH_LHASH_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef int (*lhash_cmp_func)(const void* a, const void* b);  // 0 for equal
typedef uint32_t (*lhash_hash_func)(const void* a);

typedef struct lhash_item_st {
  void* data;
  struct lhash_item_st* next;
  uint32_t hash;  // kept so that resizing needs no rehash
} LHASH_ITEM;

typedef struct lhash_st {
  size_t num_items;
  LHASH_ITEM** buckets;
  size_t num_buckets;  // at least 16
  // Nesting depth of running iterations, which defer resizing; saturates.
  unsigned callback_depth;
  lhash_cmp_func comp;
  lhash_hash_func hash;
} _LHASH;

// A table of 16 buckets (null functions select lh_strhash and strcmp), or
// null without memory.
_LHASH* lh_new(lhash_hash_func hash, lhash_cmp_func comp);
// Frees the items, the buckets and the table, not the data.
void lh_free(_LHASH* lh);
size_t lh_num_items(const _LHASH* lh);
void* lh_retrieve(const _LHASH* lh, const void* data);
// Stores data, replacing an equal one (returned in *old_data, else null).
// 0 when no item could be allocated.
int lh_insert(_LHASH* lh, void** old_data, void* data);
// Removes and returns the stored pointer equal to data, or null.
void* lh_delete(_LHASH* lh, const void* data);
// Calls func on every item; func may delete the item it was given.
void lh_doall(_LHASH* lh, void (*func)(void*));
void lh_doall_arg(_LHASH* lh, void (*func)(void*, void*), void* arg);
uint32_t lh_strhash(const char* c);

}  // extern "C"

#endif  // CRYPTO_LHASH_LHASH_H_
