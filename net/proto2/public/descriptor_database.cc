#include "net/proto2/public/descriptor_database.h"

#include "base/logging.h"
#include "net/proto2/internal/descriptor.pb.h"

namespace proto2 {

bool EncodedDescriptorDatabase::Add(const void* encoded_file_descriptor, int size) {
  FileDescriptorProto file;
  if (!file.ParseFromArray(encoded_file_descriptor, size)) {
    LOG(ERROR) << "Invalid file descriptor data passed to EncodedDescriptorDatabase::Add().";
    return false;
  }
  if (!by_name_.emplace(file.name(), std::make_pair(encoded_file_descriptor, size)).second) {
    LOG(ERROR) << "File already exists in database: " << file.name();
    return false;
  }
  return true;
}

bool EncodedDescriptorDatabase::FindFileByName(const std::string& filename,
                                               FileDescriptorProto* output) {
  auto it = by_name_.find(filename);
  if (it == by_name_.end()) return false;
  return output->ParseFromArray(it->second.first, it->second.second);
}

}  // namespace proto2
