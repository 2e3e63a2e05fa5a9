// The descriptor pool of compiled-in types. For now it holds the
// registration of compiled-in schema files: each generated schema file
// hands its serialized FileDescriptorProto to InternalAddGeneratedFile at
// load time, which indexes it in the generated database.
//
// Thread-safe: the generated database is guarded by the pool's lock.

#ifndef NET_PROTO2_PUBLIC_DESCRIPTOR_H_
#define NET_PROTO2_PUBLIC_DESCRIPTOR_H_

namespace proto2 {

class DescriptorPool {
 public:
  // Called only from the registration code of compiled-in files. The
  // bytes stay valid for the life of the process. Bytes that do not parse,
  // or a file registered twice, stop the process.
  static void InternalAddGeneratedFile(const void* encoded_file_descriptor, int size);

 private:
  DescriptorPool() = delete;
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_DESCRIPTOR_H_
