// Lines out of an IOBuffer. Arbitrary bytes arrive in chunks of arbitrary
// sizes through every kind of append, between which the input mixes
// ReadLine (both forms), ReadHTTPLine, Unread and the pin; every result is
// the one a model of the whole stream gives (lines end at CR LF, LF or a
// lone CR; a CR that ends the data takes a LF appended next; an HTTP line
// runs to its LF), and the unread bytes are the stream's rest.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <deque>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "iobuffer/iobuffer.h"
#include "strings/memblock.h"
#include "strings/stringpiece.h"

namespace {

// The buffer's expected state: everything appended, the read offset, the
// length of the latest read (which Unread gives back), the pin and the LF
// that a CR ending the data makes the next append skip.
struct Model {
  std::string stream;
  size_t pos = 0;
  size_t last = 0;
  size_t pin = 0;
  bool pinned = false;
  bool pending_line_feed = false;

  void Append(const std::string& bytes) {
    stream += bytes;
    if (pending_line_feed && pos < stream.size()) {
      pending_line_feed = false;
      if (stream[pos] == '\n') {
        ++pos;
        ++last;
      }
    }
  }
  // The next line and whether there is one.
  bool ReadLine(std::string* line) {
    const size_t end = stream.find_first_of("\r\n", pos);
    if (end == std::string::npos) return false;
    *line = stream.substr(pos, end - pos);
    size_t consumed = end - pos + 1;
    if (stream[end] == '\r') {
      if (end + 1 == stream.size()) {
        pending_line_feed = true;
      } else if (stream[end + 1] == '\n') {
        ++consumed;
      }
    }
    pos += consumed;
    last = consumed;
    return true;
  }
  bool ReadHTTPLine(std::string* line, int* eol_length) {
    const size_t end = stream.find('\n', pos);
    if (end == std::string::npos) return false;
    *eol_length = end > pos && stream[end - 1] == '\r' ? 2 : 1;
    *line = stream.substr(pos, end + 1 - pos);
    last = end + 1 - pos;
    pos = end + 1;
    return true;
  }
  void Unread() {
    pos -= last;
    last = 0;
    pending_line_feed = false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  FuzzedDataProvider p(data, size);
  IOBuffer buffer(p.ConsumeIntegralInRange(0, 512), p.ConsumeIntegralInRange(0, 32),
                  p.ConsumeIntegralInRange(0, 256));
  Model model;
  std::deque<std::string> raw;  // the caller's memory of raw blocks
  while (p.remaining_bytes() > 0) {
    switch (p.ConsumeIntegralInRange(0, 7)) {
      case 0: {
        const std::string chunk = p.ConsumeBytesAsString(p.ConsumeIntegralInRange(0, 300));
        switch (p.ConsumeIntegralInRange(0, 3)) {
          case 0:
            buffer.WriteString(chunk);
            break;
          case 1:
            raw.push_back(chunk);
            buffer.AppendRawBlock(raw.back().data(), static_cast<int64>(chunk.size()));
            break;
          case 2:
            buffer.AppendMemBlock(new StringDataMemBlock(new std::string(chunk)));
            break;
          default: {
            IOBuffer other(128, 0, 0);
            other.WriteString(chunk);
            buffer.AppendIOBuffer(&other);
          }
        }
        model.Append(chunk);
        break;
      }
      case 1: {
        std::string want;
        const bool found = model.ReadLine(&want);
        const StringPiece line = buffer.ReadLine();
        CHECK_EQ(line.data() != nullptr, found);
        if (found) CHECK(line == want) << line << " vs " << want;
        break;
      }
      case 2: {
        std::string want;
        const bool found = model.ReadLine(&want);
        int len = -1;
        const char* line = buffer.ReadLine(&len);
        CHECK_EQ(line != nullptr, found);
        if (found) {
          CHECK(StringPiece(line, len) == want);
        } else {
          CHECK_EQ(len, 0);
        }
        break;
      }
      case 3: {
        std::string want;
        int want_eol = 0;
        const bool found = model.ReadHTTPLine(&want, &want_eol);
        int len = -1, eol = -1;
        const char* line = buffer.ReadHTTPLine(&len, &eol);
        CHECK_EQ(line != nullptr, found);
        if (found) {
          CHECK(StringPiece(line, len + eol) == want);
          CHECK_EQ(eol, want_eol);
        }
        break;
      }
      case 4:
        buffer.Unread();
        model.Unread();
        break;
      case 5:
        if (!model.pinned) {
          buffer.SetPin();
          model.pinned = true;
          model.pin = model.pos;
          model.last = 0;
        }
        break;
      case 6:
        buffer.UnreadToPin();
        if (model.pinned) {
          model.pos = model.pin;
          model.last = 0;
          model.pending_line_feed = false;
        }
        break;
      default:
        buffer.ClearPin();
        model.pinned = false;
        break;
    }
    CHECK_EQ(buffer.Length(), static_cast<int64>(model.stream.size() - model.pos));
  }
  CHECK(buffer.ToString() == model.stream.substr(model.pos));
  return 0;
}
