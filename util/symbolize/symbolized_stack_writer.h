// util::SymbolizedStackWriter: a ThreadStackWriter for all-thread stack
// dumps that appends each thread's text to a caller's string with every
// code address replaced by a line naming its function; a thread whose
// symbolized stack equals the one before it becomes one line.
//
//   std::string out;
//   util::SymbolizedStackWriter writer(&out);
//   ... the dump writes each thread's block into writer ...
//
// One dump uses a writer, from one thread; the map it reads is final.
#ifndef UTIL_SYMBOLIZE_SYMBOLIZED_STACK_WRITER_H_
#define UTIL_SYMBOLIZE_SYMBOLIZED_STACK_WRITER_H_

#include <memory>
#include <string>

#include "thread/thread_stack_dump.h"

namespace util {

class SymbolMap;
class SymbolizedStackWriterImpl;

class SymbolizedStackWriter : public ThreadStackWriter {
 public:
  // With the process's shared map.
  explicit SymbolizedStackWriter(std::string* out);
  // map must outlive the writer.
  SymbolizedStackWriter(const SymbolMap& map, std::string* out);
  ~SymbolizedStackWriter() override;

  // Whether the creator stacks ("creator:" lines) are symbolized too.
  void set_symbolize_creator_thread(bool value);
  // One thread's complete block of dump text.
  void Write(const char* data, int len) override;

 private:
  std::unique_ptr<SymbolizedStackWriterImpl> impl_;
};

}  // namespace util

#endif  // UTIL_SYMBOLIZE_SYMBOLIZED_STACK_WRITER_H_
