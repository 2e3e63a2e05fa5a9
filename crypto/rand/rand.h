// The library's source of random bytes. RAND_bytes never fails: it
// delivers or ends the process. The operating system's random device is
// the root of trust; when the processor has RDRAND, each thread keeps a
// ChaCha20 generator keyed from the system (rekeyed every 1024 calls or
// 1 MiB) whose keystream is XORed over RDRAND output. An optional
// process-wide mode serves small system reads from a per-thread 4096-byte
// read-ahead buffer; a process that turns it on must not draw random bytes
// in a child after fork, which would repeat its parent's buffered bytes.
//
//   uint8_t key[32];
//   RAND_bytes(key, sizeof(key));
//
// Every function may be called from any thread; the setters must run
// before the first random byte is drawn.
#ifndef CRYPTO_RAND_RAND_H_
#define CRYPTO_RAND_RAND_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Fills buf; always 1.
int RAND_bytes(uint8_t* buf, size_t len);
int RAND_pseudo_bytes(uint8_t* buf, size_t len);
// Fills buf from the operating system (through the read-ahead buffer when
// it is on); ends the process when the system source fails.
void CRYPTO_sysrand(uint8_t* buf, size_t len);

// Draw from a duplicate of fd instead of opening the device. Both abort
// when called after the system source was set up, or when fd cannot be
// duplicated.
void RAND_set_urandom_fd(int fd);
// Turns on read-ahead buffering, reading a duplicate of fd (or the device
// itself for a negative fd).
void RAND_enable_fork_unsafe_buffering(int fd);

// Compatibility entry points.
typedef struct rand_meth_st {
  void (*seed)(const void* buf, int num);
  int (*bytes)(uint8_t* buf, size_t num);
  void (*cleanup)(void);
  void (*add)(const void* buf, int num, double entropy);
  int (*pseudorand)(uint8_t* buf, size_t num);
  int (*status)(void);
} RAND_METHOD;

// Draws and discards one byte (setting the system source up).
void RAND_seed(const void* buf, int num);
void RAND_add(const void* buf, int num, double entropy);
// Reads nothing: 1 for a negative num, else num capped at 2147483647.
int RAND_load_file(const char* path, long num);
int RAND_egd(const char* path);
int RAND_poll(void);
int RAND_status(void);
void RAND_cleanup(void);
void RAND_set_rand_method(const RAND_METHOD* method);
// The same static table on every call.
RAND_METHOD* RAND_TesselLegacy(void);

}  // extern "C"

#endif  // CRYPTO_RAND_RAND_H_
