#include "crypto/lhash/lhash.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr size_t kMinNumBuckets = 16;
// Grow above this average chain length; shrink at an average of 0.
constexpr size_t kMaxAverageChainLength = 2;
constexpr size_t kMinAverageChainLength = 1;

uint32_t default_hash(const void* data) { return lh_strhash(static_cast<const char*>(data)); }

int default_comp(const void* a, const void* b) {
  return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// The link where the item equal to data is, or where a new one would go.
LHASH_ITEM** get_next_ptr_and_hash(const _LHASH* lh, uint32_t* out_hash, const void* data) {
  const uint32_t hash = lh->hash(data);
  if (out_hash != nullptr) *out_hash = hash;
  LHASH_ITEM** ret = &lh->buckets[hash % lh->num_buckets];
  for (LHASH_ITEM* cur = *ret; cur != nullptr; cur = *ret) {
    if (lh->comp(cur->data, data) == 0) break;
    ret = &cur->next;
  }
  return ret;
}

void lh_rebucket(_LHASH* lh, size_t new_num_buckets) {
  const size_t alloc_size = sizeof(LHASH_ITEM*) * new_num_buckets;
  if (alloc_size / sizeof(LHASH_ITEM*) != new_num_buckets) return;
  LHASH_ITEM** new_buckets = static_cast<LHASH_ITEM**>(calloc(1, alloc_size));
  if (new_buckets == nullptr) return;

  for (size_t i = 0; i < lh->num_buckets; i++) {
    for (LHASH_ITEM *cur = lh->buckets[i], *next; cur != nullptr; cur = next) {
      const size_t new_bucket = cur->hash % new_num_buckets;
      next = cur->next;
      cur->next = new_buckets[new_bucket];
      new_buckets[new_bucket] = cur;
    }
  }
  free(lh->buckets);
  lh->num_buckets = new_num_buckets;
  lh->buckets = new_buckets;
}

void lh_maybe_resize(_LHASH* lh) {
  if (lh->callback_depth > 0) return;
  const size_t avg_chain_length = lh->num_items / lh->num_buckets;
  if (avg_chain_length > kMaxAverageChainLength) {
    const size_t new_num_buckets = lh->num_buckets * 2;
    if (new_num_buckets > lh->num_buckets) lh_rebucket(lh, new_num_buckets);
  } else if (avg_chain_length < kMinAverageChainLength && lh->num_buckets > kMinNumBuckets) {
    size_t new_num_buckets = lh->num_buckets / 2;
    if (new_num_buckets < kMinNumBuckets) new_num_buckets = kMinNumBuckets;
    lh_rebucket(lh, new_num_buckets);
  }
}

void lh_doall_internal(_LHASH* lh, void (*no_arg_func)(void*),
                       void (*arg_func)(void*, void*), void* arg) {
  if (lh == nullptr) return;
  if (lh->callback_depth < UINT32_MAX) lh->callback_depth++;
  for (size_t i = 0; i < lh->num_buckets; i++) {
    for (LHASH_ITEM *cur = lh->buckets[i], *next; cur != nullptr; cur = next) {
      next = cur->next;
      if (arg_func != nullptr) {
        arg_func(cur->data, arg);
      } else {
        no_arg_func(cur->data);
      }
    }
  }
  if (lh->callback_depth < UINT32_MAX) lh->callback_depth--;
  // Deletions inside the calls may have left the table too large.
  lh_maybe_resize(lh);
}

}  // namespace

extern "C" {

_LHASH* lh_new(lhash_hash_func hash, lhash_cmp_func comp) {
  _LHASH* ret = static_cast<_LHASH*>(calloc(1, sizeof(_LHASH)));
  if (ret == nullptr) return nullptr;
  ret->num_buckets = kMinNumBuckets;
  ret->buckets = static_cast<LHASH_ITEM**>(calloc(ret->num_buckets, sizeof(LHASH_ITEM*)));
  if (ret->buckets == nullptr) {
    free(ret);
    return nullptr;
  }
  ret->comp = comp != nullptr ? comp : default_comp;
  ret->hash = hash != nullptr ? hash : default_hash;
  return ret;
}

void lh_free(_LHASH* lh) {
  if (lh == nullptr) return;
  for (size_t i = 0; i < lh->num_buckets; i++) {
    for (LHASH_ITEM *n = lh->buckets[i], *next; n != nullptr; n = next) {
      next = n->next;
      free(n);
    }
  }
  free(lh->buckets);
  free(lh);
}

size_t lh_num_items(const _LHASH* lh) { return lh->num_items; }

void* lh_retrieve(const _LHASH* lh, const void* data) {
  LHASH_ITEM** next_ptr = get_next_ptr_and_hash(lh, nullptr, data);
  return *next_ptr == nullptr ? nullptr : (*next_ptr)->data;
}

int lh_insert(_LHASH* lh, void** old_data, void* data) {
  *old_data = nullptr;
  uint32_t hash;
  LHASH_ITEM** next_ptr = get_next_ptr_and_hash(lh, &hash, data);
  if (*next_ptr != nullptr) {
    *old_data = (*next_ptr)->data;
    (*next_ptr)->data = data;
    return 1;
  }
  LHASH_ITEM* item = static_cast<LHASH_ITEM*>(malloc(sizeof(LHASH_ITEM)));
  if (item == nullptr) return 0;
  item->data = data;
  item->hash = hash;
  item->next = nullptr;
  *next_ptr = item;
  lh->num_items++;
  lh_maybe_resize(lh);
  return 1;
}

void* lh_delete(_LHASH* lh, const void* data) {
  LHASH_ITEM** next_ptr = get_next_ptr_and_hash(lh, nullptr, data);
  if (*next_ptr == nullptr) return nullptr;
  LHASH_ITEM* item = *next_ptr;
  *next_ptr = item->next;
  void* ret = item->data;
  free(item);
  lh->num_items--;
  lh_maybe_resize(lh);
  return ret;
}

void lh_doall(_LHASH* lh, void (*func)(void*)) { lh_doall_internal(lh, func, nullptr, nullptr); }

void lh_doall_arg(_LHASH* lh, void (*func)(void*, void*), void* arg) {
  lh_doall_internal(lh, nullptr, func, arg);
}

uint32_t lh_strhash(const char* c) {
  if (c == nullptr) return 0;
  // 64 bits wide on purpose: the rotations and the final fold see the high
  // bits of the last product.
  uint64_t h = 0;
  uint64_t n = 0x100;
  while (*c) {
    const uint64_t v = n | static_cast<uint8_t>(*c);
    n += 0x100;
    const int r = static_cast<int>(((v >> 2) ^ v) & 0x0f);
    h = ((h << r) | (h >> (32 - r))) & 0xFFFFFFFFu;
    h ^= v * v;
    c++;
  }
  return static_cast<uint32_t>(h ^ (h >> 16));
}

}  // extern "C"
