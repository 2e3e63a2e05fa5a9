#include "util/os/core/image_info.h"

#include <elf.h>
#include <link.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/atomicops.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_argv.h"
#include "base/logging.h"
#include "base/tavrel_initializer.h"

DEFINE_bool(util_os_core_image_info_use_realpath, true,
            "Call realpath on images loaded into the process");

namespace util_os_core {

namespace {

// The scheme and host of the symbolization service.
constexpr char kSymbolizeBaseURL[] = "https://symbolize.invalid";

// The start-up table, published once with release ordering.
AtomicWord initial_linker_build_ids = 0;

uint64_t Align4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// The GNU build identifier in the image's note segments, or empty. All
// note segments are read: current linkers put a property note segment
// before the one holding the identifier.
std::string BuildId(const dl_phdr_info* info, const std::string& name) {
  std::vector<std::string> ids;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& note = info->dlpi_phdr[i];
    if (note.p_type != PT_NOTE) continue;
    const char* p = reinterpret_cast<const char*>(info->dlpi_addr + note.p_vaddr);
    const char* const end = p + note.p_memsz;
    while (end - p >= static_cast<ptrdiff_t>(sizeof(ElfW(Nhdr)))) {
      ElfW(Nhdr) header;
      memcpy(&header, p, sizeof header);
      const char* name_start = p + sizeof header;
      const char* desc = name_start + Align4(header.n_namesz);
      const char* next = desc + Align4(header.n_descsz);
      if (next > end || next < p) break;
      if (header.n_namesz == 4 && header.n_type == NT_GNU_BUILD_ID &&
          memcmp(name_start, "GNU", 4) == 0) {
        std::string id;
        for (uint32_t k = 0; k < header.n_descsz; ++k) {
          char hex[3];
          snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(desc[k]));
          id.append(hex);
        }
        ids.push_back(id);
      }
      p = next;
    }
  }
  if (ids.size() == 1) return ids[0];
  if (ids.size() > 1) {
    std::string joined;
    for (size_t k = 0; k < ids.size(); ++k) {
      if (k > 0) joined.append(", ");
      joined.append(ids[k]);
    }
    LOG(ERROR) << "Ignoring multiple GNU_BUILD_ID notes in " << name << ": " << joined;
  }
  return "";
}

// The DT_SONAME of the image's dynamic section, or null.
const char* SoName(const dl_phdr_info* info) {
  const ElfW(Phdr)* dynamic = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC) {
      dynamic = &info->dlpi_phdr[i];
      break;
    }
  }
  if (dynamic == nullptr) return nullptr;
  const ElfW(Dyn)* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + dynamic->p_vaddr);
  bool has_soname = false, has_strtab = false, has_strsz = false;
  uint64_t soname = 0, strtab = 0, strsz = 0;
  for (; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_SONAME) {
      has_soname = true;
      soname = entry->d_un.d_val;
    } else if (entry->d_tag == DT_STRTAB) {
      has_strtab = true;
      strtab = entry->d_un.d_ptr;
    } else if (entry->d_tag == DT_STRSZ) {
      has_strsz = true;
      strsz = entry->d_un.d_val;
    }
  }
  if (!has_soname) return nullptr;
  CHECK(has_strtab);
  CHECK(has_strsz);
  CHECK_LT(soname, strsz);
  // The loader relocates the string-table address of the images it maps in
  // place; an unrelocated one (the vDSO's) is relative to the image base.
  if (strtab < info->dlpi_addr) strtab += info->dlpi_addr;
  return reinterpret_cast<const char*>(strtab + soname);
}

struct IterateState {
  int count;
  std::vector<ImageInfo>* images;
};

int AddImage(dl_phdr_info* info, size_t, void* data) {
  IterateState* state = static_cast<IterateState*>(data);
  if (info->dlpi_phdr == nullptr && info->dlpi_phnum == 0) return 0;
  const ElfW(Phdr)* load = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      load = &info->dlpi_phdr[i];
      break;
    }
  }
  CHECK(load != nullptr) << "Missing PT_LOAD segment";
  std::string name;
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
    name = info->dlpi_name;
  } else if (state->count > 0) {
    const char* soname = SoName(info);
    if (soname != nullptr) name = soname;
  } else {
    name = GetArgv0();
  }
  if (FLAGS_util_os_core_image_info_use_realpath && !name.empty()) {
    char resolved[4096];
    if (realpath(name.c_str(), resolved) != nullptr) name = resolved;
  }
  ImageInfo image;
  image.build_id = BuildId(info, name);
  image.path = name;
  image.start_address = info->dlpi_addr + load->p_vaddr;
  image.size = load->p_memsz;
  image.offset = load->p_offset;
  ++state->count;
  state->images->push_back(std::move(image));
  return 0;
}

