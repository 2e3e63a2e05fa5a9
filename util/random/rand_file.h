// RandFile: a seed file (a kernel random device) opened read-only. An
// unopenable file logs an error and stays unusable. Not thread-safe.
#ifndef UTIL_RANDOM_RAND_FILE_H_
#define UTIL_RANDOM_RAND_FILE_H_

#include <stddef.h>
#include <sys/types.h>

#include <string>

class RandFile {
 public:
  explicit RandFile(const std::string& path);
  RandFile(const RandFile&) = delete;
  RandFile& operator=(const RandFile&) = delete;
  ~RandFile();

  bool Usable() const { return fd_ >= 0; }
  // One read of up to n bytes, repeated on EINTR: the count, 0 at end of
  // file, -1 on error (each logged).
  ssize_t Read(void* buf, size_t n);

 private:
  int fd_;  // the open descriptor or -1
};

#endif  // UTIL_RANDOM_RAND_FILE_H_
