#include "crypto/rand/rand.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/chacha/chacha.h"
#include "crypto/cpu.h"
#include "crypto/mem.h"
#include "crypto/rand/rdrand.h"
#include "crypto/thread.h"

namespace {

// Calls and bytes after which a thread's generator takes a new key.
constexpr uint64_t kReseedInterval = 1024;
constexpr size_t kReseedBytes = 1024 * 1024;
// The largest run given to one ChaCha20 call.
constexpr size_t kMaxBytesPerCall = 0x80000000;

// A thread's generator, in thread-local slot 1.
struct rand_thread_state {
  uint8_t key[32];
  uint64_t calls_used;  // since the last reseed; also the nonce
  size_t bytes_used;    // since the last reseed
  uint8_t partial_block[64];
  unsigned partial_block_used;  // 64: none left
};

void rand_thread_state_free(void* state) {
  if (state == nullptr) return;
  TESSEL_cleanse(state, sizeof(rand_thread_state));
  free(state);
}

// Fills buf from RDRAND: 0 without the instruction or when it reports no
// data.
int hwrand(uint8_t* buf, size_t len) {
  if ((TESSEL_ia32cap_P[1] & kTesselCap1Rdrand) == 0) return 0;
  const size_t len_multiple8 = len & ~size_t{7};
  if (!CRYPTO_rdrand_multiple8_buf(buf, len_multiple8)) return 0;
  len -= len_multiple8;
  if (len != 0) {
    uint8_t rand_buf[8];
    if (!CRYPTO_rdrand(rand_buf)) return 0;
    memcpy(buf + len_multiple8, rand_buf, len);
  }
  return 1;
}

void Nonce(const rand_thread_state* state, uint8_t nonce[12]) {
  memset(nonce, 0, 4);
  memcpy(nonce + 4, &state->calls_used, 8);
}

}  // namespace

extern "C" {

int RAND_bytes(uint8_t* buf, size_t len) {
  if (len == 0) return 1;
  if (!hwrand(buf, len)) {
    CRYPTO_sysrand(buf, len);
    return 1;
  }

  rand_thread_state* state =
      static_cast<rand_thread_state*>(CRYPTO_get_thread_local(TESSEL_THREAD_LOCAL_RAND));
  if (state == nullptr) {
    state = static_cast<rand_thread_state*>(malloc(sizeof(rand_thread_state)));
    if (state == nullptr ||
        !CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_RAND, state, rand_thread_state_free)) {
      CRYPTO_sysrand(buf, len);
      return 1;
    }
    memset(state->partial_block, 0, sizeof(state->partial_block));
    state->calls_used = kReseedInterval;
  }

  if (state->calls_used >= kReseedInterval || state->bytes_used >= kReseedBytes) {
    CRYPTO_sysrand(state->key, sizeof(state->key));
    state->calls_used = 0;
    state->bytes_used = 0;
    state->partial_block_used = sizeof(state->partial_block);
  }

  uint8_t nonce[12];
  if (len >= sizeof(state->partial_block)) {
    size_t remaining = len;
    uint8_t* p = buf;
    while (remaining > 0) {
      const size_t todo = remaining < kMaxBytesPerCall ? remaining : kMaxBytesPerCall;
      Nonce(state, nonce);
      CRYPTO_chacha_20(p, p, todo, state->key, nonce, 0);
      p += todo;
      remaining -= todo;
      state->calls_used++;
    }
  } else {
    if (sizeof(state->partial_block) - state->partial_block_used < len) {
      Nonce(state, nonce);
      CRYPTO_chacha_20(state->partial_block, state->partial_block, sizeof(state->partial_block),
                       state->key, nonce, 0);
      state->partial_block_used = 0;
    }
    for (size_t i = 0; i < len; i++) buf[i] ^= state->partial_block[state->partial_block_used++];
    state->calls_used++;
  }
  state->bytes_used += len;
  return 1;
}

int RAND_pseudo_bytes(uint8_t* buf, size_t len) { return RAND_bytes(buf, len); }

void RAND_seed(const void*, int) {
  uint8_t unused;
  RAND_bytes(&unused, sizeof(unused));
}

void RAND_add(const void*, int, double) {}

int RAND_load_file(const char*, long num) {
  if (num < 0) return 1;
  if (num <= INT_MAX) return static_cast<int>(num);
  return INT_MAX;
}

int RAND_egd(const char*) { return 255; }

int RAND_poll(void) { return 1; }

int RAND_status(void) { return 1; }

void RAND_cleanup(void) {}

void RAND_set_rand_method(const RAND_METHOD*) {}

RAND_METHOD* RAND_TesselLegacy(void) {
  static RAND_METHOD method = {RAND_seed, RAND_bytes,        RAND_cleanup,
                               RAND_add,  RAND_pseudo_bytes, RAND_status};
  return &method;
}

}  // extern "C"
