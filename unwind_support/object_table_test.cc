#include "unwind_support/object_table.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/fresh_process.h"

// This C library exports no auxiliary vector: tests start without one and
// hand a copy of the real one to the steps they drive.
extern "C" {
const uintptr_t* __tavrel_auxv = nullptr;
}

namespace {

using unwind_support_internal::PinTable;
using unwind_support_internal::TableCount;
using unwind_support_internal::TableMapped;
using unwind_support_internal::TablesPublished;
using unwind_support_internal::UnpinTable;

// The process's auxiliary vector, as /proc/self/auxv holds it.
const uintptr_t* Auxv() {
  static uintptr_t words[512];
  static std::once_flag once;
  std::call_once(once, [] {
    const int fd = open("/proc/self/auxv", O_RDONLY);
    const ssize_t n = read(fd, words, sizeof(words) - 2 * sizeof(uintptr_t));
    close(fd);
    REQUIRE(n > 0);
  });
  return words;
}

void KnowMainExecutable() {
  static std::once_flag once;
  std::call_once(once, [] { unwind_support_internal::FindMainExecutable(Auxv()); });
}

// A link map of the loaded objects, as a patched dynamic linker would keep
// it; names may be replaced.
class LinkMap {
 public:
  LinkMap() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* arg) {
          LinkMap* self = static_cast<LinkMap*>(arg);
          if (info->dlpi_phnum == 0) return 0;
          Object o;
          o.name = info->dlpi_name != nullptr ? info->dlpi_name : "";
          o.addr = info->dlpi_addr;
          o.phdr = info->dlpi_phdr;
          o.phnum = info->dlpi_phnum;
          self->objects_.push_back(o);
          return 0;
        },
        this);
  }
  // The object whose path ends in suffix (or the main program for "").
  size_t Find(const std::string& suffix) const {
    for (size_t i = 0; i < objects_.size(); i++) {
      const std::string& n = objects_[i].name;
      if (suffix.empty() ? n.empty()
                         : n.size() >= suffix.size() &&
                               n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return i;
      }
    }
    FAIL("no loaded object " << suffix);
    return 0;
  }
  void Rename(size_t i, const std::string& name) { objects_[i].name = name; }
  void Keep(const std::vector<size_t>& indexes) {
    std::vector<Object> kept;
    for (size_t i : indexes) kept.push_back(objects_[i]);
    objects_ = kept;
  }
  void Drop(size_t i) { objects_.erase(objects_.begin() + i); }
  size_t size() const { return objects_.size(); }
  uintptr_t addr(size_t i) const { return objects_[i].addr; }

  // Reports states to the hook, with the map as it is now.
  void Notify(std::initializer_list<int> states) {
    records_.assign(objects_.size(), tavrel_link_map{});
    for (size_t i = 0; i < objects_.size(); i++) {
      tavrel_link_map& lm = records_[i];
      lm.l_addr = objects_[i].addr;
      lm.l_name = const_cast<char*>(objects_[i].name.c_str());
      lm.l_phdr = objects_[i].phdr;
      lm.l_phnum = objects_[i].phnum;
      lm.l_next = i + 1 < objects_.size() ? &records_[i + 1] : nullptr;
      lm.l_prev = i > 0 ? &records_[i - 1] : nullptr;
    }
    for (int state : states) {
      tavrel_r_debug r = {};
      r.r_map = records_.empty() ? nullptr : &records_[0];
      r.r_state = state;
      dl_debug_state_hook(&r);
    }
  }

 private:
  struct Object {
    std::string name;
    uintptr_t addr;
    const ElfW(Phdr)* phdr;
    int phnum;
  };
  std::vector<Object> objects_;
  std::vector<tavrel_link_map> records_;
};

struct Found {
  int calls = 0;
  std::string name;
  uintptr_t addr = 0;
  int phnum = 0;
};
int Record(dl_phdr_info* info, size_t size, void* data) {
  Found* f = static_cast<Found*>(data);
  f->calls++;
  f->name = info->dlpi_name;
  f->addr = info->dlpi_addr;
  f->phnum = info->dlpi_phnum;
  return size == 64 ? 5 : -1;
}

