#include "base/core_pipeline.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>

#include <initializer_list>

#include "base/raw_syscalls.h"

extern char** environ;

namespace {

const int kLauncherCloneFlags = 0x800111;  // CLONE_VM | CLONE_UNTRACED | SIGCHLD

// Shared between CreatePipeline and the launcher task it starts.
struct CreateArgs {
  int* fds;
  int openmax;
  const char* path;
  const CoredumperCompressor* compressor;
  int input[2];
  int output[2];
};

void CloseRetrying(SysCalls* sys, int fd) {
  while (sys->close(fd) < 0 && sys->err == EINTR) {
  }
}

// Moves fd above the standard descriptors.
int AboveStandard(SysCalls* sys, int fd) {
  while (fd >= 0 && fd <= 2) {
    int moved;
    while ((moved = sys->dup(fd)) < 0 && sys->err == EINTR) {
    }
    fd = moved;
  }
  return fd;
}

void WriteEntry(SysCalls* sys, int fd, const CoredumperCompressor* entry) {
  ssize_t r;
  while ((r = sys->write(fd, &entry, sizeof(entry))) < 0 && sys->err == EINTR) {
  }
}

// Executes name as given, or along path when it has no '/'.
void TryExec(SysCalls* sys, const CoredumperCompressor* entry, const char* path) {
  char* const* argv = const_cast<char* const*>(entry->args);
  const char* name = entry->compressor;
  if (strchr(name, '/') != nullptr || path == nullptr) {
    sys->execve(name, argv, environ);
    return;
  }
  const size_t name_length = strlen(name);
  for (const char* element = path;;) {
    const char* colon = strchr(element, ':');
    const size_t length = colon != nullptr ? static_cast<size_t>(colon - element) : strlen(element);
    if (length == 0) {
      sys->execve(name, argv, environ);
    } else if (length + name_length + 1 < 4096) {
      char candidate[4096];
      memcpy(candidate, element, length);
      candidate[length] = '/';
      memcpy(candidate + length + 1, name, name_length + 1);
      sys->execve(candidate, argv, environ);
    }
    if (colon == nullptr) break;
    element = colon + 1;
  }
}

int CreatePipelineChild(void* arg) {
  CreateArgs* args = static_cast<CreateArgs*>(arg);
  SysCalls sys;
  CloseRetrying(&sys, args->fds[0]);
  int status_fd = AboveStandard(&sys, args->fds[1]);
  while (sys.fcntl(status_fd, F_SETFD, FD_CLOEXEC) < 0 && sys.err == EINTR) {
  }
  const int input = AboveStandard(&sys, args->input[0]);
  const int output = AboveStandard(&sys, args->output[1]);
  while (sys.dup2(input, 0) < 0 && sys.err == EINTR) {
  }
  while (sys.dup2(output, 1) < 0 && sys.err == EINTR) {
  }
  CloseRetrying(&sys, 2);
  int null_fd;
  while ((null_fd = sys.open("/dev/null", O_WRONLY, 0)) < 0 && sys.err == EINTR) {
  }
  if (null_fd >= 0 && null_fd != 2) {
    while (sys.dup2(null_fd, 2) < 0 && sys.err == EINTR) {
    }
  }
  for (int fd = 3; fd < args->openmax; fd++) {
    if (fd != status_fd) sys.close(fd);
  }
  const CoredumperCompressor* entry = args->compressor;
  for (; entry->compressor != nullptr && entry->compressor[0] != '\0'; entry++) {
    WriteEntry(&sys, status_fd, entry);
    TryExec(&sys, entry, args->path);
  }
  WriteEntry(&sys, status_fd, entry);
  CloseRetrying(&sys, status_fd);
  sys__exit(0);
}

int WaitAndCleanup(pid_t pid, CreateArgs* args) {
  const int saved_errno = errno;
  SysCalls sys;
  pid_t r;
  while ((r = sys.waitpid(pid, nullptr, 0)) < 0 && sys.err == EINTR) {
  }
  CloseRetrying(&sys, args->output[0]);
  CloseRetrying(&sys, args->output[1]);
  CloseRetrying(&sys, args->input[0]);
  CloseRetrying(&sys, args->input[1]);
  errno = saved_errno;
  return r;
}

}  // namespace

