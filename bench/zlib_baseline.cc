#include "bench/zlib_baseline.h"

#include <zlib.h>

namespace bench {

std::string ZlibCompress(const std::string& input, int level) {
  uLongf size = compressBound(input.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
            reinterpret_cast<const Bytef*>(input.data()), input.size(), level);
  out.resize(size);
  return out;
}

bool ZlibUncompressesTo(const std::string& packed, const std::string& input) {
  std::string out(input.size() + 1, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size,
                 reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK) {
    return false;
  }
  out.resize(size);
  return out == input;
}

}  // namespace bench
