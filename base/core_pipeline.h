// Compression of a core on its way out: the first startable program of a
// caller's list runs as a separate process; core bytes are fed to its
// standard input and its standard output is copied to the core file.
//
//   const CoredumperCompressor* chosen = list;
//   int fds[2];
//   if (CreatePipeline(fds, openmax, getenv("PATH"), &chosen) == 0) ...
//
// Everything runs on raw system calls and stack memory, so it can be used
// while the process's threads are stopped or in a forked child.
#ifndef BASE_CORE_PIPELINE_H_
#define BASE_CORE_PIPELINE_H_

#include <stddef.h>
#include <sys/types.h>

#include "base/elfcore.h"

extern "C" {

// One candidate compressor; a list ends with a null compressor.
struct CoredumperCompressor {
  // The program (with a '/' run as given, else searched along the path);
  // "" writes the core uncompressed.
  const char* compressor;
  // Its argument vector, null-terminated.
  const char* const* args;
  // Appended to the core file's name when this entry is used.
  const char* suffix;
};

}  // extern "C"

// Starts the first startable compressor of *compressors. On success fds
// holds {its output, its input}; {-1, -1} when the chosen entry is the
// uncompressed one; a plain pipe when the list is null or empty. *compressors
// becomes the chosen entry. -1 with errno when no entry can be started.
int CreatePipeline(int fds[2], int openmax, const char* path,
                   const CoredumperCompressor** compressors);

// The writer of CreateElfCore that feeds params->write_fd and copies what
// comes out of params->compressed_fd to params->out_fd, up to max_length.
ssize_t PipeWriter(void* params, const void* bytes, size_t length);

// Copies the rest of the compressor's output after its input was closed.
int FlushPipe(WriterParams* params);

#endif  // BASE_CORE_PIPELINE_H_
