// The value writers of stats/io/public/expvar.h.
#include "stats/io/public/expvar.h"


#include "base/c_locale.h"
#include "iobuffer/iobuffer.h"

namespace {

template <typename Int>
void WriteDecimal(IOBuffer* out, Int value) {
  out->WriteString(std::to_string(value));
}

}  // namespace

void WriteExportedValue(IOBuffer* out, bool value) { out->WriteString(value ? "1" : "0"); }
void WriteExportedValue(IOBuffer* out, int value) { WriteDecimal(out, value); }
void WriteExportedValue(IOBuffer* out, unsigned int value) { WriteDecimal(out, value); }
void WriteExportedValue(IOBuffer* out, long value) { WriteDecimal(out, value); }
void WriteExportedValue(IOBuffer* out, unsigned long value) { WriteDecimal(out, value); }
void WriteExportedValue(IOBuffer* out, long long value) { WriteDecimal(out, value); }
void WriteExportedValue(IOBuffer* out, unsigned long long value) { WriteDecimal(out, value); }

void WriteExportedValue(IOBuffer* out, double value) {
  out->WriteString(base::CLocalePrintf("%.12g", value));
}

void WriteExportedValue(IOBuffer* out, const char* value) {
  ExportedVariableList::PrintQuotedString(value, out);
}

void WriteExportedValue(IOBuffer* out, const std::string& value) {
  ExportedVariableList::PrintQuotedString(value.c_str(), out);
}
