#include "base/elfcore.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/raw_syscalls.h"

static_assert(sizeof(prpsinfo) == 136, "prpsinfo layout");
static_assert(sizeof(prstatus) == 336, "prstatus layout");
static_assert(offsetof(prstatus, pr_pid) == 32, "prstatus layout");
static_assert(offsetof(prstatus, pr_reg) == 112, "prstatus layout");
static_assert(sizeof(i386_regs) == 216, "register block layout");
static_assert(sizeof(fpregs) == 512, "floating-point block layout");
static_assert(sizeof(core_user) == 928, "user area layout");

// The C library's copy of the auxiliary vector, where it exports one.
extern "C" const uint64_t* __tavrel_auxv __attribute__((weak));

namespace {

const uint32_t kSpecialMapping = 0x80000000u;
const uint32_t kNtFile = 0x46494c45;
const uint32_t kMarkerNote = 0x2001;
const uint32_t kMarkerNoteTrimmed = 0x2002;
const char kMarkerText[] = "Tavrel user-space core v1.2.3";  // 29 bytes and the NUL
const size_t kNameReserve = 4096;

const uint64_t* auxv_for_testing = nullptr;

// One line of the memory map.
struct Mapping {
  uint64_t start;
  uint64_t end;
  uint64_t offset;
  uint64_t write_size;
  uint32_t flags;
  uint32_t shared;
};

// A buffered reader of a descriptor.
struct io {
  int fd;
  unsigned char* pos;
  unsigned char* end;
  unsigned char buffer[4096];
};

// The next byte; -1 with errno 0 at end of file, or with the read error.
int GetChar(io* reader) {
  if (reader->pos == reader->end) {
    int error = 0;
    const ssize_t n = c_read(reader->fd, reader->buffer, sizeof(reader->buffer), &error);
    if (n <= 0) {
      errno = n == 0 ? 0 : error;
      return -1;
    }
    reader->pos = reader->buffer;
    reader->end = reader->buffer + n;
  }
  return *reader->pos++;
}

// Accumulates hex digits into *value; returns the first other character.
int GetHex(io* reader, uint64_t* value) {
  int ch;
  for (;;) {
    ch = GetChar(reader);
    if (ch >= '0' && ch <= '9') {
      *value = (*value << 4) | static_cast<uint64_t>(ch - '0');
    } else if (ch >= 'A' && ch <= 'F') {
      *value = (*value << 4) | static_cast<uint64_t>(ch - 'A' + 10);
    } else if (ch >= 'a' && ch <= 'f') {
      *value = (*value << 4) | static_cast<uint64_t>(ch - 'a' + 10);
    } else {
      return ch;
    }
  }
}

// The table of the file-mapping note: count, page size, (start, end,
// offset) triples, then the names.
struct NTFileHelper {
  uint64_t* data;
  char* names;      // start of the name area
  char* next_name;  // next free byte of the name area
  char* names_end;  // end of the name area
  size_t length;    // mapped length of data
  size_t capacity;  // triples
  bool finalized;
};

bool NTFileHelperCtor(NTFileHelper* helper, size_t count) {
  memset(helper, 0, sizeof(*helper));
  helper->data = static_cast<uint64_t*>(RawMalloc(16 + (24 + kNameReserve) * count, &helper->length));
  if (helper->data == nullptr) return false;
  helper->capacity = count;
  helper->data[0] = 0;
  helper->data[1] = static_cast<uint64_t>(getpagesize());
  helper->names = reinterpret_cast<char*>(helper->data + 2 + 3 * count);
  helper->next_name = helper->names;
  helper->names_end = helper->names + kNameReserve * count;
  return true;
}

void NTFileHelperDtor(NTFileHelper* helper) {
  RawFree(helper->data, helper->length);
  helper->data = nullptr;
}

// Appends the name (matched bytes, ch, the rest of the line) and the
// mapping's triple. -1 when the line ends at end of file.
int AddFile(NTFileHelper* helper, int ch, const char* matched, size_t matched_length,
            const Mapping& mapping, io* reader) {
  if (helper->finalized || helper->data[0] >= helper->capacity) abort();
  // Names that would overflow the reserve are cut; the line is consumed.
  char* limit = helper->names_end - 1;
  char* at = helper->next_name;
  for (size_t i = 0; i < matched_length && at < limit; i++) *at++ = matched[i];
  while (ch != '\n') {
    if (ch < 0) return -1;
    if (at < limit) *at++ = static_cast<char>(ch);
    ch = GetChar(reader);
  }
  *at++ = '\0';
  helper->next_name = at;
  uint64_t* triple = helper->data + 2 + 3 * helper->data[0];
  triple[0] = mapping.start;
  triple[1] = mapping.end;
  triple[2] = mapping.offset;
  helper->data[0]++;
  return 0;
}

void Finalize(NTFileHelper* helper) {
  if (helper->finalized) abort();
  char* used_end = reinterpret_cast<char*>(helper->data + 2 + 3 * helper->data[0]);
  const size_t name_bytes = static_cast<size_t>(helper->next_name - helper->names);
  memmove(used_end, helper->names, name_bytes);
  helper->next_name = used_end + name_bytes;
  helper->names = used_end;
  helper->finalized = true;
}

const void* GetData(const NTFileHelper* helper) {
  if (!helper->finalized) abort();
  return helper->data;
}

size_t GetDescSize(const NTFileHelper* helper) {
  if (!helper->finalized) abort();
  return static_cast<size_t>(helper->next_name - reinterpret_cast<char*>(helper->data));
}

size_t GetFileSize(const NTFileHelper* helper) {
  return ((GetDescSize(helper) + 3) & ~size_t(3)) + 20;
}

// Counts the lines of the memory map; -1 unless read to its end.
int CountMappings() {
  const int fd = c_open("/proc/self/maps", O_RDONLY, 0);
  if (fd < 0) return -1;
  io reader;
  reader.fd = fd;
  reader.pos = reader.end = reader.buffer;
  int count = 0;
  int ch;
  while ((ch = GetChar(&reader)) >= 0) {
    if (ch == '\n') count++;
  }
  const int saved_errno = errno;
  sys_close(fd);
  errno = saved_errno;
  return saved_errno == 0 ? count : -1;
}

const uint64_t* Auxv() {
  if (auxv_for_testing != nullptr) return auxv_for_testing;
  return &__tavrel_auxv != nullptr ? __tavrel_auxv : nullptr;
}

int CountAUXV(uint64_t* vdso) {
  *vdso = 0;
  const uint64_t* auxv = Auxv();
  if (auxv == nullptr) return 0;
  int count = 0;
  for (; auxv[2 * count] != 0; count++) {
    if (auxv[2 * count] == AT_SYSINFO_EHDR) *vdso = auxv[2 * count + 1];
  }
  return count;
}

bool IsElfHeader(const void* address) {
  const unsigned char* e = static_cast<const unsigned char*>(address);
  return e[0] == 0x7f && e[1] == 'E' && e[2] == 'L' && e[3] == 'F' && e[EI_CLASS] == ELFCLASS64 &&
         e[EI_DATA] == ELFDATA2LSB;
}

// The vDSO image when it is a sane ELF image inside [start, end), else 0.
uint64_t SanitizeVDSO(uint64_t image, uint64_t start, uint64_t end) {
  if (image == 0 || (image & 7) != 0 || image + 64 >= end) return 0;
  const ElfW(Ehdr)* ehdr = reinterpret_cast<const ElfW(Ehdr)*>(image);
  if (!IsElfHeader(ehdr) || (ehdr->e_phoff & 7) != 0) return 0;
  const uint64_t ph_start = image + ehdr->e_phoff;
  const uint64_t ph_end = ph_start + uint64_t(ehdr->e_phnum) * sizeof(ElfW(Phdr));
  if (ph_start <= start || ph_end >= end) return 0;
  const ElfW(Phdr)* phdr = reinterpret_cast<const ElfW(Phdr)*>(ph_start);
  for (int i = 0; i < ehdr->e_phnum; i++) {
    if (i == 0) {
      if (phdr[i].p_type != PT_LOAD || phdr[i].p_vaddr != start ||
          phdr[i].p_vaddr + phdr[i].p_memsz >= end) {
        return 0;
      }
    } else if (phdr[i].p_type == PT_LOAD || (phdr[i].p_vaddr & 7) != 0 ||
               phdr[i].p_vaddr <= start || phdr[i].p_vaddr + phdr[i].p_filesz >= end) {
      return 0;
    }
  }
  return image;
}

// Bytes of zero pages at the start of [address, address + length),
// unreadable chunks counted as zero.
size_t LeadingZeros(const int loopback[2], uint64_t address, size_t length, size_t pagesize) {
  static const char kZeros[4096] = {};
  const size_t chunk = pagesize < 4096 ? pagesize : 4096;
  char copy[4096];
  size_t count = 0;
  while (count < length) {
    const char* at = reinterpret_cast<const char*>(address + count);
    const size_t n = length - count < chunk ? length - count : chunk;
    int error = 0;
    WriterSyncState no_sync = {0, 0};
    bool readable = c_write(loopback[1], at, n, &no_sync, &error) == static_cast<ssize_t>(n);
    if (readable) {
      size_t got = 0;
      while (got < n) {
        const ssize_t r = c_read(loopback[0], copy + got, n - got, &error);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      readable = got == n;
    }
    if (!readable || memcmp(copy, kZeros, n) == 0) {
      count += n;
      continue;
    }
    size_t i = 0;
    while (i < n && copy[i] == 0) i++;
    count += i;
    break;
  }
  return count / pagesize * pagesize;
}

// Whether the byte at address (and so its page) can be read: it is copied
// through the loopback pipe.
bool PageReadable(const int loopback[2], uint64_t address) {
  WriterSyncState no_sync = {0, 0};
  int error = 0;
  if (c_write(loopback[1], reinterpret_cast<const void*>(address), 1, &no_sync, &error) != 1) {
    return false;
  }
  char byte;
  return c_read(loopback[0], &byte, 1, &error) == 1;
}

// Parses the next map line into *m. -1 on a malformed line or end of file.
int ParseMapping(io* reader, Mapping* m, NTFileHelper* files, const int loopback[2],
                 size_t pagesize, bool* device) {
  memset(m, 0, sizeof(*m));
  if (GetHex(reader, &m->start) != '-') return -1;
  if (GetHex(reader, &m->end) != ' ') return -1;
  int ch;
  while ((ch = GetChar(reader)) != ' ') {
    if (ch < 0) return -1;
    if (ch == 'r' || ch == 'w' || ch == 'x' || ch == '-') {
      m->flags = (m->flags << 1) | (ch != '-' ? 1 : 0);
    } else if (ch == 'p' || ch == 's') {
      m->shared = ch == 's';
    }
  }
  if (GetHex(reader, &m->offset) != ' ') return -1;
  ch = GetChar(reader);
  for (int field = 0; field < 2; field++) {
    while (ch == ' ') ch = GetChar(reader);
    while (ch >= 0 && ch != ' ' && ch != '\n') ch = GetChar(reader);
    while (ch == ' ') ch = GetChar(reader);
    if (ch < 0) return -1;
  }
  const bool special = ch == '\n' || ch == '[';
  static const char kDevZero[] = "/dev/zero";
  size_t matched = 0;
  while (matched < sizeof(kDevZero) - 1 && ch == kDevZero[matched]) {
    matched++;
    ch = GetChar(reader);
  }
  const bool is_device =
      matched >= 5 && !(matched == sizeof(kDevZero) - 1 && (ch == '\n' || ch == ' '));
  *device = is_device;
  m->flags &= PF_R | PF_W | PF_X;
  if (special) m->flags |= kSpecialMapping;

  if (!special && !is_device && matched > 0) {
    if (AddFile(files, ch, kDevZero, matched, *m, reader) < 0) return -1;
  } else if (!special && !is_device && ch == '/') {
    if (AddFile(files, ch, kDevZero, 0, *m, reader) < 0) return -1;
  } else {
    while (ch != '\n') {
      if (ch < 0) return -1;
      ch = GetChar(reader);
    }
  }

  const bool readable = (m->flags & PF_R) != 0;
  if (readable && !is_device) {
    const size_t zeros = LeadingZeros(loopback, m->start, m->end - m->start, pagesize);
    m->start += zeros;
    m->offset += zeros;
  }
  const uint32_t perms = m->flags & (PF_R | PF_W | PF_X);
  const uint64_t dynamic = reinterpret_cast<uint64_t>(_DYNAMIC);
  if (perms == (PF_R | PF_X) && !special && !is_device && m->offset == 0 &&
      m->end - m->start >= pagesize && IsElfHeader(reinterpret_cast<const void*>(m->start))) {
    m->write_size = pagesize;
  } else if (special || (m->flags & PF_W) != 0) {
    m->write_size = m->end - m->start;
  } else if (dynamic != 0 && m->start <= dynamic && dynamic < m->end) {
    m->write_size = m->end - m->start;
  } else {
    m->write_size = 0;
  }
  return 0;
}

bool WriteAll(void* handle, CoreWriterFunction writer, const void* bytes, size_t length) {
  return writer(handle, bytes, length) == static_cast<ssize_t>(length);
}

// Kernel regions such as [vvar] can be readable only in part: their pages
// that cannot be read go into the core as zero pages.
bool WriteSpecialMapping(void* handle, CoreWriterFunction writer, const int loopback[2],
                         const Mapping& m, size_t pagesize) {
  static const char kZeros[4096] = {};
  uint64_t at = m.start;
  const uint64_t end = m.start + m.write_size;
  while (at < end) {
    // Runs of readable pages are written directly.
    uint64_t run_end = at;
    while (run_end < end && PageReadable(loopback, run_end)) {
      run_end = (run_end / pagesize + 1) * pagesize;
    }
    if (run_end > end) run_end = end;
    if (run_end > at) {
      if (!WriteAll(handle, writer, reinterpret_cast<const void*>(at), run_end - at)) return false;
      at = run_end;
      continue;
    }
    uint64_t page_end = (at / pagesize + 1) * pagesize;
    if (page_end > end) page_end = end;
    for (uint64_t z = at; z < page_end;) {
      const size_t n = page_end - z < sizeof(kZeros) ? page_end - z : sizeof(kZeros);
      if (!WriteAll(handle, writer, kZeros, n)) return false;
      z += n;
    }
    at = page_end;
  }
  return true;
}

bool WriteNote(void* handle, CoreWriterFunction writer, const char* name, uint32_t type,
               const void* description, size_t description_size) {
  static const char kPad[4] = {};
  const size_t name_size = strlen(name) + 1;
  const uint32_t header[3] = {static_cast<uint32_t>(name_size),
                              static_cast<uint32_t>(description_size), type};
  const size_t name_pad = (4 - name_size % 4) % 4;
  const size_t description_pad = (4 - description_size % 4) % 4;
  return WriteAll(handle, writer, header, sizeof(header)) &&
         WriteAll(handle, writer, name, name_size) &&
         (name_pad == 0 || WriteAll(handle, writer, kPad, name_pad)) &&
         (description_size == 0 || WriteAll(handle, writer, description, description_size)) &&
         (description_pad == 0 || WriteAll(handle, writer, kPad, description_pad));
}

bool WriteThreadRegs(void* handle, CoreWriterFunction writer, prstatus* status, pid_t pid,
                     const i386_regs* regs, const fpregs* fp) {
  status->pr_pid = pid;
  memcpy(&status->pr_reg, regs, sizeof(*regs));
  return WriteNote(handle, writer, "CORE", NT_PRSTATUS, status, sizeof(*status)) &&
         WriteNote(handle, writer, "CORE", NT_PRFPREG, fp, sizeof(*fp));
}

// Shrinks the written sizes to fit limit, shared mappings first, the
// largest first. True when anything had to go.
bool TrimByPriority(Mapping* mappings, int count, size_t total, size_t limit) {
  bool trimmed = false;
  for (int level = 1; level >= 0; level--) {
    for (;;) {
      Mapping* largest = nullptr;
      for (int i = 0; i < count; i++) {
        if (mappings[i].shared == static_cast<uint32_t>(level) &&
            (largest == nullptr || mappings[i].write_size > largest->write_size)) {
          largest = &mappings[i];
        }
      }
      if (largest == nullptr || total <= limit) break;
      trimmed = true;
      if (largest->write_size == 0) break;
      const size_t excess = total - limit;
      if (excess > largest->write_size) {
        total -= largest->write_size;
        largest->write_size = 0;
        continue;
      }
      largest->write_size -= excess;
      return trimmed;
    }
  }
  return trimmed;
}

// Steps 5 on of CreateElfCore, with the tables allocated.
int WriteCore(void* handle, CoreWriterFunction writer, const prpsinfo* info,
              const core_user* user, prstatus* status, int num_threads, const pid_t* pids,
              const i386_regs* regs, const fpregs* fp, size_t pagesize,
              size_t prioritize_max_length, pid_t main_pid, const CoredumperNote* notes,
              int note_count, const int loopback[2], Mapping* mappings, int lines,
              NTFileHelper* files, int auxv_count, uint64_t vdso) {
  // Parse the map, keeping the mappings that can go into the core.
  const int fd = c_open("/proc/self/maps", O_RDONLY, 0);
  if (fd < 0) return -1;
  io reader;
  reader.fd = fd;
  reader.pos = reader.end = reader.buffer;
  int count = 0;
  for (int line = 0; line < lines; line++) {
    Mapping* m = &mappings[count];
    bool is_device = false;
    if (ParseMapping(&reader, m, files, loopback, pagesize, &is_device) < 0) {
      const int saved_errno = errno;
      sys_close(fd);
      errno = saved_errno != 0 ? saved_errno : EINVAL;
      return -1;
    }
    if ((m->flags & PF_R) == 0 || m->start >= m->end || is_device) continue;
    count++;
  }
  sys_close(fd);

  // The vDSO, when known and sane, adds its non-loadable headers.
  const ElfW(Phdr)* vdso_phdr = nullptr;
  int vdso_phnum = 0;
  int extra_headers = 0;
  if (vdso != 0) {
    uint64_t checked = 0;
    for (int i = 0; i < count; i++) {
      if (mappings[i].start <= vdso && vdso < mappings[i].end) {
        checked = SanitizeVDSO(vdso, mappings[i].start, mappings[i].end);
        break;
      }
    }
    if (checked != 0) {
      const ElfW(Ehdr)* ehdr = reinterpret_cast<const ElfW(Ehdr)*>(checked);
      vdso_phdr = reinterpret_cast<const ElfW(Phdr)*>(checked + ehdr->e_phoff);
      vdso_phnum = ehdr->e_phnum;
      for (int i = 0; i < vdso_phnum; i++) {
        if (vdso_phdr[i].p_type != PT_LOAD) extra_headers++;
      }
    }
  }

  ElfW(Ehdr) ehdr;
  memset(&ehdr, 0, sizeof(ehdr));
  ehdr.e_ident[0] = ELFMAG0;
  ehdr.e_ident[1] = ELFMAG1;
  ehdr.e_ident[2] = ELFMAG2;
  ehdr.e_ident[3] = ELFMAG3;
  ehdr.e_ident[EI_CLASS] = ELFCLASS64;
  ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
  ehdr.e_ident[EI_VERSION] = EV_CURRENT;
  ehdr.e_type = ET_CORE;
  ehdr.e_machine = EM_X86_64;
  ehdr.e_version = EV_CURRENT;
  ehdr.e_phoff = sizeof(ehdr);
  ehdr.e_ehsize = sizeof(ehdr);
  ehdr.e_phentsize = sizeof(ElfW(Phdr));
  ehdr.e_phnum = static_cast<uint16_t>(count + extra_headers + 1);
  ehdr.e_shentsize = sizeof(ElfW(Shdr));
  if (!WriteAll(handle, writer, &ehdr, sizeof(ehdr))) return -1;

  Finalize(files);
  const size_t note_offset = sizeof(ehdr) + sizeof(ElfW(Phdr)) * ehdr.e_phnum;
  size_t note_size = 156 + 888 * static_cast<size_t>(num_threads) + GetFileSize(files) + 52;
  if (user != nullptr) note_size += 948;
  for (int i = 0; i < note_count; i++) {
    note_size += 12 + ((strlen(notes[i].name) + 1 + 3) & ~size_t(3)) +
                 ((notes[i].description_size + size_t(3)) & ~size_t(3));
  }
  if (auxv_count > 0) note_size += 20 + 16 * static_cast<size_t>(auxv_count);

  ElfW(Phdr) phdr;
  memset(&phdr, 0, sizeof(phdr));
  phdr.p_type = PT_NOTE;
  phdr.p_offset = note_offset;
  phdr.p_filesz = note_size;
  if (!WriteAll(handle, writer, &phdr, sizeof(phdr))) return -1;

  const size_t data_start = (note_offset + note_size + pagesize - 1) / pagesize * pagesize;
  const size_t padding = data_start - (note_offset + note_size);

  uint32_t marker_type = kMarkerNote;
  if (prioritize_max_length != 0) {
    size_t total = data_start;
    for (int i = 0; i < vdso_phnum; i++) {
      if (vdso_phdr[i].p_type != PT_LOAD) total += vdso_phdr[i].p_filesz;
    }
    for (int i = 0; i < count; i++) total += mappings[i].write_size;
    if (TrimByPriority(mappings, count, total, prioritize_max_length)) {
      marker_type = kMarkerNoteTrimmed;
    }
  }

  size_t offset = data_start;
  for (int i = 0; i < count; i++) {
    memset(&phdr, 0, sizeof(phdr));
    phdr.p_type = PT_LOAD;
    phdr.p_flags = mappings[i].flags & (PF_R | PF_W | PF_X);
    phdr.p_offset = offset;
    phdr.p_vaddr = mappings[i].start;
    phdr.p_filesz = mappings[i].write_size;
    phdr.p_memsz = mappings[i].end - mappings[i].start;
    phdr.p_align = pagesize;
    offset += phdr.p_filesz;
    if (!WriteAll(handle, writer, &phdr, sizeof(phdr))) return -1;
  }
  for (int i = 0; i < vdso_phnum; i++) {
    if (vdso_phdr[i].p_type == PT_LOAD) continue;
    phdr = vdso_phdr[i];
    phdr.p_offset = offset;
    phdr.p_paddr = 0;
    offset += phdr.p_filesz;
    if (!WriteAll(handle, writer, &phdr, sizeof(phdr))) return -1;
  }

  if (!WriteNote(handle, writer, "CORE", NT_PRPSINFO, info, sizeof(*info))) return -1;
  if (user != nullptr && !WriteNote(handle, writer, "CORE", NT_TASKSTRUCT, user, sizeof(*user))) {
    return -1;
  }
  if (auxv_count > 0 &&
      !WriteNote(handle, writer, "CORE", NT_AUXV, Auxv(), 16 * static_cast<size_t>(auxv_count))) {
    return -1;
  }
  for (int i = num_threads - 1; i >= 0; i--) {
    if (pids[i] == main_pid) {
      if (!WriteThreadRegs(handle, writer, status, pids[i], &regs[i], &fp[i])) return -1;
      break;
    }
  }
  for (int i = num_threads - 1; i >= 0; i--) {
    if (pids[i] == main_pid) continue;
    if (!WriteThreadRegs(handle, writer, status, pids[i], &regs[i], &fp[i])) return -1;
  }
  if (!WriteNote(handle, writer, "CORE", kNtFile, GetData(files), GetDescSize(files))) return -1;
  for (int i = 0; i < note_count; i++) {
    if (!WriteNote(handle, writer, notes[i].name, notes[i].type, notes[i].description,
                   notes[i].description_size)) {
      return -1;
    }
  }
  if (!WriteNote(handle, writer, "TVRL", marker_type, kMarkerText, sizeof(kMarkerText))) {
    return -1;
  }

  static const char kZeros[128] = {};
  for (size_t left = padding; left > 0;) {
    const size_t n = left < sizeof(kZeros) ? left : sizeof(kZeros);
    if (!WriteAll(handle, writer, kZeros, n)) return -1;
    left -= n;
  }
  for (int i = 0; i < count; i++) {
    if (mappings[i].write_size == 0) continue;
    if ((mappings[i].flags & kSpecialMapping) == 0) {
      if (!WriteAll(handle, writer, reinterpret_cast<const void*>(mappings[i].start),
                    mappings[i].write_size)) {
        return -1;
      }
    } else if (!WriteSpecialMapping(handle, writer, loopback, mappings[i], pagesize)) {
      return -1;
    }
  }
  for (int i = 0; i < vdso_phnum; i++) {
    if (vdso_phdr[i].p_type == PT_LOAD) continue;
    if (!WriteAll(handle, writer, reinterpret_cast<const void*>(vdso_phdr[i].p_vaddr),
                  vdso_phdr[i].p_filesz)) {
      return -1;
    }
  }
  return 0;
}

}  // namespace

void SetElfCoreAuxvForTesting(const uint64_t* auxv) { auxv_for_testing = auxv; }

ssize_t c_write(int fd, const void* bytes, size_t length, WriterSyncState* sync, int* error) {
  const char* at = static_cast<const char*>(bytes);
  size_t written = 0;
  SysCalls sys;
  while (written < length) {
    size_t n = length - written;
    if (sync != nullptr && sync->max_dirty != 0) {
      if (sync->dirty_left == 0) {
        sync->dirty_left = sync->max_dirty;
        sys.fdatasync(fd);
      }
      if (n > sync->dirty_left) n = sync->dirty_left;
    }
    ssize_t r;
    do {
      r = sys.write(fd, at + written, n);
    } while (r < 0 && sys.err == EINTR);
    if (r < 0) {
      *error = sys.err;
      return -1;
    }
    if (r == 0) break;
    written += static_cast<size_t>(r);
    if (sync != nullptr && sync->max_dirty != 0) sync->dirty_left -= static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(written);
}

ssize_t SimpleWriter(void* handle, const void* bytes, size_t length) {
  WriterSyncState no_sync = {0, 0};
  int error = 0;
  const ssize_t r = c_write(*static_cast<int*>(handle), bytes, length, &no_sync, &error);
  if (r < 0) errno = error;
  return r;
}

int SimpleDone(void*) { return 0; }

ssize_t LimitWriter(void* handle, const void* bytes, size_t length) {
  WriterParams* params = static_cast<WriterParams*>(handle);
  if (length > params->max_length) length = params->max_length;
  int error = 0;
  const ssize_t r = c_write(params->out_fd, bytes, length, &params->sync, &error);
  if (r < 0) {
    errno = error;
    return r;
  }
  params->max_length -= static_cast<size_t>(r);
  return r;
}

int PipeDone(void* handle) { return static_cast<WriterParams*>(handle)->max_length == 0; }

int CreateElfCore(void* handle, CoreWriterFunction writer, CoreDoneFunction done,
                  const prpsinfo* prpsinfo, const core_user* user, prstatus* prstatus,
                  int num_threads, const pid_t* pids, const i386_regs* regs, const fpregs* fp,
                  const fpxregs*, size_t pagesize, size_t prioritize_max_length,
                  pid_t main_pid, const CoredumperNote* extra_notes, int extra_notes_count) {
  int loopback[2];
  if (sys_pipe(loopback) < 0) return -1;
  int result = -1;
  int lines = CountMappings();
  uint64_t vdso = 0;
  const int auxv_count = CountAUXV(&vdso);
  Mapping* mappings = nullptr;
  size_t mappings_length = 0;
  NTFileHelper files;
  files.data = nullptr;
  if (lines > 0) {
    mappings = static_cast<Mapping*>(
        RawMalloc(sizeof(Mapping) * (static_cast<size_t>(lines) + 2), &mappings_length));
  }
  if (mappings != nullptr && NTFileHelperCtor(&files, static_cast<size_t>(lines) + 2)) {
    // The two allocations above may have added lines to the map.
    const int capacity = lines + 2;
    lines = CountMappings();
    if (lines > 0) {
      if (lines > capacity) lines = capacity;
      result = WriteCore(handle, writer, prpsinfo, user, prstatus, num_threads, pids, regs, fp,
                         pagesize, prioritize_max_length, main_pid, extra_notes,
                         extra_notes_count, loopback, mappings, lines, &files, auxv_count, vdso);
    }
  }
  const int saved_errno = errno;
  RawFree(mappings, mappings_length);
  if (files.data != nullptr) NTFileHelperDtor(&files);
  if (done(handle)) result = 0;
  while (sys_close(loopback[0]) < 0 && errno == EINTR) {
  }
  while (sys_close(loopback[1]) < 0 && errno == EINTR) {
  }
  errno = saved_errno;
  return result;
}
