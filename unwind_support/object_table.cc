#include "unwind_support/object_table.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "corevane/api/base/inlined_syscall.h"

// The auxiliary vector, exported by an extended C library; undefined (its
// address null) elsewhere.
extern "C" const uintptr_t* __tavrel_auxv __attribute__((weak));

namespace {

using corevane::api::base::InlinedSyscall2;
using corevane::api::base::InlinedSyscall6;

// A table of loaded objects in one mapping: three header words, count + 1
// entries (the last a zero sentinel), then the names.
struct EhdrTable {
  int64_t users;  // one for being current, one per pinning reader; atomic
  int64_t count;
  int64_t mapsz;
  EhdrEntry array[1];
};
constexpr size_t kTableHeader = 24;

EhdrTable* ehdrs[4];            // the published tables; written by the writer only
int ehdrs_current;              // atomic
int64_t ehdrs_busy;             // atomic: readers between reading ehdrs_current and pinning
uintptr_t main_exe_ehdr;
uintptr_t main_exe_dynamic;
int last_r_state = -1;
int (*tavrel_find_phdr_p)(uintptr_t, int (*)(dl_phdr_info*, size_t, void*), void*);
int64_t once;
int64_t tables_published;

uintptr_t PageSize() { return static_cast<uintptr_t>(getpagesize()); }
uintptr_t RoundUp(uintptr_t n) { return (n + PageSize() - 1) & ~(PageSize() - 1); }

// Anonymous private memory from the kernel directly, or null.
void* RawMmap(size_t size) {
  const long r = InlinedSyscall6(SYS_mmap, 0, static_cast<long>(size), PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return r < 0 && r > -4096 ? nullptr : reinterpret_cast<void*>(r);
}
void RawMunmap(void* p, size_t size) {
  InlinedSyscall2(SYS_munmap, reinterpret_cast<long>(p), static_cast<long>(size));
}

bool HasElfMagic(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  return b[0] == ELFMAG0 && b[1] == ELFMAG1 && b[2] == ELFMAG2 && b[3] == ELFMAG3;
}

const char* NameOf(const EhdrTable* t, const EhdrEntry& e) {
  return reinterpret_cast<const char*>(t) + e.name_off;
}

EhdrTable* Pin() {
  __atomic_add_fetch(&ehdrs_busy, 1, __ATOMIC_SEQ_CST);
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  const int current = __atomic_load_n(&ehdrs_current, __ATOMIC_ACQUIRE);
  EhdrTable* t = __atomic_load_n(&ehdrs[current], __ATOMIC_ACQUIRE);
  if (t != nullptr) __atomic_add_fetch(&t->users, 1, __ATOMIC_SEQ_CST);
  __atomic_sub_fetch(&ehdrs_busy, 1, __ATOMIC_SEQ_CST);
  return t;
}
void Unpin(EhdrTable* t) {
  if (t != nullptr) __atomic_sub_fetch(&t->users, 1, __ATOMIC_SEQ_CST);
}

uint32_t ElfHash(const char* name) {
  uint32_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
    h = (h << 4) + *p;
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

uint32_t GnuHash(const char* name) {
  uint32_t h = 5381;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
    h = h * 33 + *p;
  }
  return h;
}

// Publishes a new table built from the link map (the writer).
void Rebuild(const tavrel_link_map* map) {
  int64_t count = 0;
  size_t names = 0;
  for (const tavrel_link_map* lm = map; lm != nullptr; lm = lm->l_next) {
    count++;
    names += local_strlen(lm->l_name != nullptr ? lm->l_name : "") + 1;
  }
  const size_t names_start = kTableHeader + sizeof(EhdrEntry) * (count + 1);
  const size_t mapsz = RoundUp(names_start + names);
  EhdrTable* new_ehdr = static_cast<EhdrTable*>(RawMmap(mapsz));
  if (new_ehdr == nullptr) return;  // the current table stays
  new_ehdr->users = 1;
  new_ehdr->count = count;
  new_ehdr->mapsz = static_cast<int64_t>(mapsz);
  if (main_exe_ehdr == 0) abort();

  uint64_t name_off = names_start;
  int64_t i = 0;
  for (const tavrel_link_map* lm = map; lm != nullptr; lm = lm->l_next, i++) {
    const ElfW(Phdr)* p = first_pt_load_from_lm(lm);
    const uintptr_t ehdr = lm->l_addr + (p->p_vaddr & ~(PageSize() - 1));
    if (!HasElfMagic(reinterpret_cast<const void*>(ehdr))) abort();
    new_ehdr->array[i].ehdr = reinterpret_cast<const void*>(ehdr);
    new_ehdr->array[i].load_vaddr = p->p_vaddr;
    new_ehdr->array[i].name_off = name_off;
    const char* name = lm->l_name != nullptr ? lm->l_name : "";
    const size_t name_sz = local_strlen(name) + 1;
    assert(name_off + name_sz <= static_cast<uint64_t>(new_ehdr->mapsz));
    memcpy(reinterpret_cast<char*>(new_ehdr) + name_off, name, name_sz);
    name_off += name_sz;
  }
  assert(new_ehdr->array[count].ehdr == ((void*)0) && new_ehdr->array[count].name_off == 0);
  if (count > 1) {
    const size_t scratch_size = RoundUp(sizeof(EhdrEntry) * count);
    EhdrEntry* scratch = static_cast<EhdrEntry*>(RawMmap(scratch_size));
    if (scratch == nullptr) {
      RawMunmap(new_ehdr, mapsz);
      return;
    }
    mergesort_array(new_ehdr->array, count, scratch);
    RawMunmap(scratch, scratch_size);
  }
  assert(new_ehdr->array[count].ehdr == ((void*)0) && new_ehdr->array[count].name_off == 0);

  // An unchanged object set keeps the current table.
  const int current = ehdrs_current;
  EhdrTable* ehdr_old = ehdrs[current];
  if (ehdr_old != nullptr && ehdr_old->count == new_ehdr->count &&
      ehdr_old->mapsz == new_ehdr->mapsz &&
      memcmp(reinterpret_cast<char*>(ehdr_old) + kTableHeader,
             reinterpret_cast<char*>(new_ehdr) + kTableHeader, mapsz - kTableHeader) == 0) {
    RawMunmap(new_ehdr, mapsz);
    return;
  }

  // A free slot: empty, or holding a table nobody uses any more.
  int next = (current + 1) % 4;
  for (;;) {
    if (ehdrs[next] == nullptr) break;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (__atomic_load_n(&ehdrs[next]->users, __ATOMIC_SEQ_CST) == 0) {
      assert(ehdrs[next]->users == 0);
      RawMunmap(ehdrs[next], ehdrs[next]->mapsz);
      ehdrs[next] = nullptr;
      break;
    }
    next = (next + 1) % 4;
    if (next == current) {
      __builtin_ia32_pause();
      assert(ehdrs[next]->users >= 1);
      next = (next + 1) % 4;
    }
  }
  __atomic_store_n(&ehdrs[next], new_ehdr, __ATOMIC_RELEASE);
  __atomic_store_n(&ehdrs_current, next, __ATOMIC_RELEASE);
  if (ehdr_old != nullptr) {
    assert(ehdr_old->users >= 1);
    __atomic_sub_fetch(&ehdr_old->users, 1, __ATOMIC_SEQ_CST);
  }
  __atomic_add_fetch(&tables_published, 1, __ATOMIC_RELAXED);

  // Readers counted in the busy window may be about to pin an old table.
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  while (__atomic_load_n(&ehdrs_busy, __ATOMIC_SEQ_CST) != 0) __builtin_ia32_pause();
  for (EhdrTable*& slot : ehdrs) {
    if (slot != nullptr && __atomic_load_n(&slot->users, __ATOMIC_SEQ_CST) == 0) {
      RawMunmap(slot, slot->mapsz);
      slot = nullptr;
    }
  }
}

// The link-map record this copy builds for a statically linked program.
void BuildStaticMap(const ElfW(Ehdr)* exe) {
  tavrel_link_map lm = {};
  lm.l_addr = 0;
  lm.l_name = const_cast<char*>("");
  lm.l_phdr = reinterpret_cast<const ElfW(Phdr)*>(reinterpret_cast<const char*>(exe) +
                                                  exe->e_phoff);
  lm.l_phnum = exe->e_phnum;
  tavrel_r_debug r = {};
  r.r_map = &lm;
  r.r_state = r_debug::RT_CONSISTENT;
  dl_debug_state_hook(&r);
}

void WriteError(const char* text) {
  const ssize_t ignored = write(2, text, local_strlen(text));
  (void)ignored;
}

}  // namespace

extern "C" {

size_t local_strlen(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') n++;
  return n;
}

void mergesort_array(EhdrEntry* entries, size_t n, EhdrEntry* scratch) {
  if (n <= 7) {
    for (size_t i = 1; i < n; i++) {
      const EhdrEntry e = entries[i];
      size_t j = i;
      for (; j > 0 && reinterpret_cast<uintptr_t>(entries[j - 1].ehdr) >
                          reinterpret_cast<uintptr_t>(e.ehdr);
           j--) {
        entries[j] = entries[j - 1];
      }
      entries[j] = e;
    }
    return;
  }
  const size_t half = n / 2;
  mergesort_array(entries, half, scratch);
  mergesort_array(entries + half, n - half, scratch);
  size_t a = 0, b = half, out = 0;
  while (a < half || b < n) {
    if (b >= n || (a < half && reinterpret_cast<uintptr_t>(entries[a].ehdr) <=
                                   reinterpret_cast<uintptr_t>(entries[b].ehdr))) {
      scratch[out++] = entries[a++];
    } else {
      scratch[out++] = entries[b++];
    }
  }
  memcpy(entries, scratch, n * sizeof(EhdrEntry));
}

const ElfW(Phdr)* first_pt_load_from_lm(const tavrel_link_map* lm) {
  const tavrel_link_map* glm = lm;
  if (glm->l_phdr == nullptr || glm->l_phnum == 0) abort();
  const uintptr_t alignment_mask = PageSize() - 1;
  for (int i = 0; i < glm->l_phnum; i++) {
    if (glm->l_phdr[i].p_type != PT_LOAD) continue;
    assert((glm->l_phdr[i].p_align & alignment_mask) == 0);
    const uintptr_t offset = glm->l_phdr[i].p_offset & ~alignment_mask;
    assert(offset == 0);
    (void)offset;
    return &glm->l_phdr[i];
  }
  abort();
}

void* lookup_dynsym(const void* ehdr, const char* symbol) {
  const ElfW(Ehdr)* e = static_cast<const ElfW(Ehdr)*>(ehdr);
  if (!HasElfMagic(e) || e->e_ident[EI_CLASS] != ELFCLASS64 || e->e_phnum == 0) return nullptr;
  const ElfW(Phdr)* phdr =
      reinterpret_cast<const ElfW(Phdr)*>(reinterpret_cast<const char*>(e) + e->e_phoff);
  uintptr_t bias = 0;
  bool have_load = false;
  const ElfW(Dyn)* dynamic = nullptr;
  for (int i = 0; i < e->e_phnum; i++) {
    if (phdr[i].p_type == PT_LOAD && !have_load) {
      assert((phdr[i].p_align & (getpagesize () - 1)) == 0);
      const uintptr_t offset = phdr[i].p_offset & ~static_cast<uintptr_t>(getpagesize() - 1);
      assert(offset == 0);
      (void)offset;
      bias = reinterpret_cast<uintptr_t>(ehdr) - phdr[i].p_vaddr;
      have_load = true;
    }
  }
  if (!have_load) return nullptr;
  for (int i = 0; i < e->e_phnum; i++) {
    if (phdr[i].p_type == PT_DYNAMIC) {
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(bias + phdr[i].p_vaddr);
    }
  }
  if (dynamic == nullptr) return nullptr;
  const uint32_t* hash = nullptr;
  const uint32_t* gnu_hash = nullptr;
  const char* strtab = nullptr;
  const ElfW(Sym)* symtab = nullptr;
  const ElfW(Versym)* versym = nullptr;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; d++) {
    switch (d->d_tag) {
      case DT_HASH: hash = reinterpret_cast<const uint32_t*>(d->d_un.d_ptr); break;
      case DT_GNU_HASH: gnu_hash = reinterpret_cast<const uint32_t*>(d->d_un.d_ptr); break;
      case DT_STRTAB: strtab = reinterpret_cast<const char*>(d->d_un.d_ptr); break;
      case DT_SYMTAB: symtab = reinterpret_cast<const ElfW(Sym)*>(d->d_un.d_ptr); break;
      case DT_VERSYM: versym = reinterpret_cast<const ElfW(Versym)*>(d->d_un.d_ptr); break;
    }
  }
  if (symtab == nullptr || strtab == nullptr || (hash == nullptr && gnu_hash == nullptr)) {
    return nullptr;
  }
  // A defined, visible symbol of that name.
  auto matches = [&](uint32_t index) {
    const ElfW(Sym)& s = symtab[index];
    if (s.st_shndx == SHN_UNDEF) return false;
    if (versym != nullptr && (versym[index] & 0x8000) != 0) return false;
    return strcmp(strtab + s.st_name, symbol) == 0;
  };
  int64_t found = -1;
  if (hash != nullptr) {
    const uint32_t nbucket = hash[0];
    const uint32_t* bucket = hash + 2;
    const uint32_t* chain = bucket + nbucket;
    for (uint32_t i = bucket[ElfHash(symbol) % nbucket]; i != STN_UNDEF; i = chain[i]) {
      if (matches(i)) {
        found = i;
        break;
      }
    }
  } else {
    const uint32_t nbuckets = gnu_hash[0];
    const uint32_t symoffset = gnu_hash[1];
    const uint32_t bitmask_nwords = gnu_hash[2];
    const uint32_t shift = gnu_hash[3];
    assert((bitmask_nwords & (bitmask_nwords - 1)) == 0);
    const ElfW(Addr)* bloom = reinterpret_cast<const ElfW(Addr)*>(gnu_hash + 4);
    const uint32_t* buckets = reinterpret_cast<const uint32_t*>(bloom + bitmask_nwords);
    const uint32_t* chain = buckets + nbuckets;
    const uint32_t h1 = GnuHash(symbol);
    const ElfW(Addr) word = bloom[(h1 / 64) & (bitmask_nwords - 1)];
    const ElfW(Addr) mask = (ElfW(Addr){1} << (h1 % 64)) | (ElfW(Addr){1} << ((h1 >> shift) % 64));
    if ((word & mask) == mask) {
      uint32_t i = buckets[h1 % nbuckets];
      if (i >= symoffset) {
        for (;; i++) {
          const uint32_t h2 = chain[i - symoffset];
          if ((h1 | 1) == (h2 | 1) && matches(i)) {
            found = i;
            break;
          }
          if ((h2 & 1) != 0) break;
        }
      }
    }
  }
  if (found < 0) return nullptr;
  const ElfW(Sym)& s = symtab[found];
  void* address = reinterpret_cast<void*>(bias + s.st_value);
  if (ELF64_ST_TYPE(s.st_info) == STT_GNU_IFUNC) {
    return reinterpret_cast<void* (*)()>(address)();
  }
  return address;
}

void dl_debug_state_hook(const tavrel_r_debug* r) {
  if (r->r_state == r_debug::RT_ADD || r->r_state == r_debug::RT_DELETE) {
    last_r_state = r->r_state;
    return;
  }
  assert(r->r_state == r_debug::RT_CONSISTENT);
  if (last_r_state == r_debug::RT_CONSISTENT) return;
  last_r_state = r_debug::RT_CONSISTENT;
  Rebuild(r->r_map);
}

int tavrel_find_phdr(uintptr_t address, int (*callback)(dl_phdr_info*, size_t, void*),
                     void* data) {
  if (tavrel_find_phdr_p != nullptr) return tavrel_find_phdr_p(address, callback, data);
  EhdrTable* t = Pin();
  if (t == nullptr) return 0;
  int64_t lo = 0, hi = t->count, found = -1;
  while (lo < hi) {
    const int64_t mid = (lo + hi) / 2;
    if (address < reinterpret_cast<uintptr_t>(t->array[mid].ehdr)) {
      hi = mid;
    } else if (t->array[mid + 1].ehdr == nullptr ||
               address < reinterpret_cast<uintptr_t>(t->array[mid + 1].ehdr)) {
      found = mid;
      break;
    } else {
      lo = mid + 1;
    }
  }
  if (found < 0) {
    Unpin(t);
    return 0;
  }
  const EhdrEntry& e = t->array[found];
  const ElfW(Ehdr)* ehdr = static_cast<const ElfW(Ehdr)*>(e.ehdr);
  dl_phdr_info info;
  memset(&info, 0, sizeof(info));
  info.dlpi_addr = reinterpret_cast<uintptr_t>(e.ehdr) - e.load_vaddr;
  info.dlpi_name = NameOf(t, e);
  info.dlpi_phdr = reinterpret_cast<const ElfW(Phdr)*>(reinterpret_cast<const char*>(ehdr) +
                                                       ehdr->e_phoff);
  info.dlpi_phnum = ehdr->e_phnum;
  const int result = callback(&info, sizeof(info), data);
  Unpin(t);
  return result;
}

void* libunwind_async_safe_dlsym(const char* library, const char* symbol) {
  setup_dl_debug_hook();
  EhdrTable* t = Pin();
  if (t == nullptr) return nullptr;
  const size_t library_length = local_strlen(library);
  void* result = nullptr;
  for (int64_t i = 0; i < t->count; i++) {
    const char* name = NameOf(t, t->array[i]);
    const size_t length = local_strlen(name);
    if (length < library_length) continue;
    const char* suffix = name + length - library_length;
    if (strcmp(suffix, library) != 0) continue;
    if (length != library_length && suffix[-1] != '/') continue;
    result = lookup_dynsym(t->array[i].ehdr, symbol);
    break;
  }
  Unpin(t);
  return result;
}

void setup_dl_debug_hook() {
  if (__atomic_fetch_add(&once, 1, __ATOMIC_SEQ_CST) != 0) return;
  if (&__tavrel_auxv == nullptr || __tavrel_auxv == nullptr) return;
  unwind_support_internal::FindMainExecutable(__tavrel_auxv);
  const ElfW(Ehdr)* exe = reinterpret_cast<const ElfW(Ehdr)*>(main_exe_ehdr);
  const tavrel_r_debug* r_debug =
      static_cast<const tavrel_r_debug*>(lookup_dynsym(exe, "_r_debug"));
  if (r_debug == nullptr && main_exe_dynamic != 0) {
    for (const ElfW(Dyn)* d = reinterpret_cast<const ElfW(Dyn)*>(main_exe_dynamic);
         d->d_tag != DT_NULL; d++) {
      if (d->d_tag == DT_DEBUG) r_debug = reinterpret_cast<const tavrel_r_debug*>(d->d_un.d_ptr);
    }
  }
  if (r_debug == nullptr && exe->e_type == ET_EXEC) {
    BuildStaticMap(exe);
    return;
  }
  assert(r_debug != ((void*)0));
  void** v = static_cast<void**>(
      lookup_dynsym(reinterpret_cast<const void*>(r_debug->r_ldbase), "_tavrel_dl_debug_state_hook"));
  if (v == nullptr) {
    WriteError("Unable to find _tavrel_dl_debug_state_hook in third_party/libunwind/src/Gtavrel_init\n");
    abort();
  }
  if (*v == nullptr) {
    *v = reinterpret_cast<void*>(&dl_debug_state_hook);
    dl_debug_state_hook(r_debug);
    return;
  }
  // Another copy installed itself first: forward look-ups to it.
  const uintptr_t other = reinterpret_cast<uintptr_t>(*v);
  for (const tavrel_link_map* lm = r_debug->r_map; lm != nullptr; lm = lm->l_next) {
    if (lm->l_phdr == nullptr) continue;
    for (int i = 0; i < lm->l_phnum; i++) {
      const ElfW(Phdr)& p = lm->l_phdr[i];
      if (p.p_type != PT_LOAD) continue;
      const uintptr_t start = lm->l_addr + p.p_vaddr;
      if (other < start || other >= start + p.p_memsz) continue;
      const ElfW(Phdr)* first = first_pt_load_from_lm(lm);
      const void* ehdr = reinterpret_cast<const void*>(lm->l_addr + (first->p_vaddr & ~(PageSize() - 1)));
      void* f = lookup_dynsym(ehdr, "tavrel_find_phdr");
      if (f != nullptr) {
        tavrel_find_phdr_p = reinterpret_cast<decltype(tavrel_find_phdr_p)>(f);
        return;
      }
    }
  }
  WriteError("Unable to find other tavrel_find_phdr in third_party/libunwind/src/Gtavrel_init\n");
  abort();
}

}  // extern "C"