int CreatePipeline(int fds[2], int openmax, const char* path,
                   const CoredumperCompressor** compressors) {
  if (sys_pipe(fds) < 0) return -1;
  if (*compressors == nullptr || (*compressors)->compressor == nullptr) return 0;

  SysCalls sys;
  CreateArgs args;
  args.fds = fds;
  args.openmax = openmax;
  args.path = path;
  args.compressor = *compressors;
  args.input[0] = args.input[1] = args.output[0] = args.output[1] = -1;
  if (sys_pipe(args.input) < 0 || sys_pipe(args.output) < 0) {
    const int saved_errno = errno;
    for (int fd : {fds[0], fds[1], args.input[0], args.input[1], args.output[0], args.output[1]}) {
      if (fd >= 0) CloseRetrying(&sys, fd);
    }
    errno = saved_errno;
    return -1;
  }
  alignas(16) char stack[8192];
  const pid_t pid = sys_clone(CreatePipelineChild, stack + sizeof(stack) - 16,
                              kLauncherCloneFlags, &args, nullptr, nullptr, nullptr);
  if (pid < 0) {
    const int saved_errno = errno;
    for (int fd : {fds[0], fds[1], args.input[0], args.input[1], args.output[0], args.output[1]}) {
      CloseRetrying(&sys, fd);
    }
    errno = saved_errno;
    return -1;
  }
  CloseRetrying(&sys, fds[1]);
  const CoredumperCompressor* chosen = nullptr;
  for (;;) {
    const CoredumperCompressor* entry = nullptr;
    ssize_t r;
    while ((r = sys.read(fds[0], &entry, sizeof(entry))) < 0 && sys.err == EINTR) {
    }
    if (r <= 0) break;
    chosen = entry;
  }
  CloseRetrying(&sys, fds[0]);
  *compressors = chosen;

  if (chosen == nullptr || chosen->compressor == nullptr) {
    WaitAndCleanup(pid, &args);
    errno = ENOENT;
    return -1;
  }
  if (chosen->compressor[0] != '\0') {
    fds[0] = args.output[0];
    fds[1] = args.input[1];
    CloseRetrying(&sys, args.input[0]);
    CloseRetrying(&sys, args.output[1]);
    return 0;
  }
  fds[0] = fds[1] = -1;
  return WaitAndCleanup(pid, &args) < 0 ? -1 : 0;
}

ssize_t PipeWriter(void* handle, const void* bytes, size_t length) {
  WriterParams* params = static_cast<WriterParams*>(handle);
  const char* at = static_cast<const char*>(bytes);
  size_t consumed = 0;
  SysCalls sys;
  while (params->max_length > 0 && consumed < length) {
    struct pollfd fds[2] = {{params->compressed_fd, POLLIN, 0}, {params->write_fd, POLLOUT, 0}};
    int events = sys_poll(fds, 2, -1);
    if (events < 0) break;
    if (events > 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[4096];
      for (;;) {
        const size_t want = params->max_length < sizeof(buffer) ? params->max_length : sizeof(buffer);
        ssize_t r;
        while ((r = sys.read(params->compressed_fd, buffer, want)) < 0 && sys.err == EINTR) {
        }
        if (r > 0) {
          int error = 0;
          const ssize_t w = c_write(params->out_fd, buffer, static_cast<size_t>(r), &params->sync, &error);
          if (w <= 0) {
            errno = error;
            return -1;
          }
          params->max_length -= static_cast<size_t>(w);
          if (params->max_length == 0) break;
        } else if (r == 0) {
          params->max_length = 0;
          break;
        } else if (sys.err == EAGAIN) {
          break;
        } else {
          errno = sys.err;
          return -1;
        }
      }
      events--;
    }
    if (events > 0 && params->max_length > 0 && (fds[1].revents & POLLOUT) != 0) {
      ssize_t r;
      while ((r = sys.write(params->write_fd, at + consumed, length - consumed)) < 0 &&
             sys.err == EINTR) {
      }
      if (r < 0 && sys.err != EAGAIN) {
        errno = sys.err;
        return -1;
      }
      if (r > 0) consumed += static_cast<size_t>(r);
    }
  }
  return static_cast<ssize_t>(consumed);
}

int FlushPipe(WriterParams* params) {
  SysCalls sys;
  int flags;
  while ((flags = sys.fcntl(params->compressed_fd, F_GETFL, 0)) < 0 && sys.err == EINTR) {
  }
  if (flags >= 0) {
    while (sys.fcntl(params->compressed_fd, F_SETFL, flags & ~O_NONBLOCK) < 0 && sys.err == EINTR) {
    }
  }
  char buffer[4096];
  while (params->max_length > 0) {
    const size_t want = params->max_length < sizeof(buffer) ? params->max_length : sizeof(buffer);
    ssize_t r;
    while ((r = sys.read(params->compressed_fd, buffer, want)) < 0 && sys.err == EINTR) {
    }
    if (r == 0) break;
    if (r < 0) {
      errno = sys.err;
      return -1;
    }
    int error = 0;
    if (c_write(params->out_fd, buffer, static_cast<size_t>(r), &params->sync, &error) != r) {
      errno = error;
      return -1;
    }
    params->max_length -= static_cast<size_t>(r);
  }
  return 0;
}
