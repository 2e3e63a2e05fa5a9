#include "util/symbolize/symbolized_stack_writer.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "util/symbolize/symbol_map.h"

namespace util {

// Rewrites the dump text into the caller's string.
class SymbolizedStackWriterImpl : public ThreadStackWriter {
 public:
  SymbolizedStackWriterImpl(const SymbolMap* map, std::string* out) : map_(map), out_(out) {
    if (map_->binary_is_stripped()) out_->append("Stripped binary. No symbols available.\n");
  }

  void set_symbolize_creator_thread(bool value) { symbolize_creator_thread_ = value; }

  void Write(const char* data, int len) override {
    const std::string piece(data, static_cast<size_t>(len));
    const char* p = piece.c_str();
    const char* const end = p + piece.size();
    bool symbolize = true;
    size_t separator = std::string::npos;
    while (p < end) {
      const bool snapshot = symbolize;
      for (;;) {
        const char* t = p;
        while (t < end && *t == ' ') t++;
        if (snapshot && end - t >= 2 && t[0] == '0' && t[1] == 'x') {
          char* after = nullptr;
          errno = 0;
          const unsigned long long address = strtoull(t, &after, 16);
          if (after != t && errno == 0) {
            SymbolizeAndAppendToOutput(address);
            p = after;
            while (p < end && *p == '\n') p++;
            continue;
          }
        }
        out_->append(p, static_cast<size_t>(t - p));
        p = t;
        if (static_cast<size_t>(end - t) >= 8 && strncmp(t, "creator:", 8) == 0) {
          if (symbolize_creator_thread_) {
            out_->append("creator:\n");
            p += 8;
            continue;
          }
          symbolize = false;
        }
        break;
      }
      if (p >= end) break;
      if (static_cast<size_t>(end - p) >= 4 && strncmp(p, "---\n", 4) == 0) {
        separator = out_->size() + 4;
      }
      out_->push_back(*p);
      p++;
    }
    if (separator == std::string::npos) {
      previous_start_ = previous_length_ = 0;
      has_previous_ = false;
      return;
    }
    const size_t length = out_->size() - separator;
    if (length > 0 && has_previous_ && length == previous_length_ &&
        out_->compare(separator, length, *out_, previous_start_, previous_length_) == 0) {
      out_->resize(separator);
      out_->append("  [same as previous thread]\n");
      return;
    }
    previous_start_ = separator;
    previous_length_ = length;
    has_previous_ = true;
  }

 private:
  void SymbolizeAndAppendToOutput(unsigned long long address) {
    char prefix[40];
    snprintf(prefix, sizeof(prefix), "  0x%08llx: ", address);
    out_->append(prefix);
    const char* name = map_->GetSymbolAtPosition(address);
    if (name != nullptr) {
      DemangleToString(name, out_);
    } else {
      out_->append("(unknown)");
    }
    out_->append("\n");
  }

  const SymbolMap* const map_;  // not owned
  bool symbolize_creator_thread_ = false;
  std::string* const out_;      // not owned
  size_t previous_start_ = 0;   // the previous thread text written in full
  size_t previous_length_ = 0;
  bool has_previous_ = false;
};

SymbolizedStackWriter::SymbolizedStackWriter(std::string* out)
    : impl_(new SymbolizedStackWriterImpl(SymbolMap::GetCached(), out)) {}

SymbolizedStackWriter::SymbolizedStackWriter(const SymbolMap& map, std::string* out)
    : impl_(new SymbolizedStackWriterImpl(&map, out)) {}

SymbolizedStackWriter::~SymbolizedStackWriter() {}

void SymbolizedStackWriter::set_symbolize_creator_thread(bool value) {
  impl_->set_symbolize_creator_thread(value);
}

void SymbolizedStackWriter::Write(const char* data, int len) { impl_->Write(data, len); }

}  // namespace util
