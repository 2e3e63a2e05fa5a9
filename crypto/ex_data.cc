#include "crypto/ex_data.h"

#include <stdlib.h>

#include "crypto/err/err.h"

namespace {

// A copy of the class's callback list taken under its read lock, so that
// the callbacks run without it. An empty list gives a null copy and
// success; a failed copy queues a malloc failure and gives 0.
int get_func_pointers(_STACK** out, CRYPTO_EX_DATA_CLASS* ex_data_class) {
  CRYPTO_STATIC_MUTEX_lock_read(&ex_data_class->lock);
  const size_t n = sk_num(ex_data_class->meth);
  *out = n > 0 ? sk_dup(ex_data_class->meth) : nullptr;
  CRYPTO_STATIC_MUTEX_unlock(&ex_data_class->lock);
  if (n > 0 && *out == nullptr) {
    TESSEL_PUT_ERROR(CRYPTO, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int CRYPTO_get_ex_new_index(CRYPTO_EX_DATA_CLASS* ex_data_class, int* out_index, long argl,
                            void* argp, CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func) {
  // Records live for the process: an index is never handed back.
  CRYPTO_EX_DATA_FUNCS* funcs =
      static_cast<CRYPTO_EX_DATA_FUNCS*>(malloc(sizeof(CRYPTO_EX_DATA_FUNCS)));
  if (funcs == nullptr) {
    TESSEL_PUT_ERROR(CRYPTO, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  funcs->argl = argl;
  funcs->argp = argp;
  funcs->dup_func = dup_func;
  funcs->free_func = free_func;

  CRYPTO_STATIC_MUTEX_lock_write(&ex_data_class->lock);
  if (ex_data_class->meth == nullptr) ex_data_class->meth = sk_new_null();
  if (ex_data_class->meth == nullptr || sk_push(ex_data_class->meth, funcs) == 0) {
    CRYPTO_STATIC_MUTEX_unlock(&ex_data_class->lock);
    TESSEL_PUT_ERROR(CRYPTO, ERR_R_MALLOC_FAILURE);
    free(funcs);
    return 0;
  }
  *out_index = static_cast<int>(sk_num(ex_data_class->meth)) - 1 +
               ex_data_class->num_reserved;
  CRYPTO_STATIC_MUTEX_unlock(&ex_data_class->lock);
  return 1;
}

int CRYPTO_set_ex_data(CRYPTO_EX_DATA* ad, int index, void* val) {
  if (ad->sk == nullptr) {
    ad->sk = sk_new_null();
    if (ad->sk == nullptr) {
      TESSEL_PUT_ERROR(CRYPTO, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  for (int n = static_cast<int>(sk_num(ad->sk)); n <= index; n++) {
    if (!sk_push(ad->sk, nullptr)) {
      TESSEL_PUT_ERROR(CRYPTO, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  if (index >= 0) sk_set(ad->sk, static_cast<size_t>(index), val);
  return 1;
}

void* CRYPTO_get_ex_data(const CRYPTO_EX_DATA* ad, int index) {
  if (ad->sk == nullptr || index < 0 || static_cast<size_t>(index) >= sk_num(ad->sk)) {
    return nullptr;
  }
  return sk_value(ad->sk, static_cast<size_t>(index));
}

void CRYPTO_new_ex_data(CRYPTO_EX_DATA* ad) { ad->sk = nullptr; }

int CRYPTO_dup_ex_data(CRYPTO_EX_DATA_CLASS* ex_data_class, CRYPTO_EX_DATA* to,
                       const CRYPTO_EX_DATA* from) {
  if (from->sk == nullptr) return 1;
  _STACK* func_pointers;
  if (!get_func_pointers(&func_pointers, ex_data_class)) return 0;
  for (size_t i = 0; i < sk_num(func_pointers); i++) {
    const CRYPTO_EX_DATA_FUNCS* func_pointer =
        static_cast<const CRYPTO_EX_DATA_FUNCS*>(sk_value(func_pointers, i));
    const int index = static_cast<int>(i) + ex_data_class->num_reserved;
    void* ptr = CRYPTO_get_ex_data(from, index);
    if (func_pointer->dup_func != nullptr) {
      func_pointer->dup_func(to, from, &ptr, index, func_pointer->argl, func_pointer->argp);
    }
    CRYPTO_set_ex_data(to, index, ptr);
  }
  sk_free(func_pointers);
  return 1;
}

void CRYPTO_free_ex_data(CRYPTO_EX_DATA_CLASS* ex_data_class, void* obj, CRYPTO_EX_DATA* ad) {
  if (ad->sk == nullptr) return;
  _STACK* func_pointers;
  if (!get_func_pointers(&func_pointers, ex_data_class)) return;
  for (size_t i = 0; i < sk_num(func_pointers); i++) {
    const CRYPTO_EX_DATA_FUNCS* func_pointer =
        static_cast<const CRYPTO_EX_DATA_FUNCS*>(sk_value(func_pointers, i));
    if (func_pointer->free_func != nullptr) {
      const int index = static_cast<int>(i) + ex_data_class->num_reserved;
      void* ptr = CRYPTO_get_ex_data(ad, index);
      func_pointer->free_func(obj, ptr, ad, index, func_pointer->argl, func_pointer->argp);
    }
  }
  sk_free(func_pointers);
  sk_free(ad->sk);
  ad->sk = nullptr;
}

void CRYPTO_cleanup_all_ex_data(void) {}

}  // extern "C"
