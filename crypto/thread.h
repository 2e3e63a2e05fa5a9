// The crypto library's thread primitives: reader-writer locks embedded in
// objects (CRYPTO_MUTEX) or held in static data (CRYPTO_STATIC_MUTEX),
// run-once initialisation (CRYPTO_once) and four per-thread pointer slots
// whose values are released by a destructor when the thread ends.
//
//   static CRYPTO_STATIC_MUTEX g_lock = CRYPTO_STATIC_MUTEX_INIT;
//   CRYPTO_STATIC_MUTEX_lock_write(&g_lock); ... CRYPTO_STATIC_MUTEX_unlock(&g_lock);
//
//   if (!CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_ERR, state, StateFree)) ...
//
// A failing lock operation ends the process. The slots are fixed: 0 the
// error queue, 1 the random generator, 2 its read-ahead buffer, 3 unused.
// The destructor of a slot is process-wide (the one stored last), and at
// thread exit all four run in slot order, also on null values.
#ifndef CRYPTO_THREAD_H_
#define CRYPTO_THREAD_H_

#include <pthread.h>
#include <stdint.h>

extern "C" {

typedef struct crypto_mutex_st {
  pthread_rwlock_t lock;
} CRYPTO_MUTEX;

typedef struct crypto_static_mutex_st {
  pthread_rwlock_t lock;
} CRYPTO_STATIC_MUTEX;
#define CRYPTO_STATIC_MUTEX_INIT {PTHREAD_RWLOCK_INITIALIZER}

typedef pthread_once_t CRYPTO_once_t;
#define CRYPTO_ONCE_INIT PTHREAD_ONCE_INIT

// The thread identifier of the legacy interface; only null is meaningful
// where one is taken.
typedef struct crypto_threadid_st {
  void* ptr;
  unsigned long val;
} CRYPTO_THREADID;

void CRYPTO_MUTEX_init(CRYPTO_MUTEX* lock);
void CRYPTO_MUTEX_lock_read(CRYPTO_MUTEX* lock);
void CRYPTO_MUTEX_lock_write(CRYPTO_MUTEX* lock);
void CRYPTO_MUTEX_unlock(CRYPTO_MUTEX* lock);
void CRYPTO_MUTEX_cleanup(CRYPTO_MUTEX* lock);

void CRYPTO_STATIC_MUTEX_lock_read(CRYPTO_STATIC_MUTEX* lock);
void CRYPTO_STATIC_MUTEX_lock_write(CRYPTO_STATIC_MUTEX* lock);
void CRYPTO_STATIC_MUTEX_unlock(CRYPTO_STATIC_MUTEX* lock);

// Runs init exactly once per control; concurrent callers wait for it.
void CRYPTO_once(CRYPTO_once_t* once, void (*init)(void));

enum thread_local_data_t {
  TESSEL_THREAD_LOCAL_ERR = 0,
  TESSEL_THREAD_LOCAL_RAND = 1,
  TESSEL_THREAD_LOCAL_URANDOM_BUF = 2,
  TESSEL_THREAD_LOCAL_TEST = 3,
  NUM_TESSEL_THREAD_LOCALS,
};

typedef void (*thread_local_destructor_t)(void*);

// The calling thread's value in slot index, or null.
void* CRYPTO_get_thread_local(thread_local_data_t index);
// Stores value in the calling thread's slot and records destructor as the
// slot's. Returns 1; on failure calls destructor(value) itself and returns
// 0, so the value is never the caller's to release.
int CRYPTO_set_thread_local(thread_local_data_t index, void* value,
                            thread_local_destructor_t destructor);

// Legacy locking-callback interface: constants and no-ops.
int CRYPTO_num_locks(void);
const char* CRYPTO_get_lock_name(int lock_num);
int CRYPTO_THREADID_set_callback(void (*threadid_func)(CRYPTO_THREADID*));
void CRYPTO_set_locking_callback(void (*func)(int mode, int lock_num, const char* file,
                                              int line));
void CRYPTO_set_add_lock_callback(int (*func)(int* num, int amount, int lock_num,
                                              const char* file, int line));
void CRYPTO_set_id_callback(unsigned long (*func)(void));
void CRYPTO_set_dynlock_create_callback(void* (*func)(const char* file, int line));
void CRYPTO_set_dynlock_lock_callback(void (*func)(int mode, void* lock, const char* file,
                                                   int line));
void CRYPTO_set_dynlock_destroy_callback(void (*func)(void* lock, const char* file,
                                                      int line));
void CRYPTO_THREADID_set_numeric(CRYPTO_THREADID* id, unsigned long val);
void CRYPTO_THREADID_set_pointer(CRYPTO_THREADID* id, void* ptr);
void CRYPTO_THREADID_current(CRYPTO_THREADID* id);

}  // extern "C"

#endif  // CRYPTO_THREAD_H_
