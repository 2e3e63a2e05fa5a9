// Free functions over the platform's cpu_set_t, the 1024-CPU scheduler
// affinity mask: building, combining, comparing and counting sets, and
// converting them to and from hexadecimal text ("0x10" is {4}) and a
// 64-bit mask. Sets are plain 128-byte values; nothing here allocates for
// them. Pure functions of their arguments; cpu_set_all is read-only.
//
//   cpu_set_t set = util_os_core::HexStringToCpuSet("0xf");   // {0..3}
//   util_os_core::CpuSetInsert(8, &set);
//   LOG(INFO) << set;                                          // 0x10f
#ifndef UTIL_OS_CORE_CPU_SET_H_
#define UTIL_OS_CORE_CPU_SET_H_

#include <sched.h>

#include <iosfwd>
#include <string>

#include "base/integral_types.h"

namespace proto2 {
template <typename Element>
class RepeatedField;
}  // namespace proto2

namespace util_os_core {

// All 1024 CPUs of the mask (not the machine's online CPUs).
extern const cpu_set_t cpu_set_all;

void CpuSetClear(cpu_set_t* set);
cpu_set_t CpuSetMakeEmpty();
// cpu_id in [0, 1024), else a CHECK failure.
void CpuSetInsert(int cpu_id, cpu_set_t* set);
bool CpuSetContains(int cpu_id, const cpu_set_t* set);
bool CpuSetContains(int cpu_id, const cpu_set_t& set);

// Word by word; result may be an operand. Return result.
cpu_set_t* CpuSetAnd(cpu_set_t* result, const cpu_set_t* a, const cpu_set_t* b);
cpu_set_t* CpuSetOr(cpu_set_t* result, const cpu_set_t* a, const cpu_set_t* b);
cpu_set_t* CpuSetXor(cpu_set_t* result, const cpu_set_t* a, const cpu_set_t* b);

// result = set without the CPUs of subset; removed (when not null) = set
// AND subset.
void CpuSetClearSubset(const cpu_set_t* set, const cpu_set_t* subset,
                       cpu_set_t* result, cpu_set_t* removed);
void CpuSetClearSubset(const cpu_set_t* set, const cpu_set_t* subset,
                       cpu_set_t* result);

bool CpuSetTestEqual(const cpu_set_t* a, const cpu_set_t* b);
bool CpuSetTestEqual(const cpu_set_t& a, const cpu_set_t& b);
bool CpuSetTestEmpty(const cpu_set_t* set);
bool CpuSetTestEmpty(const cpu_set_t& set);
int CpuSetCountCpus(const cpu_set_t* set);

// Orders sets as 1024-bit numbers, CPU n weighing 2^n: -1, 0 or 1.
int CpuSetCompare(const cpu_set_t* left, const cpu_set_t* right);

// For ordered containers of sets.
struct CpuSetLessThan {
  bool operator()(const cpu_set_t& a, const cpu_set_t& b) const {
    return CpuSetCompare(&a, &b) < 0;
  }
};

// Lowercase hexadecimal without leading zeros ("0" for the empty set),
// with "0x" in front when prefix is set.
std::string CpuSetToHexString(const cpu_set_t* set, bool prefix);
std::string CpuSetToHexString(const cpu_set_t* set);
// Parses hexadecimal text with an optional 0x or 0X; digits naming CPUs
// above 1023 are accepted and ignored. On failure returns false and leaves
// *set as it was.
bool HexStringToCpuSet(const std::string& text, cpu_set_t* set);
// As above; text that does not parse is FATAL.
cpu_set_t HexStringToCpuSet(const std::string& text);

// CPU i for each set bit i of mask.
void UInt64ToCpuSet(uint64 mask, cpu_set_t* set);
cpu_set_t UInt64ToCpuSet(uint64 mask);

// The set as 64-bit words, word g holding CPUs 64g to 64g + 63, up to the
// highest non-empty word; the empty set gives no words.
void CpuSetToProto2(const cpu_set_t& set,
                    proto2::RepeatedField<unsigned long long>* words);
// The set the words describe; a bit naming a CPU above 1023 fails the
// CPU-number check.
cpu_set_t Proto2ToCpuSet(const proto2::RepeatedField<unsigned long long>& words);

}  // namespace util_os_core

// Writes CpuSetToHexString with the prefix.
std::ostream& operator<<(std::ostream& os, const cpu_set_t& set);

#endif  // UTIL_OS_CORE_CPU_SET_H_
