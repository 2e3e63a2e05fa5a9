#include "base/elfcore.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/test.h"

// Cores are read back with a small parser of our own.

namespace {

struct Note {
  std::string name;
  uint32_t type;
  std::string description;
};

struct Core {
  Elf64_Ehdr ehdr;
  std::vector<Elf64_Phdr> loads;
  std::vector<Elf64_Phdr> others;  // after the notes, not PT_LOAD
  std::vector<Note> notes;
  std::string bytes;

  const Elf64_Phdr* LoadAt(uint64_t address) const {
    for (const Elf64_Phdr& p : loads) {
      if (p.p_vaddr <= address && address < p.p_vaddr + p.p_memsz) return &p;
    }
    return nullptr;
  }
  const Note* FindNote(uint32_t type) const {
    for (const Note& n : notes) {
      if (n.type == type) return &n;
    }
    return nullptr;
  }
  // The file names of the file-mapping note with their ranges.
  bool FileListed(const std::string& name, uint64_t start) const {
    const Note* n = FindNote(0x46494c45);
    if (n == nullptr) return false;
    uint64_t count;
    memcpy(&count, n->description.data(), 8);
    const char* names = n->description.data() + 16 + 24 * count;
    for (uint64_t i = 0; i < count; i++) {
      uint64_t triple[3];
      memcpy(triple, n->description.data() + 16 + 24 * i, 24);
      if (name == names && triple[0] == start) return true;
      names += strlen(names) + 1;
    }
    return false;
  }
};

Core Parse(const std::string& bytes) {
  Core core;
  core.bytes = bytes;
  REQUIRE(bytes.size() >= sizeof(Elf64_Ehdr));
  memcpy(&core.ehdr, bytes.data(), sizeof(core.ehdr));
  for (int i = 0; i < core.ehdr.e_phnum; i++) {
    Elf64_Phdr p;
    REQUIRE(core.ehdr.e_phoff + (i + 1) * sizeof(p) <= bytes.size());
    memcpy(&p, bytes.data() + core.ehdr.e_phoff + i * sizeof(p), sizeof(p));
    if (p.p_type == PT_LOAD) {
      core.loads.push_back(p);
    } else if (p.p_type == PT_NOTE && i == 0) {
      REQUIRE(p.p_offset + p.p_filesz <= bytes.size());
      size_t at = p.p_offset;
      const size_t end = p.p_offset + p.p_filesz;
      while (at + 12 <= end) {
        uint32_t h[3];
        memcpy(h, bytes.data() + at, 12);
        at += 12;
        Note n;
        n.name = std::string(bytes.data() + at, h[0] ? h[0] - 1 : 0);
        at += (h[0] + 3) & ~3u;
        n.description = bytes.substr(at, h[1]);
        at += (h[1] + 3) & ~3u;
        n.type = h[2];
        core.notes.push_back(n);
      }
      REQUIRE(at == end);
    } else {
      core.others.push_back(p);
    }
  }
  return core;
}


ssize_t CountingWriter(void* handle, const void*, size_t length) {
  *static_cast<size_t*>(handle) += length;
  return static_cast<ssize_t>(length);
}

// Writes a core of this process with made-up registers for three thread
// ids, the second of them the main one, to path; or, with counted set,
// only counts its bytes there.
int WriteTestCore(const std::string& path, size_t limit, const CoredumperNote* notes = nullptr,
                  int note_count = 0, size_t* counted = nullptr) {
  int fd = -1;
  if (counted == nullptr) {
    fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    REQUIRE(fd >= 0);
  } else {
    *counted = 0;
  }
  prpsinfo info;
  memset(&info, 0, sizeof(info));
  info.pr_pid = getpid();
  prstatus status;
  memset(&status, 0, sizeof(status));
  const pid_t pids[3] = {101, 102, 103};
  i386_regs regs[3];
  fpregs fp[3];
  memset(regs, 0, sizeof(regs));
  memset(fp, 0, sizeof(fp));
  for (int i = 0; i < 3; i++) regs[i].rip = 0x1000 + i;
  const int result = counted != nullptr
      ? CreateElfCore(counted, CountingWriter, SimpleDone, &info, nullptr, &status, 3, pids,
                      regs, fp, nullptr, getpagesize(), limit, 102, notes, note_count)
      : CreateElfCore(&fd, SimpleWriter, SimpleDone, &info, nullptr, &status, 3, pids, regs,
                      fp, nullptr, getpagesize(), limit, 102, notes, note_count);
  if (fd >= 0) close(fd);
  return result;
}

const size_t kPage = static_cast<size_t>(getpagesize());

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The address and thread checkers' shadow memory makes a whole-process core
// far too large to write in a test.
const bool kCoresTooLarge = true;
#else
const bool kCoresTooLarge = false;
#endif

}  // namespace

