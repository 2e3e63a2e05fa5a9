#include "util/os/core/cpu_set.h"

#include <stdio.h>
#include <string.h>

#include <ostream>

#include "base/logging.h"
#include "net/proto2/public/repeated_field.h"

namespace util_os_core {

namespace {

constexpr int kWords = sizeof(cpu_set_t) / sizeof(uint64);
static_assert(kWords == 16, "cpu_set_t holds 1024 CPUs");

uint64* Words(cpu_set_t* set) { return reinterpret_cast<uint64*>(set); }
const uint64* Words(const cpu_set_t* set) {
  return reinterpret_cast<const uint64*>(set);
}

void CheckCpuId(int cpu_id) {
  CHECK(cpu_id >= 0) << "cpu_id is negative";
  CHECK(cpu_id < 1024) << "cpu_id is too large";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Constant-initialised, so usable by other libraries' static initialisers.
const cpu_set_t cpu_set_all = {{~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul,
                                ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul}};

void CpuSetClear(cpu_set_t* set) { memset(set, 0, sizeof(*set)); }

cpu_set_t CpuSetMakeEmpty() {
  cpu_set_t set;
  CpuSetClear(&set);
  return set;
}

void CpuSetInsert(int cpu_id, cpu_set_t* set) {
  CheckCpuId(cpu_id);
  Words(set)[cpu_id / 64] |= uint64{1} << (cpu_id % 64);
}

bool CpuSetContains(int cpu_id, const cpu_set_t* set) {
  CheckCpuId(cpu_id);
  return (Words(set)[cpu_id / 64] >> (cpu_id % 64)) & 1;
}

bool CpuSetContains(int cpu_id, const cpu_set_t& set) {
  return CpuSetContains(cpu_id, &set);
}

cpu_set_t* CpuSetAnd(cpu_set_t* result, const cpu_set_t* a, const cpu_set_t* b) {
  for (int i = 0; i < kWords; ++i) Words(result)[i] = Words(a)[i] & Words(b)[i];
  return result;
}

cpu_set_t* CpuSetOr(cpu_set_t* result, const cpu_set_t* a, const cpu_set_t* b) {
  for (int i = 0; i < kWords; ++i) Words(result)[i] = Words(a)[i] | Words(b)[i];
  return result;
}

cpu_set_t* CpuSetXor(cpu_set_t* result, const cpu_set_t* a, const cpu_set_t* b) {
  for (int i = 0; i < kWords; ++i) Words(result)[i] = Words(a)[i] ^ Words(b)[i];
  return result;
}

void CpuSetClearSubset(const cpu_set_t* set, const cpu_set_t* subset,
                       cpu_set_t* result, cpu_set_t* removed) {
  if (removed != nullptr) CpuSetAnd(removed, set, subset);
  cpu_set_t keep;
  CpuSetXor(&keep, &cpu_set_all, subset);
  CpuSetAnd(result, set, &keep);
}

void CpuSetClearSubset(const cpu_set_t* set, const cpu_set_t* subset,
                       cpu_set_t* result) {
  CpuSetClearSubset(set, subset, result, nullptr);
}

bool CpuSetTestEqual(const cpu_set_t* a, const cpu_set_t* b) {
  return memcmp(a, b, sizeof(cpu_set_t)) == 0;
}

bool CpuSetTestEqual(const cpu_set_t& a, const cpu_set_t& b) {
  return CpuSetTestEqual(&a, &b);
}

bool CpuSetTestEmpty(const cpu_set_t* set) {
  for (int i = 0; i < kWords; ++i) {
    if (Words(set)[i] != 0) return false;
  }
  return true;
}

bool CpuSetTestEmpty(const cpu_set_t& set) { return CpuSetTestEmpty(&set); }

int CpuSetCountCpus(const cpu_set_t* set) { return CPU_COUNT(set); }

int CpuSetCompare(const cpu_set_t* left, const cpu_set_t* right) {
  for (int i = kWords - 1; i >= 0; --i) {
    const uint64 l = Words(left)[i], r = Words(right)[i];
    if (l != r) return l > r ? 1 : -1;
  }
  return 0;
}

std::string CpuSetToHexString(const cpu_set_t* set, bool prefix) {
  const uint8* bytes = reinterpret_cast<const uint8*>(set);
  int last = 0;
  for (int k = 0; k < static_cast<int>(sizeof(cpu_set_t)); ++k) {
    if (bytes[k] != 0) last = k;
  }
  std::string text;
  text.reserve(2 * (last + 1) + 2);
  char digits[3];
  for (int k = last; k >= 0; --k) {
    snprintf(digits, sizeof(digits), "%02x", bytes[k]);
    text.append(digits, 2);
  }
  if (text[0] == '0') text.erase(0, 1);
  return prefix ? "0x" + text : text;
}

std::string CpuSetToHexString(const cpu_set_t* set) {
  return CpuSetToHexString(set, true);
}

bool HexStringToCpuSet(const std::string& text, cpu_set_t* set) {
  size_t begin = 0;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    begin = 2;
  }
  if (begin == text.size()) return false;
  cpu_set_t parsed = CpuSetMakeEmpty();
  int k = 0;
  for (size_t i = text.size(); i-- > begin; ++k) {
    const int value = HexValue(text[i]);
    if (value < 0) return false;
    if (k >= 256) continue;  // beyond CPU 1023
    Words(&parsed)[k / 16] |= static_cast<uint64>(value) << (4 * (k % 16));
  }
  *set = parsed;
  return true;
}

cpu_set_t HexStringToCpuSet(const std::string& text) {
  cpu_set_t set;
  if (!HexStringToCpuSet(text, &set)) {
    LOG(FATAL) << "Cannot parse hex string: " << text;
  }
  return set;
}

void UInt64ToCpuSet(uint64 mask, cpu_set_t* set) {
  CpuSetClear(set);
  Words(set)[0] = mask;
}

cpu_set_t UInt64ToCpuSet(uint64 mask) {
  cpu_set_t set;
  UInt64ToCpuSet(mask, &set);
  return set;
}

void CpuSetToProto2(const cpu_set_t& set,
                    proto2::RepeatedField<unsigned long long>* words) {
  words->Clear();
  int highest = -1;
  for (int g = kWords - 1; g >= 0; --g) {
    if (Words(&set)[g] != 0) {
      highest = g;
      break;
    }
  }
  for (int g = 0; g <= highest; ++g) words->Add(Words(&set)[g]);
}

cpu_set_t Proto2ToCpuSet(const proto2::RepeatedField<unsigned long long>& words) {
  cpu_set_t set = CpuSetMakeEmpty();
  for (int g = 0; g < words.size(); ++g) {
    for (uint64 bits = words.Get(g); bits != 0; bits &= bits - 1) {
      CpuSetInsert(64 * g + __builtin_ctzll(bits), &set);
    }
  }
  return set;
}

}  // namespace util_os_core

std::ostream& operator<<(std::ostream& os, const cpu_set_t& set) {
  return os << util_os_core::CpuSetToHexString(&set, true);
}
