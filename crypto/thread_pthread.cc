#include "crypto/thread.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

void CRYPTO_MUTEX_init(CRYPTO_MUTEX* lock) {
  if (pthread_rwlock_init(&lock->lock, nullptr) != 0) abort();
}

void CRYPTO_MUTEX_lock_read(CRYPTO_MUTEX* lock) {
  if (pthread_rwlock_rdlock(&lock->lock) != 0) abort();
}

void CRYPTO_MUTEX_lock_write(CRYPTO_MUTEX* lock) {
  if (pthread_rwlock_wrlock(&lock->lock) != 0) abort();
}

void CRYPTO_MUTEX_unlock(CRYPTO_MUTEX* lock) {
  if (pthread_rwlock_unlock(&lock->lock) != 0) abort();
}

void CRYPTO_MUTEX_cleanup(CRYPTO_MUTEX* lock) { pthread_rwlock_destroy(&lock->lock); }

void CRYPTO_STATIC_MUTEX_lock_read(CRYPTO_STATIC_MUTEX* lock) {
  if (pthread_rwlock_rdlock(&lock->lock) != 0) abort();
}

void CRYPTO_STATIC_MUTEX_lock_write(CRYPTO_STATIC_MUTEX* lock) {
  if (pthread_rwlock_wrlock(&lock->lock) != 0) abort();
}

void CRYPTO_STATIC_MUTEX_unlock(CRYPTO_STATIC_MUTEX* lock) {
  if (pthread_rwlock_unlock(&lock->lock) != 0) abort();
}

void CRYPTO_once(CRYPTO_once_t* once, void (*init)(void)) {
  if (pthread_once(once, init) != 0) {
    fprintf(stderr, "pthread_once failed. Did you link against a threading library?\n");
    abort();
  }
}

}  // extern "C"

namespace {

// The destructor of each slot, the one stored last in any thread; guarded
// by g_destructors_lock, which is held only to write one entry or to copy
// all four.
pthread_mutex_t g_destructors_lock = PTHREAD_MUTEX_INITIALIZER;
thread_local_destructor_t g_destructors[NUM_TESSEL_THREAD_LOCALS];

CRYPTO_once_t g_thread_local_init_once = CRYPTO_ONCE_INIT;
pthread_key_t g_thread_local_key;
// Written once inside g_thread_local_init_once, read after it.
int g_thread_local_failed = 0;

void thread_local_destructor(void* arg) {
  if (arg == nullptr) return;
  thread_local_destructor_t destructors[NUM_TESSEL_THREAD_LOCALS];
  if (pthread_mutex_lock(&g_destructors_lock) != 0) return;
  memcpy(destructors, g_destructors, sizeof(destructors));
  pthread_mutex_unlock(&g_destructors_lock);

  void** pointers = static_cast<void**>(arg);
  for (unsigned i = 0; i < NUM_TESSEL_THREAD_LOCALS; i++) {
    if (destructors[i] != nullptr) destructors[i](pointers[i]);
  }
  free(pointers);
}

void thread_local_init() {
  g_thread_local_failed =
      pthread_key_create(&g_thread_local_key, thread_local_destructor) != 0;
}

}  // namespace

extern "C" {

void* CRYPTO_get_thread_local(thread_local_data_t index) {
  CRYPTO_once(&g_thread_local_init_once, thread_local_init);
  if (g_thread_local_failed) return nullptr;
  void** pointers = static_cast<void**>(pthread_getspecific(g_thread_local_key));
  if (pointers == nullptr) return nullptr;
  return pointers[index];
}

int CRYPTO_set_thread_local(thread_local_data_t index, void* value,
                            thread_local_destructor_t destructor) {
  CRYPTO_once(&g_thread_local_init_once, thread_local_init);
  if (g_thread_local_failed) {
    destructor(value);
    return 0;
  }

  void** pointers = static_cast<void**>(pthread_getspecific(g_thread_local_key));
  if (pointers == nullptr) {
    pointers = static_cast<void**>(malloc(sizeof(void*) * NUM_TESSEL_THREAD_LOCALS));
    if (pointers == nullptr) {
      destructor(value);
      return 0;
    }
    memset(pointers, 0, sizeof(void*) * NUM_TESSEL_THREAD_LOCALS);
    if (pthread_setspecific(g_thread_local_key, pointers) != 0) {
      free(pointers);
      destructor(value);
      return 0;
    }
  }

  if (pthread_mutex_lock(&g_destructors_lock) != 0) {
    destructor(value);
    return 0;
  }
  g_destructors[index] = destructor;
  pthread_mutex_unlock(&g_destructors_lock);

  pointers[index] = value;
  return 1;
}

}  // extern "C"
