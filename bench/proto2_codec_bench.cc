// Generated classes through the table engine, beside a memcpy of the same
// bytes:
//   - parse of a ~1 MB FileDescriptorSet (files of messages of fields with
//     options, the shape every compiled-in schema has);
//   - serialization of the same set into an array;
//   - Timestamp::New on an arena plus the arena's reset, beside new and
//     delete of a Timestamp on the heap.
//
// Smoke mode (tools/bench.sh --smoke) uses a small set.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/public/arena.h"
#include "tavrel/proto2/timestamp.pb.h"

namespace {

// A set of `files` files of 20 messages with 10 fields each.
void FillSet(int files, proto2::FileDescriptorSet* set) {
  for (int f = 0; f < files; ++f) {
    proto2::FileDescriptorProto* file = set->add_file();
    file->set_name("some/path/file_" + std::to_string(f) + ".proto");
    file->set_package("some.package");
    file->add_dependency("some/path/dependency.proto");
    for (int m = 0; m < 20; ++m) {
      proto2::DescriptorProto* message = file->add_message_type();
      message->set_name("Message" + std::to_string(m));
      for (int i = 0; i < 10; ++i) {
        proto2::FieldDescriptorProto* field = message->add_field();
        field->set_name("field_number_" + std::to_string(i));
        field->set_number(i + 1);
        field->set_label(proto2::FieldDescriptorProto::LABEL_OPTIONAL);
        field->set_type(i % 2 ? proto2::FieldDescriptorProto::TYPE_STRING
                              : proto2::FieldDescriptorProto::TYPE_MESSAGE);
        if (i % 2 == 0) field->set_type_name(".some.package.Message0");
        if (i == 3) field->mutable_options()->set_packed(false);
      }
    }
    file->mutable_options()->set_java_package("com.example.some.package");
  }
}

void CompareWithMemcpy(const std::string& name, const std::string& bytes,
                       const bench::Body& ours) {
  std::string copy(bytes.size(), '\0');
  bench::Compare(name, static_cast<int64_t>(bytes.size()), ours, [&](int64_t iterations) {
    for (int64_t i = 0; i < iterations; ++i) {
      memcpy(&copy[0], bytes.data(), bytes.size());
      bench::ClobberMemory();
    }
  });
}

void CodecCases() {
  proto2::FileDescriptorSet set;
  FillSet(bench::SmokeMode() ? 2 : 135, &set);
  const std::string bytes = set.SerializeAsString();

  proto2::FileDescriptorSet parsed;
  CompareWithMemcpy("parse FileDescriptorSet " + std::to_string(bytes.size() >> 10) + " KiB",
                    bytes, [&](int64_t iterations) {
                      for (int64_t i = 0; i < iterations; ++i) {
                        bench::ExpectSame(parsed.ParseFromString(bytes), "parse");
                      }
                    });
  bench::ExpectSame(parsed.SerializeAsString() == bytes, "parsed set writes its bytes");

  std::string out(bytes.size(), '\0');
  set.ByteSize();
  CompareWithMemcpy("serialize FileDescriptorSet " + std::to_string(bytes.size() >> 10) + " KiB",
                    bytes, [&](int64_t iterations) {
                      for (int64_t i = 0; i < iterations; ++i) {
                        set.SerializeWithCachedSizesToArray(reinterpret_cast<uint8*>(&out[0]));
                        bench::ClobberMemory();
                      }
                    });
  bench::ExpectSame(out == bytes, "serialized bytes");
}

void TimestampCases() {
  const int kCount = bench::SmokeMode() ? 10 : 1000000;
  proto2::Arena arena;
  const tavrel::proto2::Timestamp& prototype = tavrel::proto2::Timestamp::default_instance();
  std::vector<tavrel::proto2::Timestamp*> heap(kCount);
  bench::Options options;
  options.repetitions = bench::SmokeMode() ? 1 : 5;
  bench::Compare(
      "1M Timestamp::New(&arena) + reset", 0,
      [&](int64_t iterations) {
        for (int64_t n = 0; n < iterations; ++n) {
          for (int i = 0; i < kCount; ++i) {
            tavrel::proto2::Timestamp* t = prototype.New(&arena);
            bench::DoNotOptimize(t);
          }
          arena.Reset();
        }
      },
      [&](int64_t iterations) {
        for (int64_t n = 0; n < iterations; ++n) {
          for (int i = 0; i < kCount; ++i) heap[i] = new tavrel::proto2::Timestamp;
          bench::ClobberMemory();
          for (int i = 0; i < kCount; ++i) delete heap[i];
        }
      },
      options);
}

}  // namespace

int main() {
  CodecCases();
  TimestampCases();
  return 0;
}
