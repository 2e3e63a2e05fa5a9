#include "stats/io/internal/exported_variable_list.h"

#include <string.h>

#include <vector>

#include "base/logging.h"
#include "base/mutex.h"
#include "iobuffer/iobuffer.h"
#include "stats/io/internal/expvar_formatter.h"
#include "stats/io/internal/global_state.h"

namespace {

const char kDocMarker = '\001';

bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// No '{', or a first '}' that is the last character.
bool IsCanonical(StringPiece name) {
  bool open = false;
  for (int64 i = 0; i < name.size(); ++i) {
    if (name[i] == '{') open = true;
    if (name[i] == '}') return i + 1 == name.size();
  }
  return !open;
}

}  // namespace

ExportedVariableList::ExportedVariableList(StringPiece name, Mutex* mu, const char* docstring)
    : mutex_(mu),
      docstring_(nullptr),
      name_(CanonicalizeName(name)),
      id_(-1),
      hidden_(IsHidden(name_.c_str())) {
  if (docstring != nullptr) {
    if (docstring[0] == kDocMarker) {
      docstring_ = docstring + 1;
    } else {
      LOG(ERROR) << "/varz docstrings should be created with the EV_DOC macro."
                 << "  Ignoring " << name << ": \"" << docstring << "\"";
    }
  }
  const size_t open = name_.find('{');
  raw_name_ = open == std::string::npos ? name_ : name_.substr(0, open);
}

ExportedVariableList::~ExportedVariableList() {}

void ExportedVariableList::Initialize() {
  CHECK(id_ == -1) << "id_ == -1";
  id_ = expvar::internal::GlobalState::Get()->AddExportedVariableList(this);
}

void ExportedVariableList::Destroy() {
  expvar::internal::GlobalState::Get()->RemoveExportedVariableList(id_, this);
  id_ = -1;
  mutex_ = nullptr;
}

void ExportedVariableList::Lock() const {
  if (mutex_ != nullptr) mutex_->Lock();
}

void ExportedVariableList::Unlock() const {
  if (mutex_ != nullptr) mutex_->Unlock();
}

std::string ExportedVariableList::CanonicalizeName(StringPiece name) {
  const int size = static_cast<int>(name.size());
  int open = -1;
  int close = -1;
  for (int i = 0; i < size; ++i) {
    if (name[i] == '{' && open < 0) open = i;
    if (name[i] == '}') close = i;
  }
  if (open < 0 || close < 0 || close == size - 1 || close < open) {
    return std::string(name.data(), name.size());
  }
  std::string result(name.data(), open);
  result.append(name.data() + close + 1, size - close - 1);
  result.append(name.data() + open, close - open + 1);
  return result;
}

bool ExportedVariableList::IsHidden(const char* name) {
  return strncmp(name, "hidden", 6) == 0;
}

void ExportedVariableList::PrintQuotedString(const char* s, IOBuffer* out) {
  if (s == nullptr) s = "(null)";
  bool quote = false;
  std::string text;
  for (const char* p = s; *p != '\0'; ++p) {
    if (IsAsciiWhitespace(*p)) quote = true;
    if (*p != '"') text.push_back(*p);
  }
  if (quote) out->WriteString("\"");
  out->WriteString(text);
  if (quote) out->WriteString("\"");
}

bool ExportedVariableList::Print(StringPiece name, IOBuffer* out, EmitChoice e) {
  ExpVarPrintFormat f(out, e);
  f.set_include_hidden(true);
  expvar::internal::GlobalState* state = expvar::internal::GlobalState::Get();
  if (name == "hidden") {
    f.set_print_names(true);
    state->SweepExportedVariableList(&f);
    f.Finalize();
    return true;
  }
  std::string canonical;
  std::vector<StringPiece> names;
  if (IsCanonical(name)) {
    names.push_back(name);
  } else {
    canonical = CanonicalizeName(name);
    names.push_back(canonical);
  }
  std::vector<StringPiece> not_found;
  state->SweepExportedVariableListNames(&f, names, false, &not_found);
  f.Finalize();
  return not_found.empty();
}
