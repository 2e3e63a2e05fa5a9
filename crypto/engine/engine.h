// Engines: holders of replacement method tables, one for RSA keys and one
// for ECDSA on EC keys. A key made with an engine takes its table and runs
// its private operations through the table's hooks, so that keys can live
// outside the library (opaque keys).
//
//   static const RSA_METHOD kMyMethod = {{0, 1}, ...};  // is_static set
//   ENGINE* engine = ENGINE_new();
//   ENGINE_set_RSA_method(engine, &kMyMethod, sizeof(kMyMethod));
//   RSA* key = RSA_new_method(engine);
//
// Method tables must be static data: they are never counted or freed, and
// the reference functions only assert that. An engine has no lock: set its
// tables before sharing it.
#ifndef CRYPTO_ENGINE_ENGINE_H_
#define CRYPTO_ENGINE_ENGINE_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// The first member of every method table.
struct tessel_method_common_st {
  int references;  // unused: tables are static
  char is_static;  // must be set
};

typedef struct rsa_meth_st RSA_METHOD;
typedef struct ec_key_st EC_KEY;

// Bit of ECDSA_METHOD's flags: keys of the method are opaque.
#define ECDSA_FLAG_OPAQUE 1

typedef struct ecdsa_method_st {
  struct tessel_method_common_st common;
  void* app_data;  // the owner's; not read here
  // Called as a key takes the method; 0 fails the key's creation.
  int (*init)(EC_KEY* key);
  // Called as the key's last reference is dropped; the result is ignored.
  int (*finish)(EC_KEY* key);
  // Bytes of the key's group order.
  size_t (*group_order_size)(const EC_KEY* key);
  // Replace ECDSA_sign and ECDSA_verify, with their arguments and results.
  int (*sign)(const uint8_t* digest, size_t digest_len, uint8_t* sig, unsigned* sig_len,
              EC_KEY* eckey);
  int (*verify)(const uint8_t* digest, size_t digest_len, const uint8_t* sig, size_t sig_len,
                EC_KEY* eckey);
  int flags;
} ECDSA_METHOD;

typedef struct engine_st {
  RSA_METHOD* rsa_meth;      // not owned; null for none
  ECDSA_METHOD* ecdsa_meth;  // not owned; null for none
} ENGINE;

// A zeroed engine, or null when memory runs out (no error queued).
ENGINE* ENGINE_new(void);
// Frees the engine, never its tables. Null is ignored.
void ENGINE_free(ENGINE* engine);

// Store a static table whose size, as the caller built it, is this
// library's: 1; otherwise 0 with the engine unchanged and no error queued.
int ENGINE_set_RSA_method(ENGINE* engine, const RSA_METHOD* method, size_t method_size);
int ENGINE_set_ECDSA_method(ENGINE* engine, const ECDSA_METHOD* method, size_t method_size);
RSA_METHOD* ENGINE_get_RSA_method(const ENGINE* engine);
ECDSA_METHOD* ENGINE_get_ECDSA_method(const ENGINE* engine);

// Take and give back a reference to a method table: both only assert that
// the table is static. METHOD_unref ignores null.
void METHOD_ref(void* method);
void METHOD_unref(void* method);

}  // extern "C"

#endif  // CRYPTO_ENGINE_ENGINE_H_
