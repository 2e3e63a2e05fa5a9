// Formatters: the sinks of a listing of exported variables. A sweep of the
// registry feeds a formatter the variables one at a time and the formatter
// writes them in its output form; Finalize() closes the output.
//
//   ExpVarPrintFormat f(&out, ExportedVariableList::EMIT_VALUES);
//   f.set_include_hidden(true);
//   GlobalState::Get()->SweepExportedVariableListNames(&f, names, false, &missing);
//   f.Finalize();
//
// A formatter belongs to one sweep on one thread.
#ifndef STATS_IO_INTERNAL_EXPVAR_FORMATTER_H_
#define STATS_IO_INTERNAL_EXPVAR_FORMATTER_H_

#include <string>

#include "base/macros.h"

class ExportedVariableList;
class IOBuffer;

class ExpVarFormatter {
 public:
  explicit ExpVarFormatter(int emit_choice)
      : emit_choice_(emit_choice), include_hidden_(false), count_(0) {}
  virtual ~ExpVarFormatter() {}

  // Emits a registered variable; true when it was emitted.
  virtual bool Add(ExportedVariableList* v) = 0;
  // Reports a requested name that nothing supplied.
  virtual void AddNotFound(const std::string& name) = 0;
  // Closes the output; returns the number of variables emitted in full.
  virtual int Finalize() { return count_; }

  void set_include_hidden(bool include) { include_hidden_ = include; }

 protected:
  const int emit_choice_;  // an ExportedVariableList::EmitChoice
  bool include_hidden_;
  int count_;              // variables emitted in full

 private:
  DISALLOW_COPY_AND_ASSIGN(ExpVarFormatter);
};

// The print form: the bare values (or names, or docstrings) separated by
// single spaces and ended by one newline; nothing at all for no variable.
class ExpVarPrintFormat : public ExpVarFormatter {
 public:
  ExpVarPrintFormat(IOBuffer* out, int emit_choice)
      : ExpVarFormatter(emit_choice), out_(out), print_names_(false) {}

  bool Add(ExportedVariableList* v) override;
  // The print form reports nothing for unknown names.
  void AddNotFound(const std::string& name) override;
  int Finalize() override;

  void set_print_names(bool print_names) { print_names_ = print_names; }

 private:
  IOBuffer* const out_;
  bool print_names_;
};

#endif  // STATS_IO_INTERNAL_EXPVAR_FORMATTER_H_
