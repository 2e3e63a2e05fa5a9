// Databases of schema records that a descriptor pool can build from.
//
// A DescriptorDatabase answers, with FileDescriptorProto records, the
// questions a pool asks about names it does not know yet. Four kinds:
// SimpleDescriptorDatabase keeps parsed records; EncodedDescriptorDatabase
// keeps serialized records without copying them and parses one when asked
// (the database behind the generated pool); DescriptorPoolDatabase answers
// from a built pool; MergedDescriptorDatabase asks several in turn.
//
//   SimpleDescriptorDatabase db;
//   db.Add(file_proto);
//   DescriptorPool pool(&db);
//   const Descriptor* m = pool.FindMessageTypeByName("pkg.Msg");
//
// Not thread-safe: the owner (usually the pool, under its mutex)
// serialises calls.

#ifndef NET_PROTO2_PUBLIC_DESCRIPTOR_DATABASE_H_
#define NET_PROTO2_PUBLIC_DESCRIPTOR_DATABASE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace proto2 {

class DescriptorPool;
class DescriptorProto;
class FieldDescriptorProto;
class FileDescriptorProto;

class DescriptorDatabase {
 public:
  DescriptorDatabase() {}
  DescriptorDatabase(const DescriptorDatabase&) = delete;
  DescriptorDatabase& operator=(const DescriptorDatabase&) = delete;
  virtual ~DescriptorDatabase();

  // Each is true when it found an answer. Names have no leading dot.
  virtual bool FindFileByName(const std::string& filename, FileDescriptorProto* output) = 0;
  virtual bool FindFileContainingSymbol(const std::string& symbol_name,
                                        FileDescriptorProto* output) = 0;
  virtual bool FindFileContainingExtension(const std::string& containing_type,
                                           int field_number, FileDescriptorProto* output) = 0;
  // Appends the extension numbers known for `extendee_type`.
  virtual bool FindAllExtensionNumbers(const std::string& extendee_type,
                                       std::vector<int>* output);
  virtual bool FindAllServiceNames(std::vector<std::string>* output);
};

// The index shared by the two record-keeping databases: file names,
// top-level symbols and (extendee, number) pairs, each to a Value.
template <typename Value>
class DescriptorIndex {
 public:
  bool AddFile(const FileDescriptorProto& file, Value value);
  Value FindFile(const std::string& filename) const;
  Value FindSymbol(const std::string& name) const;
  Value FindExtension(const std::string& containing_type, int field_number) const;
  bool FindAllExtensionNumbers(const std::string& containing_type, std::vector<int>* output) const;

 private:
  bool AddNestedExtensions(const DescriptorProto& message, Value value);
  bool AddExtension(const FieldDescriptorProto& field, Value value);
  bool AddSymbol(const std::string& name, Value value);
  typename std::map<std::string, Value>::const_iterator FindLastLessOrEqual(
      const std::string& name) const;

  std::map<std::string, Value> by_name_;
  std::map<std::string, Value> by_symbol_;
  std::map<std::pair<std::string, int>, Value> by_extension_;
};

class SimpleDescriptorDatabase : public DescriptorDatabase {
 public:
  SimpleDescriptorDatabase();
  ~SimpleDescriptorDatabase() override;

  // Keeps a copy of `file`; false (with an ERROR log line) when its name or
  // one of its symbols or extensions is already indexed.
  bool Add(const FileDescriptorProto& file);
  // Owns `file` from now on, even when indexing fails.
  bool AddAndOwn(const FileDescriptorProto* file);

  bool FindFileByName(const std::string& filename, FileDescriptorProto* output) override;
  bool FindFileContainingSymbol(const std::string& symbol_name,
                                FileDescriptorProto* output) override;
  bool FindFileContainingExtension(const std::string& containing_type, int field_number,
                                   FileDescriptorProto* output) override;
  bool FindAllExtensionNumbers(const std::string& extendee_type,
                               std::vector<int>* output) override;
  bool FindAllServiceNames(std::vector<std::string>* output) override;

 private:
  bool MaybeCopy(const FileDescriptorProto* file, FileDescriptorProto* output);

  DescriptorIndex<const FileDescriptorProto*> index_;
  std::vector<std::unique_ptr<const FileDescriptorProto>> files_to_delete_;
};

class EncodedDescriptorDatabase : public DescriptorDatabase {
 public:
  EncodedDescriptorDatabase();
  ~EncodedDescriptorDatabase() override;

  // Indexes a serialized record; the bytes are not copied and must outlive
  // the database. False, with an ERROR log line, when they do not parse or
  // a name is already indexed.
  bool Add(const void* encoded_file_descriptor, int size);
  // The same on a copy the database owns.
  bool AddCopy(const void* encoded_file_descriptor, int size);

  // The name of the file defining `symbol_name`, reading only the record's
  // name when it comes first.
  bool FindNameOfFileContainingSymbol(const std::string& symbol_name, std::string* output);

  bool FindFileByName(const std::string& filename, FileDescriptorProto* output) override;
  bool FindFileContainingSymbol(const std::string& symbol_name,
                                FileDescriptorProto* output) override;
  bool FindFileContainingExtension(const std::string& containing_type, int field_number,
                                   FileDescriptorProto* output) override;
  bool FindAllExtensionNumbers(const std::string& extendee_type,
                               std::vector<int>* output) override;

 private:
  bool MaybeParse(std::pair<const void*, int> encoded_file, FileDescriptorProto* output);

  DescriptorIndex<std::pair<const void*, int>> index_;
  std::vector<std::unique_ptr<char[]>> files_to_delete_;
};

// Answers from the files of a pool, which is not owned.
class DescriptorPoolDatabase : public DescriptorDatabase {
 public:
  explicit DescriptorPoolDatabase(const DescriptorPool& pool);
  ~DescriptorPoolDatabase() override;

  bool FindFileByName(const std::string& filename, FileDescriptorProto* output) override;
  bool FindFileContainingSymbol(const std::string& symbol_name,
                                FileDescriptorProto* output) override;
  bool FindFileContainingExtension(const std::string& containing_type, int field_number,
                                   FileDescriptorProto* output) override;
  bool FindAllExtensionNumbers(const std::string& extendee_type,
                               std::vector<int>* output) override;

 private:
  const DescriptorPool& pool_;
};

// Asks its sources (not owned) in order; the first answer wins, unless an
// earlier source has a different file of the same name.
class MergedDescriptorDatabase : public DescriptorDatabase {
 public:
  MergedDescriptorDatabase(DescriptorDatabase* source1, DescriptorDatabase* source2);
  explicit MergedDescriptorDatabase(const std::vector<DescriptorDatabase*>& sources);
  ~MergedDescriptorDatabase() override;

  bool FindFileByName(const std::string& filename, FileDescriptorProto* output) override;
  bool FindFileContainingSymbol(const std::string& symbol_name,
                                FileDescriptorProto* output) override;
  bool FindFileContainingExtension(const std::string& containing_type, int field_number,
                                   FileDescriptorProto* output) override;
  bool FindAllExtensionNumbers(const std::string& extendee_type,
                               std::vector<int>* output) override;
  bool FindAllServiceNames(std::vector<std::string>* output) override;

 private:
  std::vector<DescriptorDatabase*> sources_;
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_DESCRIPTOR_DATABASE_H_
