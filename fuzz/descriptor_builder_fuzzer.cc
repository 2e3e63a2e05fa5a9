// The descriptor builder over arbitrary schema records. A record that
// builds copies back to a record that builds again, in a fresh pool, into a
// file that copies back to the same bytes, and that the first pool takes as
// the file it already holds. A record that fails leaves the pool without
// its file and without its first type.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/public/descriptor.h"

namespace {

class QuietCollector : public proto2::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string&, const std::string&, const proto2::Message*, ErrorLocation,
                const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  proto2::FileDescriptorProto proto;
  if (!proto.ParseFromArray(data, static_cast<int>(size))) return 0;
  QuietCollector collector;
  proto2::DescriptorPool pool;
  const proto2::FileDescriptor* file = pool.BuildFileCollectingErrors(proto, &collector);
  if (file == nullptr) {
    CHECK(pool.FindFileByName(proto.name()) == nullptr);
    if (proto.message_type_size() > 0) {
      const std::string prefix = proto.package().empty() ? "" : proto.package() + ".";
      CHECK(pool.FindMessageTypeByName(prefix + proto.message_type(0).name()) == nullptr);
    }
    return 0;
  }
  proto2::FileDescriptorProto copy;
  file->CopyTo(&copy);
  const std::string bytes = copy.SerializeAsString();
  CHECK(pool.BuildFileCollectingErrors(copy, &collector) == file);
  proto2::DescriptorPool fresh;
  const proto2::FileDescriptor* again = fresh.BuildFileCollectingErrors(copy, &collector);
  CHECK(again != nullptr);
  proto2::FileDescriptorProto copy_again;
  again->CopyTo(&copy_again);
  CHECK(copy_again.SerializeAsString() == bytes);
  return 0;
}