TEST_CASE("a core has its header, notes in order and the marker note") {
  if (kCoresTooLarge) return;
  testing::TempDir dir;
  const std::string path = dir.path() + "/core";
  static const char kDescription[] = "extra";
  const CoredumperNote extra = {"XTRA", 77, sizeof(kDescription), kDescription};
  REQUIRE(WriteTestCore(path, 0, &extra, 1) == 0);
  const Core core = Parse(testing::ReadFileOrDie(path));
  EXPECT_EQ(memcmp(core.ehdr.e_ident, "\x7f" "ELF\x02\x01\x01", 7), 0);
  EXPECT_EQ(core.ehdr.e_type, ET_CORE);
  EXPECT_EQ(core.ehdr.e_machine, EM_X86_64);
  EXPECT_EQ(core.ehdr.e_phoff, 64u);
  EXPECT_EQ(core.ehdr.e_phentsize, 56u);

  // Process information, the main thread, the others from the last, the
  // file mappings, the caller's note, the marker.
  struct Expected {
    const char* name;
    uint32_t type;
    size_t size;
    int pid;  // for status notes
  };
  const Expected expected[] = {
      {"CORE", 3, 136, 0},   {"CORE", 1, 336, 102}, {"CORE", 2, 512, 0},
      {"CORE", 1, 336, 103}, {"CORE", 2, 512, 0},   {"CORE", 1, 336, 101},
      {"CORE", 2, 512, 0},   {"CORE", 0x46494c45, 0, 0}, {"XTRA", 77, 6, 0},
      {"TVRL", 0x2001, 30, 0},
  };
  REQUIRE(core.notes.size() == sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < core.notes.size(); i++) {
    CAPTURE(i);
    EXPECT_EQ(core.notes[i].name, expected[i].name);
    EXPECT_EQ(core.notes[i].type, expected[i].type);
    if (expected[i].size != 0) EXPECT_EQ(core.notes[i].description.size(), expected[i].size);
    if (expected[i].pid != 0) {
      int32_t pid;
      memcpy(&pid, core.notes[i].description.data() + 32, 4);
      EXPECT_EQ(pid, expected[i].pid);
      uint64_t rip;
      memcpy(&rip, core.notes[i].description.data() + 112 + offsetof(i386_regs, rip), 8);
      EXPECT_EQ(rip, 0x1000u + (expected[i].pid - 101));
    }
  }
  EXPECT_EQ(core.notes.back().description, std::string("Tavrel user-space core v1.2.3", 30));
  EXPECT(core.FindNote(NT_AUXV) == nullptr);
  EXPECT(core.others.empty());
  // Memory contents follow the notes from a page boundary.
  REQUIRE_FALSE(core.loads.empty());
  EXPECT_EQ(core.loads[0].p_offset % kPage, 0u);
}