TEST_CASE("without the C library's auxiliary vector nothing is found") {
  if (!::testing::RunningInFreshProcess(
          "without the C library's auxiliary vector nothing is found")) {
    return;
  }
  setup_dl_debug_hook();
  EXPECT(PinTable() == nullptr);
  Found f;
  EXPECT_EQ(tavrel_find_phdr(reinterpret_cast<uintptr_t>(&getpid), &Record, &f), 0);
  EXPECT_EQ(f.calls, 0);
  EXPECT(libunwind_async_safe_dlsym("libc.so.6", "getpid") == nullptr);
}

TEST_CASE("the table from the link map attributes addresses to their objects") {
  KnowMainExecutable();
  LinkMap map;
  const int64_t before = TablesPublished();
  map.Notify({r_debug::RT_ADD, r_debug::RT_CONSISTENT});
  EXPECT_EQ(TablesPublished(), before + 1);
  struct Case {
    const char* object;
    uintptr_t address;
  };
  const Case cases[] = {
      {"libc.so.6", reinterpret_cast<uintptr_t>(&getpid)},
      {"", reinterpret_cast<uintptr_t>(&Record)},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.object));
    Found f;
    EXPECT_EQ(tavrel_find_phdr(c.address, &Record, &f), 5);
    EXPECT_EQ(f.calls, 1);
    const size_t i = map.Find(c.object);
    EXPECT_EQ(f.addr, map.addr(i));
    if (*c.object != '\0') {
      EXPECT(f.name.size() >= strlen(c.object));
      EXPECT_EQ(f.name.substr(f.name.size() - strlen(c.object)), c.object);
    }
    EXPECT(f.phnum > 0);
  }
  // Below the lowest object nothing; above the last header, the last object.
  Found below;
  EXPECT_EQ(tavrel_find_phdr(4096, &Record, &below), 0);
  EXPECT_EQ(below.calls, 0);
  Found above;
  EXPECT_EQ(tavrel_find_phdr(~uintptr_t{0} - 4096, &Record, &above), 5);
  EXPECT_EQ(above.calls, 1);
}

TEST_CASE("a rebuild happens once per change; an unchanged set keeps the table") {
  KnowMainExecutable();
  LinkMap map;
  map.Notify({r_debug::RT_ADD, r_debug::RT_CONSISTENT});
  const int64_t published = TablesPublished();
  map.Notify({r_debug::RT_CONSISTENT});  // no change announced
  EXPECT_EQ(TablesPublished(), published);
  map.Notify({r_debug::RT_ADD, r_debug::RT_CONSISTENT});  // the same objects
  EXPECT_EQ(TablesPublished(), published);
  map.Drop(map.size() - 1);
  map.Notify({r_debug::RT_DELETE, r_debug::RT_CONSISTENT, r_debug::RT_CONSISTENT});
  EXPECT_EQ(TablesPublished(), published + 1);
}

TEST_CASE("a reader pinned across rebuilds keeps its table until it lets go") {
  KnowMainExecutable();
  LinkMap map;
  map.Notify({r_debug::RT_ADD, r_debug::RT_CONSISTENT});
  const void* pinned = PinTable();
  REQUIRE(pinned != nullptr);
  const int64_t count = TableCount(pinned);
  const size_t last = map.size() - 1;
  LinkMap fewer;
  fewer.Drop(last);
  fewer.Notify({r_debug::RT_DELETE, r_debug::RT_CONSISTENT});
  map.Notify({r_debug::RT_ADD, r_debug::RT_CONSISTENT});
  EXPECT(TableMapped(pinned));
  EXPECT_EQ(TableCount(pinned), count);
  UnpinTable(pinned);
  fewer.Notify({r_debug::RT_DELETE, r_debug::RT_CONSISTENT});
  EXPECT_FALSE(TableMapped(pinned));
}

TEST_CASE("the signal-safe dlsym matches a library name only as a whole path component") {
  KnowMainExecutable();
  struct Case {
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"/lib/x86_64-linux-gnu/libc.so.6", true},
      {"libc.so.6", true},
      {"/opt/mylibc.so.6", false},
      {"/opt/libc.so.6.old", false},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.path));
    LinkMap map;
    map.Rename(map.Find("libc.so.6"), c.path);
    map.Keep({map.Find(""), map.Find(c.path)});
    map.Notify({r_debug::RT_ADD, r_debug::RT_CONSISTENT});
    void* found = libunwind_async_safe_dlsym("libc.so.6", "getpid");
    EXPECT_EQ(found != nullptr, c.matches);
    if (c.matches) EXPECT(found == dlsym(RTLD_DEFAULT, "getpid"));
  }
}

