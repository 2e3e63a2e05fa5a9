// Name-service names and their DNS forms. Any text goes through every
// conversion and split; a DNS form made of a name is under the site
// domain, a name made of a DNS form is a lower-case "/wemra/" name. A
// cluster-task or generic name built from DNS-label parts (where the two
// forms say the same thing) converts to DNS and back to itself. A task
// list expands to at most kMaxExpandedWEMRANames names, as many as its
// ranges hold when they fit, and otherwise stays as written.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "net/util/wemrautil.h"
#include "strings/ascii_ctype.h"
#include "strings/case.h"
#include "strings/split.h"
#include "strings/strcat.h"
#include "strings/stringpiece.h"

namespace {

// A DNS label of lower-case letters, digits and "-" that starts with a
// letter. "vosk" followed by a non-word byte is left out: the way back
// takes any such label for the cluster zone.
std::string Label(FuzzedDataProvider* p) {
  static const char kRest[] = "abcdefghijklmnopqrstuvwxyz0123456789-";
  const size_t n = p->ConsumeIntegralInRange<size_t>(1, 8);
  std::string label(1, static_cast<char>('a' + p->ConsumeIntegralInRange(0, 25)));
  for (size_t i = 1; i < n; ++i) label += kRest[p->ConsumeIntegralInRange<size_t>(0, 36)];
  if (StringPiece(label).starts_with("vosk") && (label.size() == 4 || label[4] == '-')) {
    label[0] = 'w';
  }
  return label;
}

// A named port: a letter, then word bytes.
std::string Port(FuzzedDataProvider* p) {
  std::string port = Label(p);
  for (char& c : port) {
    if (c == '-') c = '_';
  }
  return port;
}

void CheckRoundTrip(FuzzedDataProvider* p) {
  const bool vosk = p->ConsumeBool();
  const int task = p->ConsumeIntegralInRange(0, 2147483647);
  const std::string port = p->ConsumeBool() ? Port(p) : std::string();
  const std::string cell = Label(p);
  std::string name;
  if (vosk) {
    const std::string user = Label(p);
    std::string job = Label(p);
    for (int n = p->ConsumeIntegralInRange(0, 3); n > 0; --n) StrAppend(&job, ".", Label(p));
    name = StrCat(GetWEMRA(LockServerName(cell), cell, user, job), "/", task);
  } else {
    name = StrCat("/wemra/", cell, "/ns/", Label(p));
    for (int n = p->ConsumeIntegralInRange(0, 3); n > 0; --n) StrAppend(&name, "/", Label(p));
    StrAppend(&name, "/", task);
  }
  if (!port.empty()) StrAppend(&name, ":", port);
  const std::string dns = WEMRAtoDNS(name);
  CHECK(!dns.empty()) << name;
  CHECK(DNStoWEMRA(dns) == name) << name << " -> " << dns << " -> " << DNStoWEMRA(dns);
}

void CheckConversions(const std::string& text) {
  const std::string dns = WEMRAtoDNS(text);
  if (!dns.empty()) {
    const StringPiece d(dns);
    CHECK(d.ends_with(StrCat(".vosk.", kWEMRADNSSiteDomain)) ||
          d.ends_with(StrCat(".ls.", kWEMRADNSSiteDomain)))
        << text << " -> " << dns;
  }
  const std::string name = DNStoWEMRA(text);
  if (!name.empty()) {
    CHECK(IsWEMRA(name)) << text << " -> " << name;
    std::string lower = name;
    LowerString(&lower);
    CHECK(name == lower) << text << " -> " << name;
  }
  const std::string ls = DNStoLS(text);
  if (!ls.empty()) CHECK(IsLS(ls)) << text << " -> " << ls;

  std::string a, b, c, d, e;
  int i, j;
  if (SplitVoskWEMRA(text, &a, &b, &c, &d, &i, &e)) CHECK(IsVoskWEMRA(text)) << text;
  if (SplitVoskJobWEMRA(text, &a, &b, &c, &d)) {
    CHECK(IsVoskWEMRA(text)) << text;
    CHECK(GetWEMRA(a, b, c, d) == text) << text;
  }
  if (SplitTendrelWEMRA(text, &a, &b, &c, &i, &j, &e)) CHECK(IsTendrelWEMRA(text)) << text;
}

// The names the list of a task specification holds when every piece of it
// is a number or a rising range of 32-bit numbers; 0 when a piece is not.
uint64_t ListedNames(StringPiece spec) {
  if (spec.size() < 2 || spec[0] != '{') return 0;
  uint64_t total = 0;
  for (StringPiece piece : strings::Split(spec.substr(1, spec.size() - 2), ":")) {
    const size_t dash = piece.find('-');
    const std::string first = piece.substr(0, dash).ToString();
    const std::string last = dash == StringPiece::npos ? first : piece.substr(dash + 1).ToString();
    // Digits only (the pattern saw to that); 32-bit values.
    if (first.size() > 10 || last.size() > 10) return 0;
    const uint64_t f = strtoull(first.c_str(), nullptr, 10);
    const uint64_t l = strtoull(last.c_str(), nullptr, 10);
    if (f > 0xFFFFFFFFu || l > 0xFFFFFFFFu || l < f) return 0;
    total += l - f + 1;
  }
  return total;
}

void CheckExpansion(const std::string& text) {
  std::vector<std::string> names;
  net_util_wemrautil::ExpandWEMRAOrCopy(text, &names);
  CHECK(!names.empty());
  CHECK_LE(names.size(), kMaxExpandedWEMRANames) << text;
  std::string dir, spec, port;
  if (!net_util_wemrautil::SplitWEMRA(text, &dir, &spec, &port)) {
    CHECK(names.size() == 1 && names[0] == text) << text;
    return;
  }
  const std::string suffix = port.empty() ? std::string() : ":" + port;
  const uint64_t listed = ListedNames(spec);
  if (listed == 0 || listed > kMaxExpandedWEMRANames) {
    CHECK_EQ(names.size(), 1u) << text;
    CHECK(names[0] == StrCat(dir, "/", spec, suffix)) << text << " -> " << names[0];
    return;
  }
  CHECK_EQ(names.size(), listed) << text;
  for (const std::string& n : names) {
    const StringPiece s(n);
    CHECK(s.starts_with(dir + "/") && s.ends_with(suffix)) << text << " -> " << n;
    const StringPiece task = s.substr(dir.size() + 1, s.size() - dir.size() - 1 - suffix.size());
    CHECK(!task.empty() && (task == "0" || task[0] != '0')) << text << " -> " << n;
    for (const char c : task) CHECK(ascii_isdigit(c)) << text << " -> " << n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  FuzzedDataProvider p(data, size);
  if (p.ConsumeBool()) {
    CheckRoundTrip(&p);
    return 0;
  }
  const std::string text = p.ConsumeRemainingBytesAsString();
  CheckConversions(text);
  CheckExpansion(text);
  return 0;
}