namespace unwind_support_internal {

void FindMainExecutable(const uintptr_t* auxv) {
  const ElfW(Phdr)* phdr = nullptr;
  int phnum = 0;
  for (const uintptr_t* a = auxv; a[0] != AT_NULL; a += 2) {
    if (a[0] == AT_PHDR) {
      assert(phdr == ((void*)0));
      phdr = reinterpret_cast<const ElfW(Phdr)*>(a[1]);
    } else if (a[0] == AT_PHNUM) {
      assert(phnum == 0);
      phnum = static_cast<int>(a[1] & 0xFFFF);
    }
  }
  assert(phdr != ((void*)0));
  assert(phnum != 0);
  assert(main_exe_ehdr == 0);
  assert(main_exe_dynamic == 0);
  uintptr_t bias = 0;
  for (int i = 0; i < phnum; i++) {
    if (phdr[i].p_type != PT_LOAD) continue;
    bias = phdr[i].p_vaddr != 0 ? 0 : reinterpret_cast<uintptr_t>(phdr) & ~(PageSize() - 1);
    main_exe_ehdr = bias + (phdr[i].p_vaddr & ~(PageSize() - 1));
    break;
  }
  assert(main_exe_ehdr != 0);
  for (int i = 0; i < phnum; i++) {
    if (phdr[i].p_type == PT_DYNAMIC) main_exe_dynamic = bias + phdr[i].p_vaddr;
  }
}

int64_t TablesPublished() { return __atomic_load_n(&tables_published, __ATOMIC_RELAXED); }

const void* PinTable() { return Pin(); }

void UnpinTable(const void* table) {
  Unpin(static_cast<EhdrTable*>(const_cast<void*>(table)));
}

int64_t TableCount(const void* table) { return static_cast<const EhdrTable*>(table)->count; }

bool TableMapped(const void* table) {
  for (EhdrTable* slot : ehdrs) {
    if (slot == table) return true;
  }
  return false;
}

}  // namespace unwind_support_internal
