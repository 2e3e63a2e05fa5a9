#include "base/cpuid/cpuid_decode.h"

#include <cpuid.h>
#include <stdarg.h>
#include <stdio.h>

#include <vector>

#include "base/logging.h"
#include "base/vlog_is_on.h"

namespace base {
namespace cpuid_internal {

namespace {

enum Register { EAX = 0, EBX = 1, ECX = 2, EDX = 3 };

// Bits start..end-1 of value, shifting it as a signed 32-bit number.
int GetBits(uint32_t value, int end, int start) {
  return (static_cast<int32_t>(value) >> start) & ((1 << (end - start)) - 1);
}

// The model kinds and the suffixes their setters append to the name.
struct ModelKind {
  int code;
  const char* suffix;
};
constexpr ModelKind kIntelGeneric = {1, " Generic"};
constexpr ModelKind kCeleron = {2, " Celeron"};
constexpr ModelKind kPentium3 = {3, " PentiumIII"};
constexpr ModelKind kPentium4 = {4, " Pentium4"};
constexpr ModelKind kCore2 = {5, " Core2"};
constexpr ModelKind kAMDGeneric = {6, " Generic"};
constexpr ModelKind kDuron = {7, " Duron"};
constexpr ModelKind kAthlon = {8, " Athlon"};
constexpr ModelKind kOpteron = {9, " Opteron"};
constexpr ModelKind kBarcelona = {10, " Barcelona"};
constexpr ModelKind kShanghai = {10, " Shanghai"};
constexpr ModelKind kIstanbul = {10, " Istanbul"};
constexpr ModelKind kInterlagos = {11, " Interlagos"};
constexpr ModelKind kNehalem = {12, " Nehalem"};
constexpr ModelKind kAtom = {13, " Atom"};
constexpr ModelKind kWestmere = {14, " Westmere"};
constexpr ModelKind kSandybridge = {15, " Sandybridge"};
constexpr ModelKind kIvybridge = {16, " Ivybridge"};
constexpr ModelKind kHaswell = {18, " Haswell"};
constexpr ModelKind kBroadwell = {19, " Broadwell"};
constexpr ModelKind kSkylake = {20, " Skylake"};

void SetModel(CPUIDInfo* info, const ModelKind& kind) {
  info->model_kind = kind.code;
  info->name += kind.suffix;
}

// printf into a 256-byte buffer (longer text is cut), appended to *out.
void Appendf(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string* out, const char* format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  out->append(buf);
}

// Intel cache and TLB descriptors of leaf 2.
enum Target { kL1I, kL1D, kL2, kL3, kITLB, kDTLB };
struct Descriptor {
  uint8_t code;
  Target target;
  bool append;
  const char* text;
  int size_kb, line, ways;  // 0: no numeric fields
};
const Descriptor kDescriptors[] = {
    {0x01, kITLB, true, "iTLB: 32 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0x02, kITLB, true, "iTLB: 2 entries, fully assoc., 4MB pages; ", 0, 0, 0},
    {0x03, kDTLB, true, "dTLB: 64 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0x04, kDTLB, true, "dTLB: 8 entries, 4-way, 4MB pages; ", 0, 0, 0},
    {0x05, kDTLB, true, "dTLB: 32 entries, 4-way, 4MB pages; ", 0, 0, 0},
    {0x06, kL1I, false, "L1 I-cache:  8KB, 4-way, 32 byte line", 0, 0, 0},
    {0x08, kL1I, false, "L1 I-cache:  16KB, 4-way, 32 byte line", 0, 0, 0},
    {0x09, kL1I, false, "L1 I-cache:  32KB, 4-way, 64 byte line", 0, 0, 0},
    {0x0A, kL1D, false, "L1 D-cache:  8KB, 2-way, 32 byte line", 8, 32, 2},
    {0x0C, kL1D, false, "L1 D-cache:  16KB, 4-way, 32 byte line", 16, 32, 4},
    {0x21, kL2, false, "L2 D-cache:  256, 8-way, 64 byte line", 256, 64, 8},
    {0x2C, kL1D, false, "L1 D-cache:  32KB, 8-way, 64 byte line", 32, 64, 8},
    {0x30, kL1I, false, "L1 I-cache:  32KB, 8-way, 64 byte line", 0, 0, 0},
    {0x41, kL2, false, "L2 cache: 128KB, 4-way, 32 byte line", 128, 32, 4},
    {0x42, kL2, false, "L2 cache: 256KB, 4-way, 32 byte line", 256, 32, 4},
    {0x43, kL2, false, "L2 cache: 512KB, 4-way, 32 byte line", 512, 32, 4},
    {0x44, kL2, false, "L2 cache: 1024KB, 4-way, 32 byte line", 1024, 32, 4},
    {0x45, kL2, false, "L2 cache: 2048KB, 4-way, 32 byte line", 2048, 32, 4},
    {0x48, kL2, false, "L2 cache: 3072KB, 12-way, 64 byte line", 3072, 64, 12},
    {0x4E, kL2, false, "L2 cache: 6144KB, 24-way, 64 byte line", 6144, 64, 24},
    {0x50, kITLB, true, "iTLB: 64 entries, fully assoc., 4KB/2MB/4MB pages; ", 0, 0, 0},
    {0x51, kITLB, true, "iTLB: 128 entries, fully assoc., 4KB/2MB/4MB pages; ", 0, 0, 0},
    {0x52, kITLB, true, "iTLB: 256 entries, fully assoc., 4KB/2MB/4MB pages; ", 0, 0, 0},
    {0x55, kITLB, true, "iTLB: 7 entries, fully assoc., 2MB/4MB pages; ", 0, 0, 0},
    {0x56, kDTLB, true, "dTLB0: 16 entries, 4-way, 4MB pages; ", 0, 0, 0},
    {0x57, kDTLB, true, "dTLB0: 16 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0x5A, kDTLB, true, "dTLB0: 32 entries, 4-way, 2MB/4MB pages; ", 0, 0, 0},
    {0x5B, kDTLB, true, "dTLB: 64 entries, fully assoc., 4KB/2MB/4MB pages; ", 0, 0, 0},
    {0x5C, kDTLB, true, "dTLB: 128 entries, fully assoc., 4KB/2MB/4MB pages; ", 0, 0, 0},
    {0x5D, kDTLB, true, "dTLB: 256 entries, fully assoc., 4KB/2MB/4MB pages; ", 0, 0, 0},
    {0x60, kL1D, false, "L1 D-cache: 16KB, 8-way, 64 byte line", 16, 64, 8},
    {0x61, kITLB, true, "iTLB: 48 entries, fully assoc., 4KB pages; ", 0, 0, 0},
    {0x63, kDTLB, true, "dTLB: 4 entries, fully assoc., 1GB pages; ", 0, 0, 0},
    {0x66, kL1D, false, "L1 D-cache:  8KB, 4-way, 64 byte line", 8, 64, 4},
    {0x67, kL1D, false, "L1 D-cache:  16KB, 4-way, 64 byte line", 16, 64, 4},
    {0x68, kL1D, false, "L1 D-cache:  32KB, 4-way, 64 byte line", 32, 64, 4},
    {0x70, kL1I, false, "Trace cache: 12K-micro-op, 8-way", 0, 0, 0},
    {0x71, kL1I, false, "Trace cache: 16K-micro-op, 8-way", 0, 0, 0},
    {0x72, kL1I, false, "Trace cache: 32K-micro-op, 8-way", 0, 0, 0},
    {0x73, kL1I, false, "Trace cache: 64K-micro-op, 8-way", 0, 0, 0},
    {0x76, kITLB, true, "iTLB: 8 entries, fully assoc., 2MB/4MB pages; ", 0, 0, 0},
    {0x78, kL2, false, "L2 cache: 1024KB, 4-way, sectored, 64 byte line", 1024, 64, 4},
    {0x79, kL2, false, "L2 cache: 128KB, 8-way, sectored, 64 byte line", 128, 64, 8},
    {0x7A, kL2, false, "L2 cache: 256KB, 8-way, sectored, 64 byte line", 256, 64, 8},
    {0x7B, kL2, false, "L2 cache: 512KB, 8-way, sectored, 64 byte line", 512, 64, 8},
    {0x7C, kL2, false, "L2 cache: 1024KB, 8-way, sectored, 64 byte line", 1024, 64, 8},
    {0x7D, kL2, false, "L2 cache: 2048KB, 8-way, 64 byte line", 2048, 64, 8},
    {0x7F, kL2, false, "L2 cache: 512KB, 2-way, 64 byte line", 512, 64, 2},
    {0x82, kL2, false, "L2 cache: 256KB, 8-way, 32 byte line", 256, 32, 8},
    {0x83, kL2, false, "L2 cache: 512KB, 8-way, 32 byte line", 512, 32, 8},
    {0x84, kL2, false, "L2 cache: 1024KB, 8-way, 32 byte line", 1024, 32, 8},
    {0x85, kL2, false, "L2 cache: 2048KB, 8-way, 32 byte line", 2048, 32, 8},
    {0x86, kL2, false, "L2 cache: 512KB, 4-way, 64 byte line", 512, 64, 4},
    {0x87, kL2, false, "L2 cache: 1024KB, 8-way, 64 byte line", 1024, 64, 8},
    {0xB0, kITLB, true, "iTLB: 128 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0xB1, kITLB, true, "iTLB: 4/8 entries, 4-way, 4MB/2MB pages; ", 0, 0, 0},
    {0xB2, kITLB, true, "iTLB: 64 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0xB3, kDTLB, true, "dTLB: 128 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0xB4, kDTLB, true, "dTLB1: 256 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0xCA, kDTLB, true, "Shared 2nd Level TLB: 512 entries, 4-way, 4KB pages; ", 0, 0, 0},
    {0xE4, kL3, false, "L3 cache: 8192KB, 16-way, 64 byte line", 8192, 64, 16},
    {0xEA, kL3, false, "L3 cache: 12288KB, 24-way, 64 byte line", 12288, 64, 24},
    {0xEB, kL3, false, "L3 cache: 18432KB, 24-way, 64 byte line", 18432, 64, 24},
    {0xEC, kL3, false, "L3 cache: 24576KB, 24-way, 64 byte line", 24576, 64, 24},
};

std::string* TextOf(CPUIDInfo* info, Target target) {
  switch (target) {
    case kL1I: return &info->l1i_text;
    case kL1D: return &info->l1d_text;
    case kL2: return &info->l2_text;
    case kL3: return &info->l3_text;
    case kITLB: return &info->itlb_text;
    case kDTLB: return &info->dtlb_text;
  }
  return nullptr;
}

void SetLevel(CPUIDInfo* info, Target level, int size_kb, int line, int ways) {
  if (level == kL1D) {
    info->l1_size_kb = size_kb, info->l1_line_size = line, info->l1_assoc = ways;
  } else if (level == kL2) {
    info->l2_size_kb = size_kb, info->l2_line_size = line, info->l2_assoc = ways;
  } else if (level == kL3) {
    info->l3_size_kb = size_kb, info->l3_line_size = line, info->l3_assoc = ways;
  }
}

// One cache of leaf 4.
struct CacheInfo {
  int64_t level, ways, sets, partitions, line_size, size_bytes;
};

void DeterministicCacheParametersIntel(CPUIDSource source, CPUIDInfo* cpuid) {
  CHECK(cpuid->highest_eax >= 4);
  std::vector<CacheInfo> data, instruction, unified;
  for (uint32_t i = 0;; i++) {
    uint32_t r[4];
    source(4, i, r);
    const int type = GetBits(r[EAX], 5, 0);
    if (type == 0) break;
    CacheInfo c;
    c.level = GetBits(r[EAX], 8, 5);
    c.line_size = GetBits(r[EBX], 12, 0) + 1;
    c.partitions = GetBits(r[EBX], 22, 12) + 1;
    c.ways = (r[EBX] >> 22) + 1;
    c.sets = int64_t{r[ECX]} + 1;
    c.size_bytes = c.partitions * c.ways * c.line_size * c.sets;
    if (type == 1) data.push_back(c);
    if (type == 2) instruction.push_back(c);
    if (type == 3) unified.push_back(c);
  }
  char buf[256];
  for (const CacheInfo& c : data) {
    if (c.level != 1) continue;
    snprintf(buf, sizeof(buf), "L1 D-cache:  %zdKB, %zd-way, %zd byte line",
             static_cast<ssize_t>(c.size_bytes / 1024), static_cast<ssize_t>(c.ways),
             static_cast<ssize_t>(c.line_size));
    cpuid->l1d_text = buf;
    SetLevel(cpuid, kL1D, static_cast<int>(c.size_bytes / 1024), static_cast<int>(c.line_size),
             static_cast<int>(c.ways));
  }
  for (const CacheInfo& c : instruction) {
    if (c.level != 1) continue;
    snprintf(buf, sizeof(buf), "L1 I-cache:  %zdKB, %zd-way, %zd byte line",
             static_cast<ssize_t>(c.size_bytes / 1024), static_cast<ssize_t>(c.ways),
             static_cast<ssize_t>(c.line_size));
    cpuid->l1i_text = buf;
  }
  for (const CacheInfo& c : unified) {
    if (c.level != 2 && c.level != 3) continue;
    snprintf(buf, sizeof(buf), "L%d D-cache:  %zdKB, %zd-way, %zd byte line",
             static_cast<int>(c.level), static_cast<ssize_t>(c.size_bytes / 1024),
             static_cast<ssize_t>(c.ways), static_cast<ssize_t>(c.line_size));
    *TextOf(cpuid, c.level == 2 ? kL2 : kL3) = buf;
    SetLevel(cpuid, c.level == 2 ? kL2 : kL3, static_cast<int>(c.size_bytes / 1024),
             static_cast<int>(c.line_size), static_cast<int>(c.ways));
  }
}

void DecodeCacheInfoIntel(CPUIDSource source, CPUIDInfo* info, uint32_t code) {
  code &= 0xFF;
  if (code == 0x49) {
    const Target level = info->family == 6 ? kL2 : kL3;
    *TextOf(info, level) = level == kL2 ? "L2 cache: 4096KB, 16-way, 64 byte line"
                                        : "L3 cache: 4096KB, 16-way, 64 byte line";
    SetLevel(info, level, 4096, 64, 16);
  } else if (code != 0x00 && code != 0xF0 && code != 0xF1 && code != 0xFF) {
    const Descriptor* found = nullptr;
    for (const Descriptor& d : kDescriptors) {
      if (d.code == code) found = &d;
    }
    if (found == nullptr) {
      VLOG(1) << "Unknown descriptor: " << std::hex << code;
    } else {
      std::string* text = TextOf(info, found->target);
      if (found->append) {
        text->append(found->text);
      } else {
        *text = found->text;
      }
      if (found->size_kb != 0) SetLevel(info, found->target, found->size_kb, found->line, found->ways);
    }
  }
  if (info->highest_eax >= 4) DeterministicCacheParametersIntel(source, info);
}

ModelKind IntelModelByFamily(int family, int model) {
  if (family == 15) return kPentium4;
  if (family != 6) return kIntelGeneric;
  switch (model) {
    case 6: return kCeleron;
    case 7: case 8: case 10: case 11: return kPentium3;
    case 15: case 22: case 23: case 29: return kCore2;
    case 26: return kNehalem;
    case 28: return kAtom;
    case 44: return kWestmere;
    case 45: return kSandybridge;
    case 60: case 63: return kHaswell;
    case 62: return kIvybridge;
    case 79: return kBroadwell;
    case 94: return kSkylake;
    default: return kIntelGeneric;
  }
}

void DecodeCPUInfoIntel(CPUIDSource source, CPUIDInfo* info, uint32_t signature, uint32_t ebx,
                        uint32_t edx) {
  if (info->family == 15) info->family += info->ext_family;
  if (info->family == 15 || info->family == 6) info->model += info->ext_model * 16;
  if (info->highest_eax >= 11) {
    for (uint32_t i = 0; i < 4; i++) {
      uint32_t r[4];
      source(11, i, r);
      const int level_type = GetBits(r[ECX], 16, 8);
      if (level_type == 0) break;
      if (level_type == 1 && (edx & (1u << 28)) != 0) info->contexts_per_core = r[EBX] & 0xFFFF;
      if (level_type == 2) info->logical_per_package = r[EBX] & 0xFFFF;
    }
  }
  const uint32_t b = ebx & 0xFF;
  const uint32_t s = signature & 0xFFF;
  ModelKind kind = kIntelGeneric;
  switch (b) {
    case 0: kind = IntelModelByFamily(info->family, info->model); break;
    case 1: case 7: case 10: case 15: kind = kCeleron; break;
    case 2: case 4: case 6: kind = kPentium3; break;
    case 3: kind = s == 0x6B1 ? kCeleron : kPentium3; break;
    case 8: kind = s >= 0xF13 ? kIntelGeneric : kPentium4; break;
    case 9: case 11: case 12: case 14: kind = kPentium4; break;
    default: kind = kIntelGeneric; break;
  }
  SetModel(info, kind);
  if (info->contexts_per_core > 1) info->name += " with HyperThreading";

  uint32_t r[4];
  source(2, 0, r);
  const int rounds = r[EAX] & 0xFF;
  for (int round = 0; round < rounds; round++) {
    if (round > 0) source(2, 0, r);
    for (int reg = EAX; reg <= EDX; reg++) {
      if ((r[reg] & 0x80000000u) != 0) continue;
      for (int byte = reg == EAX ? 1 : 0; byte < 4; byte++) {
        DecodeCacheInfoIntel(source, info, r[reg] >> (8 * byte));
      }
    }
  }
}

// "%d-way", or "fully assoc." for the code meaning fully associative.
void AppendWays(std::string* out, int ways, int fully) {
  if (ways == fully) {
    out->append("fully assoc.");
  } else {
    Appendf(out, "%d-way", ways);
  }
}

void DecodeCPUInfoAMD(CPUIDSource source, CPUIDInfo* info, uint32_t /*signature*/,
                      uint32_t ebx, uint32_t /*edx*/) {
  if (info->family == 15) {
    info->family += info->ext_family;
    info->model += info->ext_model * 16;
  }
  uint32_t r[4];
  source(0x80000001, 0, r);
  const int b8 = ebx & 0xFF;
  const int b12 = r[EBX] & 0xFFF;
  int hi, lo;
  if (b12 == 0) {
    hi = b8 >> 5;
    lo = b8 & 0x1F;
  } else {
    hi = b12 >> 8;
    lo = b12 & 0xFF;
  }
  const int nn = (2 * lo + 38) % 100;
  char model_number[8];
  snprintf(model_number, sizeof(model_number), "%d%d ", nn / 10, nn % 10);

  source(0x80000005, 0, r);
  if (info->family >= 6) {
    info->dtlb_text.append("L1 ");
    info->itlb_text.append("L1 ");
  }
  Appendf(&info->dtlb_text, "dTLB: %d entries, ", GetBits(r[EBX], 24, 16));
  AppendWays(&info->dtlb_text, static_cast<int>(r[EBX] >> 24), 255);
  Appendf(&info->itlb_text, "iTLB: %d entries, ", GetBits(r[EBX], 8, 0));
  AppendWays(&info->itlb_text, GetBits(r[EBX], 16, 8), 255);
  if (info->family >= 6) {
    info->itlb_text.append(" for 4KB pages\n");
    info->dtlb_text.append(" for 4KB pages\n");
    Appendf(&info->dtlb_text, "         %d entries, ", GetBits(r[EAX], 24, 16));
    AppendWays(&info->dtlb_text, static_cast<int>(r[EAX] >> 24), 255);
    info->dtlb_text.append(" for 2MB/4MB pages");
    Appendf(&info->itlb_text, "         %d entries, ", GetBits(r[EAX], 8, 0));
    AppendWays(&info->itlb_text, GetBits(r[EAX], 16, 8), 255);
    info->itlb_text.append(" for 2MB/4MB pages");
  }
  info->l1_size_kb = static_cast<int>(r[ECX] >> 24);
  info->l1_assoc = GetBits(r[ECX], 24, 16);
  info->l1_line_size = GetBits(r[ECX], 8, 0);
  info->l1d_text.clear();
  Appendf(&info->l1d_text, "L1 D-cache: %dKB, ", info->l1_size_kb);
  AppendWays(&info->l1d_text, info->l1_assoc, 255);
  Appendf(&info->l1d_text, ", %d byte line", info->l1_line_size);
  info->l1i_text.clear();
  Appendf(&info->l1i_text, "L1 I-cache: %dKB, ", static_cast<int>(r[EDX] >> 24));
  AppendWays(&info->l1i_text, GetBits(r[EDX], 24, 16), 255);
  Appendf(&info->l1i_text, ", %d byte line", GetBits(r[EDX], 8, 0));

  source(0x80000006, 0, r);
  if (info->family >= 6) {
    Appendf(&info->dtlb_text, "\nL2 dTLB: %d entries, ", GetBits(r[EBX], 28, 16));
    AppendWays(&info->dtlb_text, DecodeAMDAssociativity(static_cast<int>(r[EBX] >> 28)), -1);
    info->dtlb_text.append(" for 4KB pages\n");
    Appendf(&info->itlb_text, "\nL2 iTLB: %d entries, ", GetBits(r[EBX], 12, 0));
    AppendWays(&info->itlb_text, DecodeAMDAssociativity(GetBits(r[EBX], 16, 12)), -1);
    info->itlb_text.append(" for 4KB pages\n");
    Appendf(&info->dtlb_text, "         %d entries, ", GetBits(r[EAX], 28, 16));
    AppendWays(&info->dtlb_text, DecodeAMDAssociativity(static_cast<int>(r[EAX] >> 28)), -1);
    info->dtlb_text.append(" for 2MB/4MB pages");
    Appendf(&info->itlb_text, "         %d entries, ", GetBits(r[EAX], 12, 0));
    AppendWays(&info->itlb_text, DecodeAMDAssociativity(GetBits(r[EAX], 16, 12)), -1);
    info->itlb_text.append(" for 2MB/4MB pages");
  }
  info->l2_size_kb = static_cast<int>(r[ECX] >> 16);
  info->l2_assoc = DecodeAMDAssociativity(GetBits(r[ECX], 16, 12));
  info->l2_line_size = GetBits(r[ECX], 8, 0);
  info->l2_text.clear();
  Appendf(&info->l2_text, "L2 cache: %dKB, ", info->l2_size_kb);
  AppendWays(&info->l2_text, info->l2_assoc, -1);
  Appendf(&info->l2_text, ", %d byte line", info->l2_line_size);
  if (r[EDX] > 0xFFFF) {
    info->l3_size_kb = static_cast<int>(r[EDX] >> 18) * 512;
    info->l3_assoc = DecodeAMDAssociativity(GetBits(r[EDX], 16, 12));
    info->l3_line_size = GetBits(r[EDX], 8, 0);
    info->l3_text.clear();
    Appendf(&info->l3_text, "L3 cache: %dKB, ", info->l3_size_kb);
    AppendWays(&info->l3_text, info->l3_assoc, -1);
    Appendf(&info->l3_text, ", %d byte line", info->l3_line_size);
  }

  const int family = info->family;
  const int model = info->model;
  if (family == 6 || family == 7) {
    switch (model) {
      case 1: case 2: case 4: case 8: case 10: SetModel(info, kAthlon); break;
      case 3: case 7: SetModel(info, kDuron); break;
      case 6: SetModel(info, info->l2_size_kb < 256 ? kDuron : kAthlon); break;
      default: SetModel(info, kAMDGeneric); break;
    }
  } else if (family == 15) {
    SetModel(info, kOpteron);
    if (hi == 3 || hi == 4 || hi == 5) {
      info->name += hi == 3 ? " 1" : hi == 4 ? " 2" : " 8";
      info->name += model_number;
    } else {
      info->name += " Engineering Sample";
    }
  } else if (family == 16) {
    SetModel(info, model == 2 ? kBarcelona : model == 4 ? kShanghai
                   : model == 8 ? kIstanbul : kAMDGeneric);
  } else if (family == 21) {
    SetModel(info, model == 1 ? kInterlagos : kAMDGeneric);
  } else {
    SetModel(info, kAMDGeneric);
  }
}

const char* const kVendorIds[] = {
    "", "GenuineIntel", "AuthenticAMD", "CyrixInstead", "CentaurHauls",
    "NexGenDriven", "GenuineTMx86", "RISERISERISE", "UMC UMC UMC ",
};

void AppendRegister(std::string* s, uint32_t reg) {
  s->append(reinterpret_cast<const char*>(&reg), 4);
}

}  // namespace

void HardwareCPUID(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  __cpuid_count(leaf, subleaf, regs[EAX], regs[EBX], regs[ECX], regs[EDX]);
}

int DecodeAMDAssociativity(int encoded) {
  CHECK(encoded < 16);
  static const int kWays[16] = {0, 1, 2, 0, 4, 0, 8, 0, 16, 0, 32, 48, 64, 96, 128, -1};
  return kWays[encoded];
}

void FillCPUIDInfo(CPUIDSource source, int num_cpus, CPUIDInfo* info) {
  uint32_t r[4];
  source(0, 0, r);
  info->highest_eax = static_cast<int32_t>(r[EAX]);
  AppendRegister(&info->vendor_id, r[EBX]);
  AppendRegister(&info->vendor_id, r[EDX]);
  AppendRegister(&info->vendor_id, r[ECX]);
  for (int v = 1; v < 9; ++v) {
    if (info->vendor_id == kVendorIds[v]) info->vendor = v;
  }
  info->name = kVendorStrs[info->vendor];

  source(1, 0, r);
  const uint32_t signature = r[EAX], ebx = r[EBX], edx = r[EDX];
  info->stepping = r[EAX] & 0xF;
  info->model = (r[EAX] >> 4) & 0xF;
  info->family = (r[EAX] >> 8) & 0xF;
  info->ext_model = (r[EAX] >> 16) & 0xF;
  info->ext_family = (r[EAX] >> 20) & 0xFF;
  info->leaf1_ecx = r[ECX];
  info->leaf1_edx = r[EDX];
  if (info->vendor == CPUIDInfo::VENDOR_INTEL) {
    DecodeCPUInfoIntel(source, info, signature, ebx, edx);
  } else if (info->vendor == CPUIDInfo::VENDOR_AMD) {
    DecodeCPUInfoAMD(source, info, signature, ebx, edx);
  }

  if (num_cpus == 1) {
    info->num_cores = 1;
  } else if (info->contexts_per_core < 1) {
    info->num_cores = num_cpus;
  } else {
    info->num_cores = num_cpus / info->contexts_per_core;
  }
  info->smt_shift = 0;
  while ((1 << info->smt_shift) < info->contexts_per_core) info->smt_shift++;

  source(0x80000000, 0, r);
  const uint32_t highest_extended = r[EAX];
  if (highest_extended >= 0x80000004) {
    for (uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
      source(leaf, 0, r);
      for (int reg = EAX; reg <= EDX; reg++) AppendRegister(&info->brand, r[reg]);
    }
  }
  info->physical_bits = 0;
  info->virtual_bits = 0;
  if (highest_extended >= 0x80000008) {
    source(0x80000008, 0, r);
    info->physical_bits = r[EAX] & 0xFF;
    info->virtual_bits = (r[EAX] >> 8) & 0xFF;
  }
  if (info->highest_eax >= 7) {
    source(7, 0, r);
    info->leaf7_ebx = r[EBX];
    info->leaf7_ecx = r[ECX];
  }
}

std::string InfoString(const CPUIDInfo& info) {
  std::string out = info.name + "\n";
  Appendf(&out, "family: %d model: %d stepping: %d\n", info.family, info.model, info.stepping);
  Appendf(&out, "implemented physical bits: %d\n", info.physical_bits);
  Appendf(&out, "implemented virtual bits: %d\n", info.virtual_bits);
  for (const std::string* text : {&info.l1i_text, &info.l1d_text, &info.l2_text, &info.l3_text,
                                  &info.itlb_text, &info.dtlb_text}) {
    if (!text->empty()) out += *text + "\n";
  }
  return out;
}

std::string CompactInfoString(const CPUIDInfo& info) {
  if (info.model_kind == 0) return "";
  std::string out = info.name;
  if (info.num_cores > 1) Appendf(&out, " (%d cores)", info.num_cores);
  struct Level {
    const char* label;
    int size;
    int line;
    const char* unit;
  };
  const Level levels[] = {{" dL1:", info.l1_size_kb, info.l1_line_size, "KB"},
                          {" dL2:", info.l2_size_kb, info.l2_line_size, "KB"},
                          {" dL3:", info.l3_size_kb, info.l3_line_size, "MB"}};
  for (int i = 0; i < 3; i++) {
    if (levels[i].size == -1) continue;
    Appendf(&out, "%s%d%s", levels[i].label, i == 2 ? levels[i].size / 1024 : levels[i].size,
            levels[i].unit);
    if (levels[i].line != 64) Appendf(&out, "/%dB", levels[i].line);
  }
  return out;
}

}  // namespace cpuid_internal
}  // namespace base
