#include "util/vrisk/vrisk_compressor.h"

#include <string>

#include "util/vorl/singleton.h"
#include "util/vrisk/vrisk.h"

namespace util {
namespace compression {
namespace {

class VriskCompressorAdaptor : public Compressor {
 public:
  size_t Compress(const StringPiece& input, std::string* output) override {
    return Vrisk::Compress(input, output);
  }
  bool Uncompress(const StringPiece& input, std::string* output) override {
    return Vrisk::Uncompress(input, output);
  }
  size_t CompressStream(strings::ByteSource* source, strings::ByteSink* sink) override {
    return Vrisk::Compress(source, sink);
  }
  bool UncompressStream(strings::ByteSource* source, strings::ByteSink* sink) override {
    return Vrisk::Uncompress(source, sink);
  }
  size_t MaxCompressedLength(size_t n) override { return Vrisk::MaxCompressedLength(n); }
  bool GetUncompressedLength(const StringPiece& compressed, size_t* length) override {
    return Vrisk::GetUncompressedLength(compressed, length);
  }
  bool GetUncompressedLengthStream(strings::ByteSource* source, size_t* length) override {
    uint32_t v;
    if (!Vrisk::GetUncompressedLength(source, &v)) return false;
    *length = v;
    return true;
  }
};

}  // namespace

Compressor* VriskCompressor() { return Singleton<VriskCompressorAdaptor>::get(); }

}  // namespace compression
}  // namespace util
