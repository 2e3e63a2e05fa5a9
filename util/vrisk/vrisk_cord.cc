#include "util/vrisk/vrisk_cord.h"

#include "strings/cord_reader.h"
#include "util/vorl/stl_util.h"
#include "util/vrisk/vrisk_codec.h"
#include "util/vrisk/vrisk_stream_adaptors.h"

namespace vrisk {

bool Uncompress(const Cord& compressed, std::string* uncompressed) {
  CordReader reader(compressed);
  ByteSourceAdaptor source(&reader);
  uint32_t ulength;
  if (!GetUncompressedLength(&source, &ulength)) return false;
  if (ulength > uncompressed->max_size()) return false;
  STLStringResizeUninitialized(uncompressed, ulength);
  reader.Reset(compressed);
  ByteSourceAdaptor from_start(&reader);
  return RawUncompress(&from_start, uncompressed->empty() ? nullptr : &(*uncompressed)[0]);
}

bool Uncompress(const Cord& compressed, Cord* uncompressed) {
  uncompressed->Clear();
  CordReader reader(compressed);
  ByteSourceAdaptor source(&reader);
  CordByteSink cord_sink(uncompressed);
  ByteSinkAdaptor sink(&cord_sink);
  return Uncompress(&source, &sink);
}

Cord UncompressAsMuchAsPossible(Source* compressed) {
  Cord result;
  CordByteSink cord_sink(&result);
  ByteSinkAdaptor sink(&cord_sink);
  const size_t produced = UncompressAsMuchAsPossible(compressed, &sink);
  if (result.size() > produced) result.RemoveSuffix(result.size() - produced);
  return result;
}

bool IsValidCompressedBuffer(const Cord& compressed) {
  CordReader reader(compressed);
  ByteSourceAdaptor source(&reader);
  return IsValidCompressed(&source);
}

}  // namespace vrisk
