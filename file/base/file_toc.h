// FileToc: one entry of a table of files compiled into the library.
//
// A table is an array of entries ended by one whose name (and every other
// field) is null. tools/embed_files.cc writes each table, with its entries
// sorted by name in strcmp order, and two accessors: <table>_create()
// returns the first entry and <table>_size() the number of files. CMake
// makes a table with quarrow_embed_files() (cmake/Quarrow.cmake).
//
// Tables are constant data: any thread may read them at any time.
#ifndef FILE_BASE_FILE_TOC_H_
#define FILE_BASE_FILE_TOC_H_

#include <stdint.h>

struct FileToc {
  const char* name;  // the file's name in the table, NUL-terminated
  const char* data;  // its bytes, followed by one NUL not counted in size
  uint64_t size;
  unsigned char md5digest[16];  // MD5 of the size bytes of data
};

#endif  // FILE_BASE_FILE_TOC_H_
