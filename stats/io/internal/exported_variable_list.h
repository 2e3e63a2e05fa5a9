// ExportedVariableList: the base of every exported variable, a named value
// the process publishes for monitoring (/varz). A subclass supplies
// PrintMe, which appends the current value in /varz value form; it calls
// Initialize() as the last step of its constructor (from then on any thread
// may print it) and Destroy() as the first step of its destructor (which
// waits until no printer is inside PrintMe).
//
//   class Uptime : public ExportedVariableList {
//    public:
//     Uptime() : ExportedVariableList("uptime", nullptr, nullptr) { Initialize(); }
//     ~Uptime() override { Destroy(); }
//     void PrintMe(IOBuffer* out) override { WriteExportedValue(out, Seconds()); }
//   };
//
//   IOBuffer out(1024, 16, 0);
//   ExportedVariableList::Print("uptime", &out, ExportedVariableList::EMIT_VALUES);
//
// Names may end in one label block in braces ("rpc-count{method=Get}");
// the name is stored canonically (the block last) and its raw name is the
// part before the block. Names beginning with "hidden" are hidden. The
// static entry points are thread-safe; the registry behind them is
// expvar::internal::GlobalState.
#ifndef STATS_IO_INTERNAL_EXPORTED_VARIABLE_LIST_H_
#define STATS_IO_INTERNAL_EXPORTED_VARIABLE_LIST_H_

#include <string>

#include "base/macros.h"
#include "strings/stringpiece.h"

class IOBuffer;
class Mutex;

class ExportedVariableList {
 public:
  // What a listing shows: bit 1 values, bit 2 docstrings.
  enum EmitChoice {
    EMIT_VALUES = 1,
    EMIT_DOCSTRINGS = 2,
    EMIT_VALUES_AND_DOCSTRINGS = 3,
  };

  virtual ~ExportedVariableList();

  // Appends the current value in /varz value form. Runs on the printing
  // thread without the registry lock; takes the variable's mutex through
  // Lock() while it reads.
  virtual void PrintMe(IOBuffer* out) = 0;

  const std::string& name() const { return name_; }
  const std::string& raw_name() const { return raw_name_; }
  // The documentation text without its marker byte, or null.
  const char* docstring() const { return docstring_; }
  bool hidden() const { return hidden_; }

  // Lock and unlock the variable's guarding mutex, when it has one.
  void Lock() const;
  void Unlock() const;

  // Moves text after the last '}' in front of the first '{':
  // "a{b}c" becomes "ac{b}"; names without a complete block stay.
  static std::string CanonicalizeName(StringPiece name);
  // Whether name starts with "hidden".
  static bool IsHidden(const char* name);
  // Writes s with every double quote dropped, enclosed in double quotes
  // when it holds ASCII white space; null is written as (null).
  static void PrintQuotedString(const char* s, IOBuffer* out);

  // The print form of one variable: its bare value and "\n" (the values of
  // several variables of that name separated by spaces when the request is
  // answered by more than one), nothing when the name is unknown; true when
  // found. Hidden variables answer too. The name "hidden" prints the names
  // of all variables, hidden ones included, and returns true.
  static bool Print(StringPiece name, IOBuffer* out, EmitChoice e);

 protected:
  // docstring must start with the marker byte 0x01 (EV_DOC); without it the
  // docstring is dropped with an ERROR line. Does not register.
  ExportedVariableList(StringPiece name, Mutex* mu, const char* docstring);

  // Registers the variable; the last step of a subclass constructor.
  void Initialize();
  // Unregisters it, waiting out printers inside PrintMe; the first step of
  // a subclass destructor.
  void Destroy();

 private:
  Mutex* mutex_;            // guards the value source; not owned, may be null
  const char* docstring_;   // not owned, may be null
  std::string name_;        // canonical
  std::string raw_name_;    // name_ before its first '{'
  int id_;                  // registry slot, -1 while unregistered
  bool hidden_;

  DISALLOW_COPY_AND_ASSIGN(ExportedVariableList);
};

// Puts the marker byte in front of a docstring literal.
#define EV_DOC(text) "\001" text

#endif  // STATS_IO_INTERNAL_EXPORTED_VARIABLE_LIST_H_
