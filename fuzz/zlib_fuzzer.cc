// ZLib and its gzip framing: the gzip header parser finds the same end of
// a header whether it is fed at once or a byte at a time, as the header
// test says; every zlib or single-member gzip stream the zlib library
// decodes in full, the wrapper decodes to the same bytes, at once and in
// chunks, and so does the HTTP layer's gunzip of an I/O buffer, which
// otherwise leaves the buffer as it was or empty; any bytes compressed by
// the wrapper in either format (or gzipped in a buffer) decode back, by
// the wrapper and by the zlib library, with the length the gzip trailer
// announces.
#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/commandlineflags_declare.h"
#include "base/gzipheader.h"
#include "base/logging.h"
#include "fuzz/zlib_reference.h"
#include "iobuffer/iobuffer.h"
#include "net/httpconnection/zlibpool.h"
#include "util/compression/zlib.h"

DECLARE_int32(minloglevel);

namespace {

constexpr size_t kMaxOutput = 256 << 10;

const Bytef* Bytes(const std::string& s) { return reinterpret_cast<const Bytef*>(s.data()); }

void CheckHeader(const std::string& bytes) {
  GZipHeader whole;
  const char* end = nullptr;
  const GZipHeader::Status status =
      whole.ReadMore(bytes.data(), static_cast<int>(bytes.size()), &end);
  CHECK_EQ(ZLib::HasGzipHeader(bytes.data(), static_cast<int>(bytes.size())),
           status == GZipHeader::kHeaderComplete);

  GZipHeader bytewise;
  GZipHeader::Status step = GZipHeader::kHeaderIncomplete;
  const char* step_end = nullptr;
  size_t i = 0;
  for (; i < bytes.size() && step == GZipHeader::kHeaderIncomplete; ++i) {
    step = bytewise.ReadMore(bytes.data() + i, 1, &step_end);
  }
  if (bytes.empty()) step = bytewise.ReadMore(bytes.data(), 0, &step_end);
  CHECK_EQ(step, status);
  if (status == GZipHeader::kHeaderComplete) CHECK(step_end == end);
}

// The zlib library's inflate, at most kMaxOutput bytes.
bool Reference(const std::string& stream, int window_bits, std::string* out,
               bool trailing = false) {
  return fuzzing::ZlibInflate(stream, window_bits, kMaxOutput, out, trailing);
}

void CheckDecoding(const std::string& stream, bool gzip, size_t chunk) {
  std::string reference;
  if (!Reference(stream, gzip ? 16 + 15 : 15, &reference)) return;

  ZLib zlib;
  if (gzip) zlib.SetGzipHeaderMode();
  std::string out(kMaxOutput, '\0');
  uLongf length = out.size();
  CHECK_EQ(zlib.Uncompress(reinterpret_cast<Bytef*>(&out[0]), &length, Bytes(stream),
                           stream.size()),
           Z_OK);
  out.resize(length);
  CHECK(out == reference);

  ZLib chunked;
  if (gzip) chunked.SetGzipHeaderMode();
  std::string pieces;
  std::string piece(kMaxOutput, '\0');
  for (size_t at = 0; at < stream.size(); at += chunk) {
    const size_t n = std::min(chunk, stream.size() - at);
    uLongf piece_length = piece.size();
    const int r = chunked.UncompressChunk(reinterpret_cast<Bytef*>(&piece[0]), &piece_length,
                                          Bytes(stream) + at, n);
    CHECK(r == Z_OK || r == Z_STREAM_END) << r;
    pieces.append(piece.data(), piece_length);
  }
  CHECK(chunked.UncompressChunkDone());
  CHECK(pieces == reference);
}

// Writes the right CRC into a gzip header that announces one (FHCRC): the
// low 16 bits of the CRC-32 of the header bytes before it.
void SetHeaderCrc(std::string* stream) {
  const std::string& s = *stream;
  if (s.size() < 10 || (s[3] & 0x02) == 0) return;
  size_t at = 10;
  if ((s[3] & 0x04) != 0) {  // FEXTRA
    if (s.size() < at + 2) return;
    at += 2 + (static_cast<uint8_t>(s[at]) | static_cast<size_t>(static_cast<uint8_t>(s[at + 1])) << 8);
  }
  for (const int flag : {0x08, 0x10}) {  // FNAME, FCOMMENT: ended by a NUL
    if ((s[3] & flag) == 0) continue;
    const size_t nul = at < s.size() ? s.find('\0', at) : std::string::npos;
    if (nul == std::string::npos) return;
    at = nul + 1;
  }
  if (s.size() < at + 2) return;
  const uLong crc = crc32(0, Bytes(s), static_cast<uInt>(at));
  (*stream)[at] = static_cast<char>(crc & 0xff);
  (*stream)[at + 1] = static_cast<char>((crc >> 8) & 0xff);
}

void CheckGunzip(const std::string& stream) {
  IOBuffer body(1024, 16, 0);
  body.WriteString(stream);
  const bool ok = ZLibPool::Gunzip(&body, kMaxOutput);
  const std::string left = body.ReadAtMost(-1).ToString();
  // Our gzip header reader drops the reserved flag bits and skips the
  // header's CRC without complaint; zlib refuses both, so it reads the
  // stream with the bits cleared and the CRC made right.
  std::string cleared = stream;
  if (cleared.size() > 3) cleared[3] = static_cast<char>(cleared[3] & 0x1f);
  SetHeaderCrc(&cleared);
  std::string reference;
  if (Reference(cleared, 16 + 15, &reference) && reference.size() <= kMaxOutput) CHECK(ok);
  if (ok) {
    CHECK(Reference(cleared, 16 + 15, &reference, true));
    CHECK(left == reference);
  } else {
    CHECK(left.empty() || left == stream);
  }

  IOBuffer round(1024, 16, 0);
  round.WriteString(stream);
  CHECK(ZLibPool::Gzip(&round));
  CHECK(ZLibPool::Gunzip(&round, stream.size() + 1));
  CHECK(round.ReadAtMost(-1) == stream);
}

void CheckRoundTrip(const std::string& bytes, bool gzip, int level) {
  ZLib zlib;
  if (gzip) zlib.SetGzipHeaderMode();
  zlib.SetCompressionLevel(level);
  std::string packed(ZLib::MinCompressbufSize(bytes.size()) + (gzip ? 18 : 0), '\0');
  uLongf packed_length = packed.size();
  CHECK_EQ(zlib.Compress(reinterpret_cast<Bytef*>(&packed[0]), &packed_length, Bytes(bytes),
                         bytes.size()),
           Z_OK);
  packed.resize(packed_length);
  if (gzip) {
    CHECK(ZLib::HasGzipHeader(packed.data(), static_cast<int>(packed.size())));
    CHECK_EQ(ZLib::GzipUncompressedLength(Bytes(packed), packed.size()), bytes.size());
  }

  std::string back(bytes.size() + 1, '\0');
  uLongf back_length = back.size();
  CHECK_EQ(zlib.Uncompress(reinterpret_cast<Bytef*>(&back[0]), &back_length, Bytes(packed),
                           packed.size()),
           Z_OK);
  back.resize(back_length);
  CHECK(back == bytes);

  std::string reference;
  CHECK(Reference(packed, gzip ? 16 + 15 : 15, &reference));
  CHECK(reference == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The HTTP layer's gunzip logs each refused body.
  FLAGS_minloglevel = 3;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  FuzzedDataProvider provider(data, size);
  const bool gzip = provider.ConsumeBool();
  const int level = provider.ConsumeIntegralInRange(0, 9);
  const size_t chunk = provider.ConsumeIntegralInRange(1, 64);
  const std::string rest = provider.ConsumeRemainingBytesAsString();
  CheckHeader(rest);
  CheckDecoding(rest, gzip, chunk);
  CheckGunzip(rest);
  CheckRoundTrip(rest, gzip, level);
  return 0;
}
