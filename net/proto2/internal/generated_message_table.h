// The shared engine behind every generated message class. The schema
// compiler gives each class a table of its fields (number order) with the
// offset of each member, its presence bit, its kind and default; parse,
// size, serialize, merge, clear, swap, construction and destruction all run
// here from that table, so a generated source holds data and thin
// forwarding functions instead of one unrolled body per field.
//
// Fields live in the class as the common shape has them: presence words
// (proto2 classes), ArenaStringPtr strings over the shared empty string
// (or a StringPieceField or a Cord, as the field's ctype says),
// plain scalars, owned sub-message pointers, RepeatedField<int> and
// RepeatedPtrField<T> containers, a cached size and the metadata word.
//
// Stateless; a message needs its usual exclusive access while the engine
// changes it. Sizes are cached by relaxed atomic stores, so concurrent
// ByteSize() calls on one unchanged message do not race.

#ifndef NET_PROTO2_INTERNAL_GENERATED_MESSAGE_TABLE_H_
#define NET_PROTO2_INTERNAL_GENERATED_MESSAGE_TABLE_H_

#include "base/integral_types.h"

namespace proto2 {

class Message;
class MessageLite;

namespace io {
class CodedInputStream;
class CodedOutputStream;
}  // namespace io

namespace internal {

enum TableFieldKind : uint8 {
  kTableInt32,
  kTableInt64,
  kTableUInt64,
  kTableSInt32,
  kTableBool,
  kTableDouble,
  kTableEnum,
  kTableString,
  kTableBytes,
  kTableMessage,
  kTableStringPiece,  // string [ctype = STRING_PIECE]: a StringPieceField
  kTableCord,         // bytes [ctype = CORD]: a Cord
};

enum TableFieldLabel : uint8 { kTableSingular, kTableRepeated, kTablePacked };

struct TableField {
  int32 number;
  uint8 kind;   // TableFieldKind
  uint8 label;  // TableFieldLabel
  bool required;
  // A sub-message field whose type can hold required fields.
  bool check_initialized;
  uint16 index;  // declaration index: the presence bit
  uint32 offset;
  // Packed fields: offset of their cached byte size (an int).
  uint32 packed_size_offset;
  int64 default_int;      // int kinds, bool and enum
  double default_double;  // double
  bool (*is_valid)(int);  // enums
  const MessageLite& (*prototype)();  // sub-messages: the default instance
  const char* utf8_name;  // strings: "pkg.Message.field"
};

struct MessageTable {
  const TableField* fields;  // ascending field number
  int field_count;
  int has_bits_offset;  // -1 in proto3 classes
  int metadata_offset;
  int cached_size_offset;
  bool proto3;
  const char* full_name;
  int presence_words;
  // Per presence word: the bits of required fields, and of singular
  // sub-message fields whose type can hold required fields. Null when no
  // bit is set (and in proto3 classes).
  const uint32* required_bits;
  const uint32* checked_bits;
  // Some repeated sub-message field's type can hold required fields.
  bool check_repeated;
};

// SharedCtor: strings at the shared empty string, scalars at their
// defaults, sub-message pointers null, presence and cached size zero.
void TableInit(const MessageTable& table, MessageLite* msg);
// SharedDtor: frees owned strings and, unless `msg` is the default
// instance, sub-messages. Containers and the metadata free themselves.
void TableDestroy(const MessageTable& table, MessageLite* msg,
                  bool is_default_instance);
void TableClear(const MessageTable& table, MessageLite* msg);
bool TableParse(const MessageTable& table, MessageLite* msg,
                io::CodedInputStream* input);
int TableByteSize(const MessageTable& table, const MessageLite* msg);
void TableSerialize(const MessageTable& table, const MessageLite* msg,
                    io::CodedOutputStream* output);
uint8* TableSerializeToArray(const MessageTable& table, const MessageLite* msg,
                             uint8* target);
// `from` is of the same class and not `to`.
void TableMerge(const MessageTable& table, MessageLite* to,
                const MessageLite& from);
void TableSwap(const MessageTable& table, MessageLite* a, MessageLite* b);
bool TableIsInitialized(const MessageTable& table, const MessageLite* msg);
int TableSpaceUsed(const MessageTable& table, const MessageLite* msg,
                   int object_size);

// The fatal self-merge of a generated source: "Check failed: false "
// followed by the source's path, ":" and the line.
[[noreturn]] void MergeFromFail(const char* file, int line);

// CopyFrom of the common shape: clear, check the source kept its size,
// merge through `merge`.
void TableCopyFrom(MessageLite* to, const MessageLite& from,
                   void (*merge)(MessageLite* to, const MessageLite& from));

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_GENERATED_MESSAGE_TABLE_H_
