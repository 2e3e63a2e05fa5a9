#include "util/compression/flate/internal/inflate_ringbuffer.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace util {
namespace compression {
namespace inflate {
namespace {

TEST_CASE("ring buffer sizes") {
  struct Case {
    int lg_size;
    int buffer_size;
    int window;
  };
  const Case cases[] = {{0, 8192, 1}, {10, 8192, 1024}, {13, 8200, 8192},
                        {15, 32776, 32768}, {22, 4194312, 4194304}};
  for (const Case& c : cases) {
    CAPTURE(c.lg_size);
    RingBuffer ring;
    ring.Init(c.lg_size);
    EXPECT_EQ(ring.buffer_size(), c.buffer_size);
    EXPECT_EQ(ring.window_size(), c.window);
    EXPECT_EQ(ring.GetDictSize(), 0u);
  }
  EXPECT_DEATH(RingBuffer().Init(23), "Check failed: lg_size >= 0 && lg_size <= 22 ");
}

TEST_CASE("a dictionary longer than the buffer keeps its last buffer-size bytes") {
  RingBuffer ring;
  ring.Init(10);
  std::string dict(10000, '\0');
  for (size_t i = 0; i < dict.size(); ++i) dict[i] = static_cast<char>(i * 7);
  ring.SetDict(dict.data(), static_cast<int>(dict.size()));
  EXPECT_EQ(ring.GetDictSize(), 1024u);
  std::string window(1024, '\0');
  size_t length = 0;
  EXPECT_EQ(ring.GetDict(&window[0], window.size(), &length), 0);
  EXPECT_EQ(window, dict.substr(dict.size() - 1024));
  // Only before any output.
  ring.WriteBlock("x", 1);
  EXPECT_DEATH(ring.SetDict("x", 1), "Check failed: buffer_ != nullptr && next_ == buffer_ ");
}

TEST_CASE("output leaves when the buffer fills and on Flush; dictionary bytes never do") {
  RingBuffer ring;
  ring.Init(0);
  std::string out;
  FlateStringOut sink(&out, 1 << 20);
  ring.SetFlateOut(&sink);
  ring.SetDict("dict", 4);
  ring.WriteBlock(std::string(10000, 'a').data(), 10000);
  EXPECT_EQ(out.size(), 8192u - 4);
  ring.Copy(1, 300);  // wraps the write position
  ring.Flush();
  EXPECT_EQ(out, std::string(10300, 'a'));
  EXPECT_EQ(ring.GetError(), 0);
  ring.Init(0);
  ring.Copy(1, 3);  // nothing written yet
  EXPECT_EQ(ring.GetError(), kFlateCorruptedData);
}

}  // namespace
}  // namespace inflate
}  // namespace compression
}  // namespace util