void AppendToString(const char* text, void* arg) { static_cast<std::string*>(arg)->append(text); }

void WriteSymbolizeURLHook(const void* const* pcs, int depth, DebugWriter writer, void* arg) {
  DumpSymbolizeURL(pcs, depth, writer, arg);
  writer(" \n", arg);
}

char* CopyString(const std::string& s) {
  char* copy = new char[s.size() + 1];
  memcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

}  // namespace

bool GetImageInfo(std::vector<ImageInfo>* images) {
  IterateState state = {0, images};
  dl_iterate_phdr(&AddImage, &state);
  return true;
}

void DumpSymbolizeURL(const void* const* stack, int depth, DebugWriter writer, void* arg) {
  CHECK(stack != nullptr) << "'stack' Must be non NULL";
  CHECK_GE(depth, 0);
  writer(kSymbolizeBaseURL, arg);
  writer("/r/?trace=", arg);
  char piece[100];
  for (int i = 0; i < depth; ++i) {
    uintptr_t address = reinterpret_cast<uintptr_t>(stack[i]);
    // Return addresses point past their call.
    if (i > 0 && address != 0) --address;
    snprintf(piece, sizeof piece, "%lx%s", static_cast<unsigned long>(address),
             i + 1 < depth ? "," : "");
    writer(piece, arg);
  }
  writer("&map=", arg);
  const LinkerBuildID* const* table = SignalSafeInitialLinkerBuildIDs();
  if (table == nullptr) return;
  bool first = true;
  for (; *table != nullptr; ++table) {
    const LinkerBuildID& entry = **table;
    bool hit = false;
    for (int i = 0; i < depth && !hit; ++i) {
      const uint64_t address = reinterpret_cast<uintptr_t>(stack[i]);
      hit = address >= entry.start_address && address < entry.start_address + entry.size;
    }
    if (!hit) continue;
    snprintf(piece, sizeof piece, "%s%s:%lx-%lx", first ? "" : ",", entry.build_id,
             static_cast<unsigned long>(entry.start_address),
             static_cast<unsigned long>(entry.start_address + entry.size));
    writer(piece, arg);
    if (entry.offset != 0) {
      snprintf(piece, sizeof piece, "@%llx", static_cast<unsigned long long>(entry.offset));
      writer(piece, arg);
    }
    first = false;
  }
}

std::string GetSymbolizeURL(const void* const* stack, int depth) {
  std::string url;
  DumpSymbolizeURL(stack, depth, &AppendToString, &url);
  return url;
}

const LinkerBuildID* const* SignalSafeInitialLinkerBuildIDs() {
  return reinterpret_cast<const LinkerBuildID* const*>(
      base::subtle::Acquire_Load(&initial_linker_build_ids));
}

void DebugStackTraceHook::Register(::DebugStackTraceHook::Hook hook) {
  ::DebugStackTraceHook::Register(hook);
}

namespace {

// Registers the URL hook when a cluster manager or supervisor runs the
// process, and publishes the table of the images loaded now.
void BuildStartUpTable() {
  if (getenv("VOSK_TASK_HANDLE") != nullptr || getenv("LOCALTENDREL_PIDFILE") != nullptr) {
    DebugStackTraceHook::Register(&WriteSymbolizeURLHook);
  }
  std::vector<ImageInfo> images;
  GetImageInfo(&images);
  LinkerBuildID** table = new LinkerBuildID*[images.size() + 1];
  for (size_t i = 0; i < images.size(); ++i) {
    table[i] = new LinkerBuildID{CopyString(images[i].path), CopyString(images[i].build_id),
                                 images[i].start_address, images[i].size, images[i].offset};
  }
  table[images.size()] = nullptr;
  base::subtle::Release_Store(&initial_linker_build_ids, reinterpret_cast<AtomicWord>(table));
}

}  // namespace

}  // namespace util_os_core

REGISTER_MODULE_INITIALIZER(util_os_core_image_info_initializer,
                            util_os_core::BuildStartUpTable());

