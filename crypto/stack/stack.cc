#include "crypto/stack/stack.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr size_t kMinSlots = 4;

// The capacity the slot array grows to when an insertion would leave no
// spare slot: double, or one more when doubling overflows; 0 when even that
// overflows.
size_t GrownCapacity(size_t num_alloc) {
  constexpr size_t kMaxSlots = SIZE_MAX / sizeof(void*);
  if (num_alloc <= kMaxSlots / 2) return num_alloc * 2;
  if (num_alloc < kMaxSlots) return num_alloc + 1;
  return 0;
}

// Removes slot i (i < num), moving the later elements down.
void* RemoveAt(_STACK* sk, size_t i) {
  void* p = sk->data[i];
  memmove(&sk->data[i], &sk->data[i + 1], (sk->num - i - 1) * sizeof(void*));
  sk->num--;
  return p;
}

}  // namespace

_STACK* sk_new(stack_cmp_func comp) {
  _STACK* sk = static_cast<_STACK*>(calloc(1, sizeof(_STACK)));
  if (sk == nullptr) return nullptr;
  sk->data = static_cast<void**>(calloc(kMinSlots, sizeof(void*)));
  if (sk->data == nullptr) {
    free(sk);
    return nullptr;
  }
  sk->comp = comp;
  sk->num_alloc = kMinSlots;
  return sk;
}

_STACK* sk_new_null() { return sk_new(nullptr); }

size_t sk_num(const _STACK* sk) { return sk == nullptr ? 0 : sk->num; }

void sk_zero(_STACK* sk) {
  if (sk == nullptr || sk->num == 0) return;
  memset(sk->data, 0, sk->num * sizeof(void*));
  sk->num = 0;
  sk->sorted = 0;
}

void* sk_value(const _STACK* sk, size_t i) {
  if (sk == nullptr || i >= sk->num) return nullptr;
  return sk->data[i];
}

void* sk_set(_STACK* sk, size_t i, void* value) {
  if (sk == nullptr || i >= sk->num) return nullptr;
  return sk->data[i] = value;
}

void sk_free(_STACK* sk) {
  if (sk == nullptr) return;
  free(sk->data);
  free(sk);
}

void sk_pop_free(_STACK* sk, void (*free_func)(void*)) {
  if (sk == nullptr) return;
  for (size_t i = 0; i < sk->num; i++) {
    if (sk->data[i] != nullptr) free_func(sk->data[i]);
  }
  sk_free(sk);
}

size_t sk_insert(_STACK* sk, void* p, size_t where) {
  if (sk == nullptr) return 0;
  if (sk->num_alloc <= sk->num + 1) {
    size_t capacity = GrownCapacity(sk->num_alloc);
    if (capacity == 0) return 0;
    void** data = static_cast<void**>(realloc(sk->data, capacity * sizeof(void*)));
    if (data == nullptr) return 0;
    sk->data = data;
    sk->num_alloc = capacity;
  }
  if (where >= sk->num) {
    sk->data[sk->num] = p;
  } else {
    memmove(&sk->data[where + 1], &sk->data[where], (sk->num - where) * sizeof(void*));
    sk->data[where] = p;
  }
  sk->num++;
  sk->sorted = 0;
  return sk->num;
}

void* sk_delete(_STACK* sk, size_t where) {
  if (sk == nullptr || where >= sk->num) return nullptr;
  return RemoveAt(sk, where);
}

void* sk_delete_ptr(_STACK* sk, const void* p) {
  if (sk == nullptr) return nullptr;
  for (size_t i = 0; i < sk->num; i++) {
    if (sk->data[i] == p) return RemoveAt(sk, i);
  }
  return nullptr;
}

int sk_find(_STACK* sk, size_t* out_index, const void* p) {
  if (sk == nullptr) return 0;
  if (sk->comp == nullptr) {
    for (size_t i = 0; i < sk->num; i++) {
      if (sk->data[i] == p) {
        if (out_index != nullptr) *out_index = i;
        return 1;
      }
    }
    return 0;
  }
  if (p == nullptr) return 0;
  sk_sort(sk);
  // bsearch finds some equal element; the answer is the first of them.
  void** hit = static_cast<void**>(bsearch(&p, sk->data, sk->num, sizeof(void*), sk->comp));
  if (hit == nullptr) return 0;
  size_t i = static_cast<size_t>(hit - sk->data);
  while (i > 0 && sk->comp(&p, &sk->data[i - 1]) == 0) i--;
  if (out_index != nullptr) *out_index = i;
  return 1;
}

void* sk_shift(_STACK* sk) {
  if (sk == nullptr || sk->num == 0) return nullptr;
  return RemoveAt(sk, 0);
}

size_t sk_push(_STACK* sk, void* p) { return sk_insert(sk, p, sk_num(sk)); }

void* sk_pop(_STACK* sk) {
  if (sk == nullptr || sk->num == 0) return nullptr;
  return RemoveAt(sk, sk->num - 1);
}

_STACK* sk_dup(const _STACK* sk) {
  if (sk == nullptr) return nullptr;
  _STACK* copy = sk_new(sk->comp);
  if (copy == nullptr) return nullptr;
  void** data = static_cast<void**>(realloc(copy->data, sk->num_alloc * sizeof(void*)));
  if (data == nullptr) {
    sk_free(copy);
    return nullptr;
  }
  copy->data = data;
  if (sk->num != 0) memcpy(copy->data, sk->data, sk->num * sizeof(void*));
  copy->num = sk->num;
  copy->sorted = sk->sorted;
  copy->num_alloc = sk->num_alloc;
  return copy;
}

void sk_sort(_STACK* sk) {
  if (sk == nullptr || sk->sorted || sk->comp == nullptr) return;
  qsort(sk->data, sk->num, sizeof(void*), sk->comp);
  sk->sorted = 1;
}

int sk_is_sorted(const _STACK* sk) { return sk == nullptr ? 1 : sk->sorted != 0; }

stack_cmp_func sk_set_cmp_func(_STACK* sk, stack_cmp_func comp) {
  stack_cmp_func old = sk->comp;
  if (old != comp) sk->sorted = 0;
  sk->comp = comp;
  return old;
}

_STACK* sk_deep_copy(const _STACK* sk, void* (*copy_func)(void*), void (*free_func)(void*)) {
  _STACK* copy = sk_dup(sk);
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < copy->num; i++) {
    if (copy->data[i] == nullptr) continue;
    copy->data[i] = copy_func(copy->data[i]);
    if (copy->data[i] == nullptr) {
      for (size_t j = 0; j < i; j++) {
        if (copy->data[j] != nullptr) free_func(copy->data[j]);
      }
      sk_free(copy);
      return nullptr;
    }
  }
  return copy;
}
