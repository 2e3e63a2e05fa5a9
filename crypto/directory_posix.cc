#include "crypto/directory.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>

// readdir on a stream that only this context reads is as safe as the
// deprecated readdir_r, and its entry stays valid until the next call.
struct TESSEL_dir_context_st {
  DIR* dir;
};

extern "C" {

const char* TESSEL_DIR_read(TESSEL_DIR_CTX** ctx, const char* directory) {
  if (ctx == nullptr || directory == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  errno = 0;
  if (*ctx == nullptr) {
    TESSEL_DIR_CTX* fresh = static_cast<TESSEL_DIR_CTX*>(calloc(1, sizeof(TESSEL_DIR_CTX)));
    if (fresh == nullptr) {
      errno = ENOMEM;
      return nullptr;
    }
    fresh->dir = opendir(directory);
    if (fresh->dir == nullptr) {
      const int saved_errno = errno;
      free(fresh);
      errno = saved_errno;
      return nullptr;
    }
    *ctx = fresh;
  }
  const struct dirent* entry = readdir((*ctx)->dir);
  if (entry == nullptr) return nullptr;
  return entry->d_name;
}

int TESSEL_DIR_end(TESSEL_DIR_CTX** ctx) {
  if (ctx == nullptr || *ctx == nullptr) {
    errno = EINVAL;
    return 0;
  }
  const int ret = closedir((*ctx)->dir) == 0;
  free(*ctx);
  *ctx = nullptr;
  return ret;
}

}  // extern "C"