// Whether the object at ehdr has a dynamic entry of tag.
bool HasDynamicTag(const void* ehdr, ElfW(Sxword) tag, uintptr_t bias) {
  const ElfW(Ehdr)* e = static_cast<const ElfW(Ehdr)*>(ehdr);
  const ElfW(Phdr)* phdr =
      reinterpret_cast<const ElfW(Phdr)*>(static_cast<const char*>(ehdr) + e->e_phoff);
  for (int i = 0; i < e->e_phnum; i++) {
    if (phdr[i].p_type != PT_DYNAMIC) continue;
    for (const ElfW(Dyn)* d = reinterpret_cast<const ElfW(Dyn)*>(bias + phdr[i].p_vaddr);
         d->d_tag != DT_NULL; d++) {
      if (d->d_tag == tag) return true;
    }
  }
  return false;
}

TEST_CASE("lookup_dynsym reads System V and GNU hash tables") {
  struct Case {
    const char* path;
    ElfW(Sxword) tag;
    ElfW(Sxword) absent;
  };
  const Case cases[] = {{DYNSYM_TEST_LIBRARY_sysv, DT_HASH, DT_GNU_HASH},
                        {DYNSYM_TEST_LIBRARY_gnu, DT_GNU_HASH, DT_HASH}};
  for (const Case& c : cases) {
    CAPTURE(std::string(c.path));
    void* handle = dlopen(c.path, RTLD_NOW | RTLD_LOCAL);
    REQUIRE(handle != nullptr);
    Dl_info info;
    REQUIRE(dladdr(dlsym(handle, "dynsym_test_function"), &info) != 0);
    const void* ehdr = info.dli_fbase;
    EXPECT(HasDynamicTag(ehdr, c.tag, reinterpret_cast<uintptr_t>(ehdr)));
    EXPECT_FALSE(HasDynamicTag(ehdr, c.absent, reinterpret_cast<uintptr_t>(ehdr)));
    EXPECT(lookup_dynsym(ehdr, "dynsym_test_function") == dlsym(handle, "dynsym_test_function"));
    EXPECT(lookup_dynsym(ehdr, "dynsym_test_other") == dlsym(handle, "dynsym_test_other"));
    EXPECT(lookup_dynsym(ehdr, "dynsym_test_missing") == nullptr);
    EXPECT(lookup_dynsym(ehdr, "") == nullptr);
    dlclose(handle);
  }
  EXPECT(lookup_dynsym(Auxv(), "anything") == nullptr);  // not an ELF header
}

TEST_CASE("mergesort_array orders entries by header address") {
  std::mt19937 rng(7);
  for (size_t n : {0, 1, 2, 7, 8, 9, 31, 100}) {
    CAPTURE(n);
    std::vector<EhdrEntry> entries(n), scratch(n);
    for (size_t i = 0; i < n; i++) {
      entries[i].ehdr = reinterpret_cast<const void*>(uintptr_t{rng()} << 12);
      entries[i].name_off = i;
    }
    std::vector<EhdrEntry> expected = entries;
    std::stable_sort(expected.begin(), expected.end(), [](const EhdrEntry& a, const EhdrEntry& b) {
      return reinterpret_cast<uintptr_t>(a.ehdr) < reinterpret_cast<uintptr_t>(b.ehdr);
    });
    mergesort_array(entries.data(), n, scratch.data());
    for (size_t i = 0; i < n; i++) {
      EXPECT(entries[i].ehdr == expected[i].ehdr);
      EXPECT_EQ(entries[i].name_off, expected[i].name_off);
    }
  }
  EXPECT_EQ(local_strlen(""), 0u);
  EXPECT_EQ(local_strlen("libc.so.6"), 9u);
}

TEST_CASE("with the auxiliary vector but no linker hook variable setup aborts") {
  if (!::testing::RunningInFreshProcess(
          "with the auxiliary vector but no linker hook variable setup aborts")) {
    return;
  }
  __tavrel_auxv = Auxv();
  EXPECT_DEATH(setup_dl_debug_hook(),
               "Unable to find _tavrel_dl_debug_state_hook in third_party/libunwind/src/Gtavrel_init\n");
}

}  // namespace
