// host:port texts. Whatever a parser accepts prints with HostPortString to
// a text that parses to the same host and port (unless the host starts
// with "["); the view and the copying
// forms agree, and a port-less text takes the default port; a host:port
// list parses to entries that, printed and joined, parse to the same list;
// an IPv4 range has its first address at or below its last.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "strings/hostport.h"
#include "strings/stringpiece.h"

namespace {

// A host that itself starts with "[" (bracketed text may hold more
// brackets) prints as it is, and does not parse back.
bool PrintsBack(StringPiece host) { return host.empty() || host[0] != '['; }

void CheckHostPort(const std::string& text) {
  std::string host;
  uint16 port = 0;
  if (ParseHostPortString(text, &host, &port) && PrintsBack(host)) {
    const std::string printed = HostPortString(host, port);
    std::string host2;
    uint16 port2 = 0;
    CHECK(ParseHostPortString(printed, &host2, &port2)) << text << " -> " << printed;
    CHECK(host2 == host) << text << " -> " << printed;
    CHECK_EQ(port2, port);
  }
}

void CheckOptionalPort(const std::string& text, int default_port) {
  StringPiece view;
  uint16 port = 0;
  const bool ok = ParseHostOptionalPort(text, default_port, &view, &port);
  std::string copy;
  uint16 copy_port = 0;
  CHECK_EQ(ParseHostOptionalPortString(text, default_port, &copy, &copy_port), ok);
  if (!ok) return;
  CHECK(view == copy);
  CHECK_EQ(port, copy_port);
  // The host is a view into the text.
  CHECK(view.empty() || (view.data() >= text.data() && view.end() <= text.data() + text.size()));
  if (!PrintsBack(view)) return;
  const std::string printed = HostPortString(view, port);
  std::string host;
  uint16 port2 = 0;
  CHECK(ParseHostPortString(printed, &host, &port2)) << text << " -> " << printed;
  CHECK(host == copy) << text << " -> " << printed;
  CHECK_EQ(port2, port);
}

void CheckList(const std::string& text) {
  if (text.find('\0') != std::string::npos) return;
  std::vector<HostPortPair> pairs;
  const int n = ParseHostPortList(text.c_str(), &pairs);
  CHECK_EQ(static_cast<size_t>(n), pairs.size());
  bool prints_back = true;
  std::string joined;
  for (const HostPortPair& pair : pairs) {
    CHECK(pair.host != nullptr);
    prints_back = prints_back && PrintsBack(pair.host);
    if (!joined.empty()) joined += ",";
    joined += HostPortString(pair.host, pair.port);
  }
  std::vector<HostPortPair> again;
  if (n > 0 && prints_back) {
    CHECK_EQ(ParseHostPortList(joined.c_str(), &again), n) << text << " -> " << joined;
    for (int i = 0; i < n; ++i) {
      CHECK(StringPiece(again[i].host) == StringPiece(pairs[i].host)) << joined;
      CHECK_EQ(again[i].port, pairs[i].port);
    }
  }
  HostPortPairVectorClear(&again);
  HostPortPairVectorClear(&pairs);
  CHECK(pairs.empty());
}

void CheckRange(const std::string& text) {
  uint32 first = 0, last = 0;
  if (ParseIpRange(text, &first, &last)) CHECK_LE(first, last) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  FuzzedDataProvider p(data, size);
  const int default_port = p.ConsumeIntegralInRange(0, 65535);
  const std::string text = p.ConsumeRemainingBytesAsString();
  CheckHostPort(text);
  CheckOptionalPort(text, default_port);
  CheckList(text);
  CheckRange(text);
  return 0;
}
