// The gzip and zlib streams. Bytes written through GzipOutputStream, in
// writes and flushes of sizes the input chooses and as two members, read
// back through GzipInputStream over input blocks cut anywhere, with any
// decompressed block size, BackUp and Skip: the same bytes, and ByteCount
// always what was handed out (less what was backed up, plus what was
// skipped). The same stream with a byte changed and cut short, and the
// input's own bytes as a compressed stream, read without fault, ByteCount
// again equal to what was handed out.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "fuzz/fragments.h"
#include "net/proto2/io/public/gzip_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "strings/cord.h"
#include "strings/stringpiece.h"

namespace {

using proto2::io::GzipInputStream;
using proto2::io::GzipOutputStream;

// A step size and a flag out of each byte of plan, cycled.
struct Plan {
  std::string bytes;
  size_t next = 0;

  unsigned char Take() {
    if (bytes.empty()) return 0x7f;
    return static_cast<unsigned char>(bytes[next++ % bytes.size()]);
  }
};

// One member holding text: writes of the plan's sizes, with a flush after
// each write whose plan byte has the top bit.
std::string Compress(StringPiece text, const GzipOutputStream::Options& options, Plan* plan) {
  std::string compressed;
  proto2::io::StringOutputStream sink(&compressed);
  GzipOutputStream out(&sink, options);
  for (int64 at = 0; at < text.size();) {
    const unsigned char step = plan->Take();
    void* buffer;
    int size;
    CHECK(out.Next(&buffer, &size));
    CHECK_GT(size, 0);
    const int64 n = std::min<int64>({size, text.size() - at, 1 + (step & 0x7f) * 3});
    memcpy(buffer, text.data() + at, static_cast<size_t>(n));
    out.BackUp(size - static_cast<int>(n));
    at += n;
    CHECK_EQ(out.ByteCount(), at);
    if ((step & 0x80) != 0) CHECK(out.Flush());
  }
  CHECK(out.Close());
  return compressed;
}

// The compressed bytes as a Cord of blocks of the plan's sizes (1 to 16).
Cord Blocks(const std::string& compressed, Plan* plan) {
  std::string cuts;
  while (cuts.size() < compressed.size()) cuts += static_cast<char>(plan->Take());
  return fuzzing::FragmentedCord(compressed, cuts);
}

// Reads everything (at most about limit bytes), checking ByteCount at each
// step; plan bytes choose BackUp and, when skipped is given, Skip. Skipped
// bytes read as zeros and are marked in *skipped.
std::string ReadAll(GzipInputStream* in, Plan* plan, size_t limit, std::string* skipped) {
  std::string read;
  const void* data;
  int size;
  while (read.size() < limit) {
    const unsigned char step = plan->Take();
    if ((step & 0xc0) == 0xc0 && skipped != nullptr) {
      const int count = 1 + (step & 0x3f);
      const int64 before = in->ByteCount();
      const bool ok = in->Skip(count);
      const int64 n = in->ByteCount() - before;
      // A failed Skip has gone to the end.
      CHECK(ok ? n == count : n <= count) << n;
      read.append(static_cast<size_t>(n), '\0');
      skipped->resize(read.size(), 's');
      if (!ok) break;
      continue;
    }
    // Blocks may be empty (a flush leaves an empty deflate block); a stream
    // that handed them out without end would show as a timeout.
    if (!in->Next(&data, &size)) break;
    // A part of the block given back, never all of it, so that reading
    // gets on.
    const int keep =
        (step & 0xc0) == 0x40 && size > 1 ? size - std::min(size - 1, 1 + (step & 0x3f)) : size;
    read.append(static_cast<const char*>(data), static_cast<size_t>(keep));
    if (skipped != nullptr) skipped->resize(read.size(), '-');
    in->BackUp(size - keep);
    CHECK_EQ(in->ByteCount(), static_cast<int64>(read.size()));
  }
  CHECK_EQ(in->ByteCount(), static_cast<int64>(read.size()));
  return read;
}

// Whether read is text, but for the bytes marked skipped.
bool SameExceptSkipped(const std::string& text, const std::string& read,
                       const std::string& skipped) {
  if (text.size() != read.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (skipped[i] != 's' && read[i] != text[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  FuzzedDataProvider p(data, size);
  GzipOutputStream::Options options;
  options.format = p.ConsumeBool() ? GzipOutputStream::GZIP : GzipOutputStream::ZLIB;
  options.buffer_size = p.ConsumeIntegralInRange(0, 600);
  options.compression_level = p.ConsumeIntegralInRange(-1, 9);
  options.compression_strategy = p.ConsumeIntegralInRange(0, 4);
  const bool auto_format = p.ConsumeBool();
  const int read_buffer_size = p.ConsumeIntegralInRange(0, 600);
  const size_t first_member = p.ConsumeIntegralInRange<size_t>(0, 8192);
  const size_t mutate_at = p.ConsumeIntegral<uint16_t>();
  const unsigned char mutate_by = p.ConsumeIntegralInRange(1, 255);
  const size_t cut_at = p.ConsumeIntegral<uint16_t>();
  Plan plan{p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 32))};
  const std::string text = p.ConsumeRemainingBytesAsString();
  const GzipInputStream::Format format =
      auto_format ? GzipInputStream::AUTO : static_cast<GzipInputStream::Format>(options.format);

  const size_t split = std::min(first_member, text.size());
  const std::string compressed = Compress(StringPiece(text).substr(0, split), options, &plan) +
                                 Compress(StringPiece(text).substr(split), options, &plan);
  {
    const Cord blocks = Blocks(compressed, &plan);
    proto2::io::CordInputStream source(blocks);
    GzipInputStream in(&source, format, read_buffer_size);
    std::string skipped;
    const std::string read = ReadAll(&in, &plan, text.size() + 1, &skipped);
    CHECK(SameExceptSkipped(text, read, skipped))
        << text.size() << " bytes written, " << read.size() << " read: "
        << (in.ZlibErrorMessage() != nullptr ? in.ZlibErrorMessage() : "no zlib error");
  }

  // Damaged: one byte changed, the end cut off.
  std::string damaged = compressed;
  if (!damaged.empty()) damaged[mutate_at % damaged.size()] ^= static_cast<char>(mutate_by);
  damaged.resize(std::min(damaged.size(), cut_at));
  {
    proto2::io::ArrayInputStream source(damaged.data(), static_cast<int>(damaged.size()),
                                        1 + static_cast<int>(plan.Take() % 64));
    GzipInputStream in(&source, format, read_buffer_size);
    ReadAll(&in, &plan, 1 << 20, nullptr);
  }

  // The input's own bytes.
  {
    proto2::io::ArrayInputStream source(text.data(), static_cast<int>(text.size()),
                                        1 + static_cast<int>(plan.Take() % 64));
    GzipInputStream in(&source, format, read_buffer_size);
    ReadAll(&in, &plan, 1 << 20, nullptr);
  }
  return 0;
}