TEST_CASE("the mappings of a core: guard regions, zero pages, library text") {
  if (kCoresTooLarge) return;
  testing::TempDir dir;
  // A file that starts with an ELF header, mapped r-x at offset 0, and the
  // same file mapped without access as a guard region.
  const std::string lib = dir.path() + "/lib.so";
  {
    std::string image(4 * kPage, 'x');
    memcpy(&image[0], "\x7f" "ELF\x02\x01\x01", 7);
    FILE* f = fopen(lib.c_str(), "wb");
    fwrite(image.data(), 1, image.size(), f);
    fclose(f);
  }
  const int lib_fd = open(lib.c_str(), O_RDONLY);
  REQUIRE(lib_fd >= 0);
  char* text = static_cast<char*>(mmap(nullptr, 4 * kPage, PROT_READ | PROT_EXEC, MAP_PRIVATE, lib_fd, 0));
  char* guard = static_cast<char*>(mmap(nullptr, 2 * kPage, PROT_NONE, MAP_PRIVATE, lib_fd, 0));
  // Anonymous memory whose first two pages are zero, and one all zero, kept
  // apart from other anonymous mappings by inaccessible pages.
  char* reserve = static_cast<char*>(mmap(nullptr, 10 * kPage, PROT_NONE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  REQUIRE(reserve != MAP_FAILED);
  char* data = static_cast<char*>(mmap(reserve + kPage, 4 * kPage, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
  char* zero = static_cast<char*>(mmap(reserve + 6 * kPage, 3 * kPage, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
  REQUIRE(text != MAP_FAILED);
  REQUIRE(guard != MAP_FAILED);
  REQUIRE(data != MAP_FAILED);
  REQUIRE(zero != MAP_FAILED);
  data[2 * kPage + 5] = 9;
  zero[0] = 0;

  const std::string path = dir.path() + "/core";
  REQUIRE(WriteTestCore(path, 0) == 0);
  const Core core = Parse(testing::ReadFileOrDie(path));

  const Elf64_Phdr* t = core.LoadAt(reinterpret_cast<uint64_t>(text));
  REQUIRE(t != nullptr);
  EXPECT_EQ(t->p_vaddr, reinterpret_cast<uint64_t>(text));
  EXPECT_EQ(t->p_filesz, kPage);
  EXPECT_EQ(t->p_memsz, 4 * kPage);
  EXPECT_EQ(t->p_flags, uint32_t(PF_R | PF_X));
  EXPECT(core.FileListed(lib, reinterpret_cast<uint64_t>(text)));

  EXPECT(core.LoadAt(reinterpret_cast<uint64_t>(guard)) == nullptr);
  EXPECT(core.FileListed(lib, reinterpret_cast<uint64_t>(guard)));

  const Elf64_Phdr* d = core.LoadAt(reinterpret_cast<uint64_t>(data) + 2 * kPage);
  REQUIRE(d != nullptr);
  EXPECT_EQ(d->p_vaddr, reinterpret_cast<uint64_t>(data) + 2 * kPage);
  EXPECT_EQ(d->p_filesz, 2 * kPage);
  REQUIRE(d->p_offset + 2 * kPage <= core.bytes.size());
  EXPECT_EQ(core.bytes[d->p_offset + 5], 9);
  EXPECT(core.LoadAt(reinterpret_cast<uint64_t>(data)) == nullptr);
  EXPECT(core.LoadAt(reinterpret_cast<uint64_t>(zero)) == nullptr);

  munmap(text, 4 * kPage);
  munmap(guard, 2 * kPage);
  munmap(reserve, 10 * kPage);
  close(lib_fd);
}

TEST_CASE("priority trimming shrinks shared mappings first, largest first") {
  if (kCoresTooLarge) return;
  testing::TempDir dir;
  char* big = static_cast<char*>(mmap(nullptr, 64 * kPage, PROT_READ | PROT_WRITE,
                                      MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  char* small = static_cast<char*>(mmap(nullptr, 4 * kPage, PROT_READ | PROT_WRITE,
                                        MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  REQUIRE(big != MAP_FAILED);
  REQUIRE(small != MAP_FAILED);
  memset(big, 1, 64 * kPage);
  memset(small, 2, 4 * kPage);

  // The untrimmed size, counted without touching the heap in between.
  size_t full_size = 0;
  REQUIRE(WriteTestCore("", 0, nullptr, 0, &full_size) == 0);
  const std::string path = dir.path() + "/trimmed";
  REQUIRE(WriteTestCore(path, full_size - 3 * kPage) == 0);
  const Core core = Parse(testing::ReadFileOrDie(path));
  const Elf64_Phdr* b = core.LoadAt(reinterpret_cast<uint64_t>(big));
  const Elf64_Phdr* s = core.LoadAt(reinterpret_cast<uint64_t>(small));
  REQUIRE(b != nullptr);
  REQUIRE(s != nullptr);
  EXPECT_EQ(b->p_filesz, 61 * kPage);
  EXPECT_EQ(s->p_filesz, 4 * kPage);
  EXPECT_EQ(core.notes.back().type, 0x2002u);

  // Room enough: nothing trimmed.
  REQUIRE(WriteTestCore("", 0, nullptr, 0, &full_size) == 0);
  REQUIRE(WriteTestCore(path, full_size + kPage) == 0);
  EXPECT_EQ(Parse(testing::ReadFileOrDie(path)).notes.back().type, 0x2001u);
  munmap(big, 64 * kPage);
  munmap(small, 4 * kPage);
}

TEST_CASE("the auxiliary vector adds its note and the vDSO's extra headers") {
  if (kCoresTooLarge) return;
  // A synthetic vDSO image: a loadable header for its first page and a note
  // header whose bytes must be copied into the core.
  char* reserve = static_cast<char*>(mmap(nullptr, 4 * kPage, PROT_NONE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  REQUIRE(reserve != MAP_FAILED);
  char* image = static_cast<char*>(mmap(reserve + kPage, 2 * kPage, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
  REQUIRE(image != MAP_FAILED);
  const uint64_t base = reinterpret_cast<uint64_t>(image);
  Elf64_Ehdr ehdr = {};
  memcpy(ehdr.e_ident, "\x7f" "ELF\x02\x01\x01", 7);
  ehdr.e_phoff = sizeof(ehdr);
  ehdr.e_phnum = 2;
  Elf64_Phdr phdr[2] = {};
  phdr[0].p_type = PT_LOAD;
  phdr[0].p_vaddr = base;
  phdr[0].p_memsz = kPage;
  phdr[1].p_type = PT_NOTE;
  phdr[1].p_vaddr = base + 256;
  phdr[1].p_filesz = 16;
  memcpy(image, &ehdr, sizeof(ehdr));
  memcpy(image + sizeof(ehdr), phdr, sizeof(phdr));
  memcpy(image + 256, "vdso note bytes!", 16);

  const uint64_t auxv[] = {AT_PAGESZ, kPage, AT_SYSINFO_EHDR, base, 0, 0};
  SetElfCoreAuxvForTesting(auxv);
  testing::TempDir dir;
  const std::string path = dir.path() + "/core";
  const int result = WriteTestCore(path, 0);
  SetElfCoreAuxvForTesting(nullptr);
  REQUIRE(result == 0);
  const Core core = Parse(testing::ReadFileOrDie(path));
  const Note* n = core.FindNote(NT_AUXV);
  REQUIRE(n != nullptr);
  EXPECT_EQ(n->description, std::string(reinterpret_cast<const char*>(auxv), 32));
  REQUIRE(core.others.size() == 1);
  EXPECT_EQ(core.others[0].p_type, uint32_t(PT_NOTE));
  EXPECT_EQ(core.others[0].p_paddr, 0u);
  REQUIRE(core.others[0].p_offset + 16 <= core.bytes.size());
  EXPECT_EQ(core.bytes.substr(core.others[0].p_offset, 16), "vdso note bytes!");

  // An image that fails the checks is dropped, the auxiliary note stays.
  image[0] = 0;
  SetElfCoreAuxvForTesting(auxv);
  const int second = WriteTestCore(path, 0);
  SetElfCoreAuxvForTesting(nullptr);
  REQUIRE(second == 0);
  const Core without = Parse(testing::ReadFileOrDie(path));
  EXPECT(without.FindNote(NT_AUXV) != nullptr);
  EXPECT(without.others.empty());
  munmap(reserve, 4 * kPage);
}

TEST_CASE("a writer that takes less fails the core unless its limit ran out") {
  if (kCoresTooLarge) return;
  testing::TempDir dir;
  const std::string path = dir.path() + "/core";
  struct Case {
    size_t max_length;
    int result;
    size_t size;
  };
  const Case cases[] = {{100, 0, 100}, {5000, 0, 5000}};
  for (const Case& c : cases) {
    CAPTURE(c.max_length);
    WriterParams params;
    memset(&params, 0, sizeof(params));
    params.max_length = c.max_length;
    params.write_fd = params.compressed_fd = -1;
    params.out_fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    prpsinfo info = {};
    prstatus status = {};
    const pid_t pid = getpid();
    i386_regs regs = {};
    fpregs fp = {};
    EXPECT_EQ(CreateElfCore(&params, LimitWriter, PipeDone, &info, nullptr, &status, 1, &pid,
                            &regs, &fp, nullptr, kPage, 0, pid, nullptr, 0),
              c.result);
    close(params.out_fd);
    EXPECT_EQ(testing::ReadFileOrDie(path).size(), c.size);
  }
  // A writer that refuses with no limit behind it.
  int bad_fd = -1;
  prpsinfo info = {};
  prstatus status = {};
  const pid_t pid = getpid();
  i386_regs regs = {};
  fpregs fp = {};
  errno = 0;
  EXPECT_EQ(CreateElfCore(&bad_fd, SimpleWriter, SimpleDone, &info, nullptr, &status, 1, &pid,
                          &regs, &fp, nullptr, kPage, 0, pid, nullptr, 0),
            -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_CASE("c_write syncs after every max_dirty bytes") {
  testing::TempDir dir;
  const int fd = open((dir.path() + "/out").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  REQUIRE(fd >= 0);
  char bytes[1000];
  memset(bytes, 'a', sizeof(bytes));
  WriterSyncState sync = {300, 0};
  int error = 0;
  EXPECT_EQ(c_write(fd, bytes, sizeof(bytes), &sync, &error), 1000);
  EXPECT_EQ(sync.dirty_left, 200u);
  close(fd);
  EXPECT_EQ(c_write(fd, bytes, 10, &sync, &error), -1);
  EXPECT_EQ(error, EBADF);
}
