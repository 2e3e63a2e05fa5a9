// The legacy locking-callback entry points: locking is internal now, so
// they report constants and ignore what they are given.
#include "crypto/thread.h"

extern "C" {

int CRYPTO_num_locks(void) { return 1; }

const char* CRYPTO_get_lock_name(int) { return "No old-style Tessel locks anymore"; }

int CRYPTO_THREADID_set_callback(void (*)(CRYPTO_THREADID*)) { return 1; }

void CRYPTO_set_locking_callback(void (*)(int, int, const char*, int)) {}

void CRYPTO_set_add_lock_callback(int (*)(int*, int, int, const char*, int)) {}

void CRYPTO_set_id_callback(unsigned long (*)(void)) {}

void CRYPTO_set_dynlock_create_callback(void* (*)(const char*, int)) {}

void CRYPTO_set_dynlock_lock_callback(void (*)(int, void*, const char*, int)) {}

void CRYPTO_set_dynlock_destroy_callback(void (*)(void*, const char*, int)) {}

void CRYPTO_THREADID_set_numeric(CRYPTO_THREADID*, unsigned long) {}

void CRYPTO_THREADID_set_pointer(CRYPTO_THREADID*, void*) {}

void CRYPTO_THREADID_current(CRYPTO_THREADID*) {}

}  // extern "C"
