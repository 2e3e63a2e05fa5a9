#include "stats/io/internal/expvar_formatter.h"

#include "iobuffer/iobuffer.h"
#include "stats/io/internal/exported_variable_list.h"

bool ExpVarPrintFormat::Add(ExportedVariableList* v) {
  if (emit_choice_ == ExportedVariableList::EMIT_DOCSTRINGS && v->docstring() == nullptr) {
    return false;
  }
  if (v->hidden() && !include_hidden_) return false;
  if (count_ > 0) out_->WriteString(" ");
  if (print_names_) {
    out_->WriteString(v->name());
  } else if ((emit_choice_ & ExportedVariableList::EMIT_VALUES) != 0) {
    v->PrintMe(out_);
  } else if ((emit_choice_ & ExportedVariableList::EMIT_DOCSTRINGS) != 0) {
    ExportedVariableList::PrintQuotedString(v->docstring(), out_);
  }
  ++count_;
  return true;
}

void ExpVarPrintFormat::AddNotFound(const std::string&) {}

int ExpVarPrintFormat::Finalize() {
  if (count_ > 0) out_->WriteString("\n");
  return count_;
}
