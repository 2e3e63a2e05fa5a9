// A directory lister for the certificate code: each call returns the next
// entry name of a directory, keeping the open directory in a context that
// the caller ends.
//
//   TESSEL_DIR_CTX* ctx = nullptr;
//   const char* name;
//   while ((name = TESSEL_DIR_read(&ctx, "/etc/certs")) != nullptr) { ... }
//   TESSEL_DIR_end(&ctx);
//
// Failures are told through errno only. A context belongs to one thread at
// a time; the returned name lives in it until the next call.
#ifndef CRYPTO_DIRECTORY_H_
#define CRYPTO_DIRECTORY_H_

extern "C" {

typedef struct TESSEL_dir_context_st TESSEL_DIR_CTX;

// The next entry of directory, "." and ".." included, in the system's
// order; null at the end or on an error (errno tells which: 0 at the end).
// The first call opens the directory into *ctx; when that fails *ctx stays
// null and errno is the opening call's.
const char* TESSEL_DIR_read(TESSEL_DIR_CTX** ctx, const char* directory);
// Closes the directory and frees the context: 1 when closing succeeded.
// Without a context: errno EINVAL, 0.
int TESSEL_DIR_end(TESSEL_DIR_CTX** ctx);

}  // extern "C"

#endif  // CRYPTO_DIRECTORY_H_
