// Typed exported variables: one named value published on /varz, read
// afresh at every print through a pointer to the owner's variable, a
// function without arguments, or a const member function of an object. An
// optional mutex guards the read; the owner holds the same mutex while it
// changes the value.
//
//   static int64 requests;   // guarded by mu
//   static ExportedVariable<int64>* v =
//       new ExportedVariable<int64>("requests", &mu, &requests);
//   ExportedMemberFunction<Server, int> conns("connections", nullptr, server,
//                                            &Server::num_connections);
//
// WriteExportedValue is the one place where the text of a value is made:
// integers in decimal, bool as 1 or 0, double as "%.12g", strings by the
// quoting rule of ExportedVariableList::PrintQuotedString.
//
// A variable is registered from the end of its constructor to the start of
// its destructor; any thread may print it meanwhile.
#ifndef STATS_IO_PUBLIC_EXPVAR_H_
#define STATS_IO_PUBLIC_EXPVAR_H_

#include <string>

#include "base/logging.h"
#include "stats/io/internal/exported_variable_list.h"
#include "strings/stringpiece.h"

class IOBuffer;
class Mutex;

void WriteExportedValue(IOBuffer* out, bool value);
void WriteExportedValue(IOBuffer* out, int value);
void WriteExportedValue(IOBuffer* out, unsigned int value);
void WriteExportedValue(IOBuffer* out, long value);
void WriteExportedValue(IOBuffer* out, unsigned long value);
void WriteExportedValue(IOBuffer* out, long long value);
void WriteExportedValue(IOBuffer* out, unsigned long long value);
void WriteExportedValue(IOBuffer* out, double value);
void WriteExportedValue(IOBuffer* out, const char* value);
// The characters up to the first NUL, quoted.
void WriteExportedValue(IOBuffer* out, const std::string& value);

template <typename T>
class ExportedVariable : public ExportedVariableList {
 public:
  ExportedVariable(StringPiece name, Mutex* mu, const T* ptr)
      : ExportedVariable(name, mu, ptr, nullptr, nullptr) {}
  ExportedVariable(StringPiece name, Mutex* mu, const T* ptr, const char* docstring)
      : ExportedVariable(name, mu, ptr, nullptr, docstring) {}
  ExportedVariable(StringPiece name, Mutex* mu, T (*fn)())
      : ExportedVariable(name, mu, nullptr, fn, nullptr) {}
  ExportedVariable(StringPiece name, Mutex* mu, T (*fn)(), const char* docstring)
      : ExportedVariable(name, mu, nullptr, fn, docstring) {}
  ~ExportedVariable() override { Destroy(); }

  void PrintMe(IOBuffer* out) override {
    CHECK(ptr_ != nullptr || fn_ != nullptr) << "ptr_ || fn_";
    Lock();
    WriteExportedValue(out, ptr_ != nullptr ? *ptr_ : fn_());
    Unlock();
  }

 private:
  ExportedVariable(StringPiece name, Mutex* mu, const T* ptr, T (*fn)(), const char* docstring)
      : ExportedVariableList(name, mu, docstring), ptr_(ptr), fn_(fn) {
    Initialize();
  }

  const T* const ptr_;  // not owned; null when fn_ is set
  T (*const fn_)();
};

// The value of a const member function of an object, which must outlive
// the variable.
template <typename C, typename T>
class ExportedMemberFunction : public ExportedVariableList {
 public:
  typedef T (C::*Getter)() const;

  ExportedMemberFunction(StringPiece name, Mutex* mu, const C* object, Getter getter)
      : ExportedMemberFunction(name, mu, object, getter, nullptr) {}
  ExportedMemberFunction(StringPiece name, Mutex* mu, const C* object, Getter getter,
                         const char* docstring)
      : ExportedVariableList(name, mu, docstring), getter_(getter), object_(object) {
    Initialize();
  }
  ~ExportedMemberFunction() override { Destroy(); }

  void PrintMe(IOBuffer* out) override {
    Lock();
    WriteExportedValue(out, (object_->*getter_)());
    Unlock();
  }

 private:
  const Getter getter_;
  const C* const object_;  // not owned
};

#endif  // STATS_IO_PUBLIC_EXPVAR_H_
