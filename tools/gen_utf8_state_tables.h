// The UTF-8 state-table generator (tools/gen_utf8_state_tables.cc), run by
// gen_unicode_tables.
#ifndef TOOLS_GEN_UTF8_STATE_TABLES_H_
#define TOOLS_GEN_UTF8_STATE_TABLES_H_

namespace utf8_state_tables {

// Writes the 17 tables of util/utf8/internal to path.
void Write(const char* path);

// Writes the test tables: 16-bit forms of some tables and a property table
// in the layout with large states.
void WriteTestTables(const char* path);

}  // namespace utf8_state_tables

#endif  // TOOLS_GEN_UTF8_STATE_TABLES_H_
