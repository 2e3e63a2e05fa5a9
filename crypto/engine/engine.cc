#include "crypto/engine/engine.h"

#include <assert.h>
#include <stdlib.h>

#include "crypto/rsa/rsa.h"

namespace {

int SetMethod(void** out, const void* method, size_t method_size, size_t compiled_size) {
  const auto* common = static_cast<const tessel_method_common_st*>(method);
  if (method_size != compiled_size || !common->is_static) return 0;
  *out = const_cast<void*>(method);
  return 1;
}

}  // namespace

extern "C" {

ENGINE* ENGINE_new(void) { return static_cast<ENGINE*>(calloc(1, sizeof(ENGINE))); }

void ENGINE_free(ENGINE* engine) { free(engine); }

int ENGINE_set_RSA_method(ENGINE* engine, const RSA_METHOD* method, size_t method_size) {
  return SetMethod(reinterpret_cast<void**>(&engine->rsa_meth), method, method_size,
                   sizeof(RSA_METHOD));
}

int ENGINE_set_ECDSA_method(ENGINE* engine, const ECDSA_METHOD* method, size_t method_size) {
  return SetMethod(reinterpret_cast<void**>(&engine->ecdsa_meth), method, method_size,
                   sizeof(ECDSA_METHOD));
}

RSA_METHOD* ENGINE_get_RSA_method(const ENGINE* engine) { return engine->rsa_meth; }

ECDSA_METHOD* ENGINE_get_ECDSA_method(const ENGINE* engine) { return engine->ecdsa_meth; }

void METHOD_ref(void* method_in) {
  if (!static_cast<tessel_method_common_st*>(method_in)->is_static) {
    __assert_fail("((struct tessel_method_common_st*) method_in)->is_static", TESSEL_SOURCE_PATH,
                  __LINE__, __PRETTY_FUNCTION__);
  }
}

void METHOD_unref(void* method_in) {
  auto* method = static_cast<tessel_method_common_st*>(method_in);
  if (method == nullptr) return;
  if (!method->is_static) {
    __assert_fail("method->is_static", TESSEL_SOURCE_PATH, __LINE__, __PRETTY_FUNCTION__);
  }
}

}  // extern "C"
