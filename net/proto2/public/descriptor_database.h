// Databases of schema records that a descriptor pool can build from.
//
// EncodedDescriptorDatabase keeps serialized FileDescriptorProto records
// without copying them and parses a record when it is asked for it; it is
// the database behind the pool of compiled-in types, to which every
// generated schema file adds its bytes at load time.
//
//   EncodedDescriptorDatabase db;
//   db.Add(bytes, size);            // bytes outlive db
//   FileDescriptorProto file;
//   db.FindFileByName("a/b.proto", &file);
//
// Not thread-safe: its owner serialises calls.

#ifndef NET_PROTO2_PUBLIC_DESCRIPTOR_DATABASE_H_
#define NET_PROTO2_PUBLIC_DESCRIPTOR_DATABASE_H_

#include <map>
#include <string>
#include <utility>

namespace proto2 {

class FileDescriptorProto;

class EncodedDescriptorDatabase {
 public:
  EncodedDescriptorDatabase() {}
  EncodedDescriptorDatabase(const EncodedDescriptorDatabase&) = delete;
  EncodedDescriptorDatabase& operator=(const EncodedDescriptorDatabase&) = delete;

  // Indexes a record by its file name. False, with an ERROR log line,
  // when the bytes do not parse or the name is already indexed.
  bool Add(const void* encoded_file_descriptor, int size);

  // Parses the record of `filename` into `output`; false when there is
  // none or it does not parse.
  bool FindFileByName(const std::string& filename, FileDescriptorProto* output);

 private:
  std::map<std::string, std::pair<const void*, int>> by_name_;
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_DESCRIPTOR_DATABASE_H_
