#include "crypto/mem.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

extern "C" {

void TESSEL_cleanse(void* ptr, size_t len) {
  memset(ptr, 0, len);
  // The compiler must assume the zeroed bytes are read here.
  __asm__ __volatile__("" : : "r"(ptr) : "memory");
}

int CRYPTO_memcmp(const void* a, const void* b, size_t len) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  uint8_t acc = 0;
  for (size_t i = 0; i < len; i++) {
    acc |= x[i] ^ y[i];
    // Keeps the loop from being turned into one that stops early.
    __asm__("" : "+r"(acc));
  }
  return acc;
}

uint32_t TESSEL_hash32(const void* ptr, size_t len) {
  constexpr uint32_t kPrime = 16777619u;
  constexpr uint32_t kOffsetBasis = 2166136261u;
  const uint8_t* in = static_cast<const uint8_t*>(ptr);
  uint32_t h = kOffsetBasis;
  for (size_t i = 0; i < len; i++) {
    h ^= in[i];
    h *= kPrime;
  }
  return h;
}

char* TESSEL_strdup(const char* str) { return strdup(str); }

size_t TESSEL_strnlen(const char* str, size_t max_len) {
  size_t i = 0;
  while (i < max_len && str[i] != 0) i++;
  return i;
}

int TESSEL_strcasecmp(const char* a, const char* b) { return strcasecmp(a, b); }

int TESSEL_strncasecmp(const char* a, const char* b, size_t n) {
  return strncasecmp(a, b, n);
}

void* TESSEL_realloc_clean(void* ptr, size_t old_size, size_t new_size) {
  if (ptr == nullptr) return malloc(new_size);
  if (new_size == 0 || new_size < old_size) return nullptr;
  void* ret = malloc(new_size);
  if (ret == nullptr) return nullptr;
  memcpy(ret, ptr, old_size);
  TESSEL_cleanse(ptr, old_size);
  free(ptr);
  return ret;
}

int BIO_snprintf(char* buf, size_t n, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int ret = BIO_vsnprintf(buf, n, format, args);
  va_end(args);
  return ret;
}

int BIO_vsnprintf(char* buf, size_t n, const char* format, va_list args) {
  return vsnprintf(buf, n, format, args);
}

}  // extern "C"
