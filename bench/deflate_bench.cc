// The own deflate compressor beside zlib's deflate at levels 1, 6 and 9, on
// the license texts the system ships and on a shared library, in one run:
// time per stream and the compressed sizes with their ratio.
#include <stdio.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "util/compression/flate/internal/deflate.h"
#include "util/compression/flate_io.h"

namespace {

// The first shared library of a short list that exists here.
std::string SharedLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/libstdc++.so.6",
                           "/lib/x86_64-linux-gnu/libc.so.6"}) {
    std::string s = bench::ReadFile(path);
    if (!s.empty()) return s;
  }
  return "";
}

size_t Ours(util::compression::FlateCompress* c, const std::string& input,
            std::vector<char>* out) {
  util::compression::FlateMemIn in(input.data(), input.size());
  util::compression::FlateMemOut sink(out->data(), out->size());
  c->Reset();
  if (c->Compress(util::compression::FlateCompress::kCompressAndFinish, &in, &sink) != 0) {
    fprintf(stderr, "deflate failed\n");
    return 0;
  }
  return sink.position();
}

size_t Zlib(z_stream* z, const std::string& input, std::vector<char>* out) {
  deflateReset(z);
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z->avail_in = static_cast<uInt>(input.size());
  z->next_out = reinterpret_cast<Bytef*>(out->data());
  z->avail_out = static_cast<uInt>(out->size());
  deflate(z, Z_FINISH);
  return z->total_out;
}

void Run(const char* name, const std::string& input) {
  if (input.empty()) return;
  std::vector<char> out(util::compression::FlateCompress::MaxCompressedSize(input.size()));
  for (int level : {1, 6, 9}) {
    util::compression::FlateCompress c;
    c.Init(15, level);
    z_stream z = {};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    char label[128];
    snprintf(label, sizeof(label), "deflate level %d, %s (%zu bytes)", level, name,
             input.size());
    bench::Options options;
    options.repetitions = 5;
    bench::Compare(
        label, static_cast<int64_t>(input.size()),
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(Ours(&c, input, &out));
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(Zlib(&z, input, &out));
        },
        options);
    const size_t ours = Ours(&c, input, &out);
    const size_t theirs = Zlib(&z, input, &out);
    printf("  compressed size: ours %zu, zlib %zu, ratio %.3f\n", ours, theirs,
           static_cast<double>(ours) / static_cast<double>(theirs));
    deflateEnd(&z);
  }
}

}  // namespace

int main() {
  Run("license texts", bench::LicenseTexts());
  Run("shared library", SharedLibrary());
  return 0;
}
