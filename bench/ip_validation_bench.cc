// Per-connection address lookups of the network layer:
//   - SuffixAndPortMap::LookupByIPAndPort over 10k rules (2500 IPv4
//     addresses with three ports each and a port-less rule each, and a
//     default), with its four fallbacks, against the same fallbacks over a
//     std::unordered_map keyed by address and port (libstdc++). Half the
//     probes hit an exact rule, a quarter fall back to the port-less rule,
//     a quarter to the default. Both must agree on every probe.
#include <arpa/inet.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "bench/inputs.h"
#include "net/httpsconnection/suffix_and_port_map.h"
#include "net/util/ipaddress.h"

namespace {


constexpr size_t kProbes = 1 << 16;
constexpr int kAddresses = 2500;
constexpr uint16_t kPorts[] = {443, 8443, 9443};

// The baseline: the lookup order of the map over exact (address, port)
// keys, with port 0 and address 0 as the fallbacks.
class ExactRules {
 public:
  void Add(uint32_t address, uint16_t port, const int* value) {
    rules_.emplace(Key(address, port), value);
  }
  const int* Lookup(uint32_t address, uint16_t port) const {
    for (const uint64_t key : {Key(address, port), Key(address, 0), Key(0, port), Key(0, 0)}) {
      const auto it = rules_.find(key);
      if (it != rules_.end()) return it->second;
    }
    return nullptr;
  }

 private:
  static uint64_t Key(uint32_t address, uint16_t port) {
    return (uint64_t{address} << 16) | port;
  }
  std::unordered_map<uint64_t, const int*> rules_;
};

void LookupByIPAndPort() {
  bench::Values values(64);
  static int data[kAddresses * 4 + 1];
  SuffixAndPortMap<const int*> map;
  ExactRules exact;
  std::vector<uint32_t> addresses;
  int next = 0;
  while (addresses.size() < kAddresses) {
    // 10.0.0.0/8, distinct.
    const uint32_t address = 0x0a000000u | static_cast<uint32_t>(values.Next() & 0xffffff);
    const IPAddress ip = HostUInt32ToIPAddress(address);
    if (!map.AddIPSuffixMaskAndPort(ip, 32, "", 0, &data[next])) continue;
    exact.Add(address, 0, &data[next++]);
    for (uint16_t port : kPorts) {
      map.AddIPSuffixMaskAndPort(ip, 32, "", port, &data[next]);
      exact.Add(address, port, &data[next++]);
    }
    addresses.push_back(address);
  }
  map.AddDefault(&data[next]);
  exact.Add(0, 0, &data[next]);

  std::vector<IPAddress> probe_ips(kProbes);
  std::vector<uint32_t> probe_addresses(kProbes);
  std::vector<uint16_t> probe_ports(kProbes);
  for (size_t i = 0; i < kProbes; ++i) {
    const uint64_t kind = values.Next() % 4;
    uint32_t address = addresses[values.Next() % kAddresses];
    uint16_t port = kPorts[values.Next() % 3];
    if (kind == 2) port = 80;                                   // the port-less rule
    if (kind == 3) address = static_cast<uint32_t>(values.Next()) | 0x80000000u;  // the default
    probe_addresses[i] = address;
    probe_ports[i] = port;
    probe_ips[i] = HostUInt32ToIPAddress(address);
  }
  for (size_t i = 0; i < kProbes; ++i) {
    const int* ours = nullptr;
    map.LookupByIPAndPort(probe_ips[i], probe_ports[i], &ours);
    if (ours != exact.Lookup(probe_addresses[i], probe_ports[i])) {
      fprintf(stderr, "ip_validation_bench: ours and the baseline disagree on %s port %d\n",
              probe_ips[i].ToString().c_str(), probe_ports[i]);
      exit(1);
    }
  }
  bench::CompareWithAllocations(
      "SuffixAndPortMap::LookupByIPAndPort, 10k rules",
      [&](int64_t n) {
        const int* out;
        for (int64_t i = 0; i < n; ++i) {
          const size_t k = static_cast<size_t>(i) % kProbes;
          bench::DoNotOptimize(map.LookupByIPAndPort(probe_ips[k], probe_ports[k], &out));
          bench::DoNotOptimize(out);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const size_t k = static_cast<size_t>(i) % kProbes;
          bench::DoNotOptimize(exact.Lookup(probe_addresses[k], probe_ports[k]));
        }
      },
      kProbes);
}

}  // namespace

int main() {
  LookupByIPAndPort();
  return 0;
}
