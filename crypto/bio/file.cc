// The file BIO over a C stream. It never asks for a retry. Without a
// stream attached, positioning and flushing fail and the stream reads as
// ended.
#include "crypto/bio/bio.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "crypto/err/err.h"

namespace {

FILE* Stream(const BIO* bio) { return static_cast<FILE*>(bio->ptr); }

int file_new(BIO*) { return 1; }

int file_free(BIO* bio) {
  if (!bio->shutdown) return 1;
  if (bio->init && bio->ptr != nullptr) {
    fclose(Stream(bio));
    bio->ptr = nullptr;
  }
  bio->init = 0;
  return 1;
}

int file_read(BIO* bio, char* out, int outl) {
  if (!bio->init || bio->ptr == nullptr) return 0;
  const size_t ret = fread(out, 1, static_cast<size_t>(outl), Stream(bio));
  if (ret == 0 && ferror(Stream(bio))) {
    TESSEL_PUT_ERROR(SYS, errno);
    TESSEL_PUT_ERROR(BIO, ERR_R_SYS_LIB);
    return -1;
  }
  return static_cast<int>(ret);
}

int file_write(BIO* bio, const char* in, int inl) {
  if (!bio->init || bio->ptr == nullptr) return 0;
  const size_t ret = fwrite(in, static_cast<size_t>(inl), 1, Stream(bio));
  return ret > 0 ? inl : static_cast<int>(ret);
}

int file_puts(BIO* bio, const char* str) {
  return file_write(bio, str, static_cast<int>(strlen(str)));
}

int file_gets(BIO* bio, char* buf, int size) {
  if (size == 0 || bio->ptr == nullptr) return 0;
  if (fgets(buf, size, Stream(bio)) == nullptr) {
    buf[0] = 0;
    return 0;
  }
  return static_cast<int>(strlen(buf));
}

// Pushes the system error, the "fopen('name','mode')" data and reason.
void put_fopen_error(const char* filename, const char* mode, int saved_errno, int reason) {
  TESSEL_PUT_ERROR(SYS, saved_errno);
  ERR_add_error_data(5, "fopen('", filename, "','", mode, "')");
  ERR_put_error(ERR_LIB_BIO, 0, reason, TESSEL_SOURCE_PATH, __LINE__);
}

long file_set_filename(BIO* bio, long num, const char* filename) {
  file_free(bio);
  bio->shutdown = static_cast<int>(num & BIO_CLOSE);
  const char* mode;
  if ((num & BIO_FP_APPEND) != 0) {
    mode = (num & BIO_FP_READ) != 0 ? "a+" : "a";
  } else if ((num & BIO_FP_READ) != 0 && (num & BIO_FP_WRITE) != 0) {
    mode = "r+";
  } else if ((num & BIO_FP_WRITE) != 0) {
    mode = "w";
  } else if ((num & BIO_FP_READ) != 0) {
    mode = "r";
  } else {
    TESSEL_PUT_ERROR(BIO, BIO_R_BAD_FOPEN_MODE);
    return 0;
  }
  FILE* fp = fopen(filename, mode);
  if (fp == nullptr) {
    put_fopen_error(filename, mode, errno, ERR_R_SYS_LIB);
    return 0;
  }
  bio->ptr = fp;
  bio->init = 1;
  return 1;
}

long file_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  FILE* fp = Stream(bio);
  switch (cmd) {
    case BIO_CTRL_RESET:
      num = 0;
      [[fallthrough]];
    case BIO_C_FILE_SEEK:
      if (fp == nullptr) return -1;
      return fseek(fp, num, SEEK_SET);
    case BIO_CTRL_EOF:
      if (fp == nullptr) return 1;
      return feof(fp);
    case BIO_C_FILE_TELL:
    case BIO_CTRL_INFO:
      if (fp == nullptr) return -1;
      return ftell(fp);
    case BIO_C_SET_FILE_PTR:
      file_free(bio);
      bio->shutdown = static_cast<int>(num & BIO_CLOSE);
      bio->ptr = ptr;
      bio->init = 1;
      return 1;
    case BIO_C_SET_FILENAME:
      return file_set_filename(bio, num, static_cast<const char*>(ptr));
    case BIO_C_GET_FILE_PTR:
      if (ptr != nullptr) *static_cast<FILE**>(ptr) = fp;
      return 1;
    case BIO_CTRL_GET_CLOSE:
      return bio->shutdown;
    case BIO_CTRL_SET_CLOSE:
      bio->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_FLUSH:
      return fp != nullptr && fflush(fp) == 0;
    default:
      return 0;
  }
}

const BIO_METHOD kFileMethod = {
    BIO_TYPE_FILE, "FILE pointer", file_write, file_read, file_puts,
    file_gets,     file_ctrl,      file_new,   file_free, nullptr,
};

}  // namespace

extern "C" {

const BIO_METHOD* BIO_s_file(void) { return &kFileMethod; }

BIO* BIO_new_file(const char* filename, const char* mode) {
  FILE* file = fopen(filename, mode);
  if (file == nullptr) {
    const int saved_errno = errno;
    put_fopen_error(filename, mode, saved_errno,
                    saved_errno == ENOENT ? BIO_R_NO_SUCH_FILE : BIO_R_SYS_LIB);
    return nullptr;
  }
  BIO* ret = BIO_new(BIO_s_file());
  if (ret == nullptr) {
    fclose(file);
    return nullptr;
  }
  BIO_set_fp(ret, file, BIO_CLOSE);
  return ret;
}

BIO* BIO_new_fp(FILE* stream, int close_flag) {
  BIO* ret = BIO_new(BIO_s_file());
  if (ret == nullptr) return nullptr;
  BIO_set_fp(ret, stream, close_flag);
  return ret;
}

int BIO_set_fp(BIO* bio, FILE* file, int close_flag) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_SET_FILE_PTR, close_flag, file));
}

int BIO_get_fp(BIO* bio, FILE** out_file) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_GET_FILE_PTR, 0, out_file));
}

int BIO_read_filename(BIO* bio, const char* filename) {
  return static_cast<int>(
      BIO_ctrl(bio, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ, const_cast<char*>(filename)));
}

int BIO_write_filename(BIO* bio, const char* filename) {
  return static_cast<int>(
      BIO_ctrl(bio, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_WRITE, const_cast<char*>(filename)));
}

int BIO_append_filename(BIO* bio, const char* filename) {
  return static_cast<int>(
      BIO_ctrl(bio, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_APPEND, const_cast<char*>(filename)));
}

int BIO_rw_filename(BIO* bio, const char* filename) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ | BIO_FP_WRITE,
                                   const_cast<char*>(filename)));
}

}  // extern "C"
