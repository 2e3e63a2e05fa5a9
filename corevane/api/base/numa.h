// NumaUtil: which NUMA node each CPU belongs to, read once from the
// kernel's node files (/sys/devices/system/node/node<N>/cpulist), and
// memory bound to a node.
//
//   int node = NumaUtil::NodeOfCpu(cpu);          // -1 when unknown
//   void* p = NumaUtil::AllocOn(node, 1 << 20, /*strict=*/false);
//
// The map is built on first use; two threads may build it at the same time
// and store the same values. Nothing here allocates from the heap or locks.
#ifndef COREVANE_API_BASE_NUMA_H_
#define COREVANE_API_BASE_NUMA_H_

#include <stddef.h>

#include "base/atomicops.h"

namespace corevane {
namespace api {
namespace base {

class NumaUtil {
 public:
  // CPUs the map covers, and bits of the node mask given to mbind.
  static constexpr int kMaxCpus = 256;
  static constexpr int kMaxNodes = 256;
  static constexpr int kNumWords = kMaxNodes / 64;
  // Size of the path buffer, which then serves as the line buffer.
  static constexpr int kBufLen = 256;

  // Builds the map unless it was built (or failed) before.
  static void Init();

  // The result of the mapping: the number of nodes read, -1 on failure,
  // 0 before Init.
  static int Status() { return ::base::subtle::Acquire_Load(&initialized_); }

  // The node of cpu after Init, -1 when unknown or out of range.
  static int NodeOfCpu(int cpu);

  // len bytes of fresh anonymous memory bound to node: only that node when
  // strict, preferably that node otherwise. Null when the mapping fails or
  // node lies outside 0 to kMaxNodes - 1. A refused binding is fatal.
  static void* AllocOn(int node, size_t len, bool strict);

 private:
  friend class NumaUtilTestPeer;

  static void InitSlow();
  // Maps CPUs 0 to n - 1 into table; the number of nodes visited, or -1
  // (then every entry is -1).
  static int TryMap(int* table, int n);
  // Reads the cpulist of node into table; the CPUs it named (0 and *error
  // set on failure).
  static int ParseNode(int node, int* table, bool* error, int n);

  static Atomic32 node_map_[kMaxCpus];
  static Atomic32 initialized_;
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_NUMA_H_
