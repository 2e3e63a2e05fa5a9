#include "strings/hostport.h"

#include <stdlib.h>
#include <string.h>

#include "strings/ascii_ctype.h"
#include "strings/numbers.h"
#include "strings/strcat.h"

std::string HostPortString(StringPiece host, uint16 port) {
  if (host.data() == nullptr) return StrCat("(null):", port);
  if (host.empty() || host[0] == '[' || host.find(':') == StringPiece::npos) {
    return StrCat(host, ":", port);
  }
  return StrCat("[", host, "]:", port);
}

bool ParseHostOptionalPort(StringPiece text, int default_port, StringPiece* host,
                           uint16* port) {
  StringPiece host_text;
  StringPiece port_text;
  bool has_port = false;
  if (!text.starts_with("[")) {
    const StringPiece::size_type colon = text.find(':');
    if (colon == StringPiece::npos || text.find(':', colon + 1) != StringPiece::npos) {
      host_text = text;
    } else {
      host_text = text.substr(0, colon);
      port_text = text.substr(colon + 1);
      if (port_text.empty()) return false;
      has_port = true;
    }
  } else {
    const StringPiece::size_type close = text.rfind(']');
    if (close == StringPiece::npos) return false;
    const StringPiece rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':' || rest.size() == 1) return false;
      port_text = rest.substr(1);
      has_port = true;
    }
    host_text = text.substr(1, close - 1);
    if (host_text.find(':') == StringPiece::npos) return false;
  }
  uint32 value = 0;
  if (!has_port) {
    if (default_port < 0 || default_port > 65535) return false;
    value = static_cast<uint32>(default_port);
  } else {
    for (char c : port_text) {
      if (!ascii_isdigit(c)) return false;
      value = value * 10 + static_cast<uint32>(c - '0');
      if (value > 65535) return false;
    }
  }
  *host = host_text;
  *port = static_cast<uint16>(value);
  return true;
}

bool ParseHostOptionalPortString(StringPiece text, int default_port, std::string* host,
                                 uint16* port) {
  StringPiece host_view;
  if (!ParseHostOptionalPort(text, default_port, &host_view, port)) return false;
  host->assign(host_view.data(), static_cast<size_t>(host_view.size()));
  return true;
}

bool ParseHostPortString(StringPiece text, std::string* host, uint16* port) {
  return ParseHostOptionalPortString(text, -1, host, port);
}

int ParseHostPortList(const char* list, std::vector<HostPortPair>* pairs) {
  if (list == nullptr) return 0;
  std::string copy = list;
  int count = 0;
  char* cursor = &copy[0];
  while (char* piece = strsep(&cursor, " \t\n,")) {
    if (*piece == '\0') continue;
    std::string host;
    uint16 port;
    if (!ParseHostPortString(piece, &host, &port)) {
      HostPortPairVectorClear(pairs);
      return 0;
    }
    ++count;
    if (pairs != nullptr) pairs->emplace_back(strdup(host.c_str()), port);
  }
  return count;
}

void HostPortPairVectorClear(std::vector<HostPortPair>* pairs) {
  if (pairs == nullptr) return;
  for (HostPortPair& pair : *pairs) free(const_cast<char*>(pair.host));
  pairs->clear();
}

namespace {

bool ParseIpComponent(StringPiece text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  const std::string s = text.ToString();
  char* end;
  const int32 v = strto32(s.c_str(), &end, 10);
  *value = v > 255 ? 255 : v;
  return v >= 0 && end == s.c_str() + s.size();
}

bool ParseIpQuarduple(StringPiece text, uint32 wildcard, uint32* address) {
  uint32 result = 0;
  for (int i = 0; i < 4; ++i) {
    const StringPiece::size_type dot = text.find('.');
    const StringPiece component = text.substr(0, dot);
    if (component.empty()) return false;
    int value;
    if (component == "*") {
      value = static_cast<int>(wildcard);
    } else if (!ParseIpComponent(component, &value)) {
      return false;
    }
    result = result * 256 + static_cast<uint32>(value);
    if (i < 3) {
      if (dot == StringPiece::npos) return false;
      text.remove_prefix(static_cast<stringpiece_ssize_type>(dot) + 1);
    } else if (dot != StringPiece::npos && dot + 1 != static_cast<StringPiece::size_type>(text.size())) {
      return false;  // only one trailing "." may follow the last component
    }
  }
  *address = result;
  return true;
}

}  // namespace

bool ParseIpRange(const std::string& text, uint32* first, uint32* last) {
  const std::string::size_type dash = text.find('-');
  if (dash != std::string::npos) {
    const StringPiece view(text);
    return ParseIpQuarduple(view.substr(0, dash), 0, first) &&
           ParseIpQuarduple(view.substr(dash + 1), 255, last) && *last >= *first;
  }
  const std::string::size_type slash = text.find('/');
  if (slash != std::string::npos) {
    const StringPiece view(text);
    uint32 address;
    int length;
    if (!ParseIpQuarduple(view.substr(0, slash), 0, &address) ||
        !ParseIpComponent(view.substr(slash + 1), &length) || length < 8 || length > 32) {
      return false;
    }
    const uint32 mask = length == 32 ? 0 : (uint32{1} << (32 - length)) - 1;
    *first = address & ~mask;
    *last = *first | mask;
    return true;
  }
  return ParseIpQuarduple(text, 0, first) && ParseIpQuarduple(text, 255, last);
}
