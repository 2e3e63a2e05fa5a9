#include "net/proto2/internal/generated_message_table.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "base/logging.h"
#include "net/proto2/internal/metadata.h"
#include "net/proto2/internal/wire_format.h"
#include "net/proto2/internal/wire_format_lite.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/arenastring.h"
#include "net/proto2/public/generated_message_util.h"
#include "net/proto2/public/message.h"
#include "net/proto2/public/message_lite.h"
#include "net/proto2/public/repeated_field.h"
#include "net/proto2/public/string_piece_field_support.h"
#include "strings/cord.h"

namespace proto2 {
namespace internal {
namespace {

using WFL = WireFormatLite;
using MessageHandler = GenericTypeHandler<MessageLite>;

// ---- Member access by offset

template <typename T>
T* At(MessageLite* msg, uint32 offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(msg) + offset);
}
template <typename T>
const T* At(const MessageLite* msg, uint32 offset) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(msg) + offset);
}

const std::string* EmptyString() { return &GetEmptyStringAlreadyInited(); }

// Cached sizes are written by const ByteSize() calls, which may run at once
// on one unchanged message: each writes the same value, relaxed and atomic
// so that the writes do not race.
void StoreCachedSize(int* cached, int size) {
  std::atomic_ref<int>(*cached).store(size, std::memory_order_relaxed);
}

// A RepeatedPtrField<T> member seen as its type-erased core, which it
// adds no data to.
RepeatedPtrFieldBase* PtrField(MessageLite* msg, const TableField& f) {
  return At<RepeatedPtrFieldBase>(msg, f.offset);
}
const RepeatedPtrFieldBase* PtrField(const MessageLite* msg, const TableField& f) {
  return At<RepeatedPtrFieldBase>(msg, f.offset);
}

bool HasBit(const MessageTable& t, const MessageLite* msg, int index) {
  const uint32* words = At<uint32>(msg, t.has_bits_offset);
  return (words[index / 32] >> (index % 32)) & 1;
}
void SetBit(const MessageTable& t, MessageLite* msg, int index) {
  At<uint32>(msg, t.has_bits_offset)[index / 32] |= 1u << (index % 32);
}

InternalMetadataWithArena* Metadata(const MessageTable& t, MessageLite* msg) {
  return At<InternalMetadataWithArena>(msg, t.metadata_offset);
}
const InternalMetadataWithArena* Metadata(const MessageTable& t, const MessageLite* msg) {
  return At<InternalMetadataWithArena>(msg, t.metadata_offset);
}

bool IsString(const TableField& f) {
  return f.kind == kTableString || f.kind == kTableBytes;
}

// The storage type of a scalar kind, for the code that handles every
// scalar kind alike.
template <typename F>
decltype(auto) WithScalarType(uint8 kind, F&& f) {
  switch (kind) {
    case kTableInt64:
      return f(int64{});
    case kTableUInt64:
      return f(uint64{});
    case kTableBool:
      return f(bool{});
    case kTableDouble:
      return f(double{});
    default:  // int32, sint32, enum
      return f(int32{});
  }
}

// Proto3 presence: a scalar or string is present when not zero or empty.
bool Proto3Present(const MessageLite* msg, const TableField& f) {
  if (f.kind == kTableStringPiece) return At<StringPieceField>(msg, f.offset)->size() > 0;
  if (f.kind == kTableCord) return !At<Cord>(msg, f.offset)->empty();
  if (IsString(f)) return !At<ArenaStringPtr>(msg, f.offset)->Get().empty();
  if (f.kind == kTableMessage) return *At<MessageLite*>(msg, f.offset) != nullptr;
  return WithScalarType(f.kind, [&](auto zero) {
    return !(*At<decltype(zero)>(msg, f.offset) == decltype(zero){});
  });
}

bool Present(const MessageTable& t, const MessageLite* msg, const TableField& f) {
  return t.proto3 ? Proto3Present(msg, f) : HasBit(t, msg, f.index);
}

// ---- Values on the wire

// The varint or fixed bytes of one scalar value, without its tag.
int ScalarSize(uint8 kind, const void* value) {
  switch (kind) {
    case kTableInt64:
      return WFL::Int64Size(*static_cast<const int64*>(value));
    case kTableUInt64:
      return WFL::UInt64Size(*static_cast<const uint64*>(value));
    case kTableSInt32:
      return WFL::SInt32Size(*static_cast<const int32*>(value));
    case kTableBool:
      return 1;
    case kTableDouble:
      return 8;
    default:  // int32, enum: sign-extended
      return WFL::Int32Size(*static_cast<const int32*>(value));
  }
}

void WriteScalarValue(uint8 kind, const void* value, io::CodedOutputStream* out) {
  switch (kind) {
    case kTableInt64:
      out->WriteVarint64(static_cast<uint64>(*static_cast<const int64*>(value)));
      break;
    case kTableUInt64:
      out->WriteVarint64(*static_cast<const uint64*>(value));
      break;
    case kTableSInt32:
      out->WriteVarint32(WFL::ZigZagEncode32(*static_cast<const int32*>(value)));
      break;
    case kTableBool:
      out->WriteVarint32(*static_cast<const bool*>(value) ? 1 : 0);
      break;
    case kTableDouble:
      out->WriteLittleEndian64(WFL::EncodeDouble(*static_cast<const double*>(value)));
      break;
    default:
      out->WriteVarint32SignExtended(*static_cast<const int32*>(value));
  }
}

WFL::WireType ScalarWireType(uint8 kind) {
  return kind == kTableDouble ? WFL::WIRETYPE_FIXED64 : WFL::WIRETYPE_VARINT;
}

// The array forms write straight into a buffer sized from the cached sizes,
// with no stream between the fields and the bytes.
uint8* WriteScalarValueToArray(uint8 kind, const void* value, uint8* target) {
  using Out = io::CodedOutputStream;
  switch (kind) {
    case kTableInt64:
      return Out::WriteVarint64ToArray(static_cast<uint64>(*static_cast<const int64*>(value)),
                                       target);
    case kTableUInt64:
      return Out::WriteVarint64ToArray(*static_cast<const uint64*>(value), target);
    case kTableSInt32:
      return Out::WriteVarint32ToArray(WFL::ZigZagEncode32(*static_cast<const int32*>(value)),
                                       target);
    case kTableBool:
      *target = *static_cast<const bool*>(value) ? 1 : 0;
      return target + 1;
    case kTableDouble:
      return Out::WriteLittleEndian64ToArray(
          WFL::EncodeDouble(*static_cast<const double*>(value)), target);
    default:
      return Out::WriteVarint32SignExtendedToArray(*static_cast<const int32*>(value), target);
  }
}

uint8* WriteTagToArray(int number, WFL::WireType wire, uint8* target) {
  return io::CodedOutputStream::WriteVarint32ToArray(WFL::MakeTag(number, wire), target);
}

uint8* WriteMessageToArray(int number, const MessageLite& value, uint8* target) {
  target = WriteTagToArray(number, WFL::WIRETYPE_LENGTH_PREFIXED, target);
  target = io::CodedOutputStream::WriteVarint32ToArray(
      static_cast<uint32>(value.GetCachedSize()), target);
  return value.SerializeWithCachedSizesToArray(target);
}

WFL::WireType FieldWireType(uint8 kind) {
  if (kind == kTableString || kind == kTableBytes || kind == kTableMessage ||
      kind == kTableStringPiece || kind == kTableCord) {
    return WFL::WIRETYPE_LENGTH_PREFIXED;
  }
  return ScalarWireType(kind);
}

// Reads one scalar value of `kind` into `value` (storage of that kind).
bool ReadScalarValue(uint8 kind, io::CodedInputStream* in, void* value) {
  if (kind == kTableDouble) {
    uint64 bits;
    if (!in->ReadLittleEndian64(&bits)) return false;
    *static_cast<double*>(value) = WFL::DecodeDouble(bits);
    return true;
  }
  uint64 v;
  if (!in->ReadVarint64(&v)) return false;
  switch (kind) {
    case kTableInt64:
    case kTableUInt64:
      memcpy(value, &v, sizeof(v));
      break;
    case kTableSInt32:
      *static_cast<int32*>(value) = WFL::ZigZagDecode32(static_cast<uint32>(v));
      break;
    case kTableBool:
      *static_cast<bool*>(value) = v != 0;
      break;
    default:  // int32 and enum keep the low 32 bits
      *static_cast<int32*>(value) = static_cast<int32>(static_cast<uint32>(v));
  }
  return true;
}

void VerifyUtf8(const TableField& f, const std::string& s, WFL::Operation op) {
  if (f.kind == kTableString) {
    WFL::VerifyUtf8String(s.data(), static_cast<int>(s.size()), op, f.utf8_name);
  }
}

// ---- Parsing

bool SkipUnknown(const MessageTable& t, MessageLite* msg, io::CodedInputStream* in,
                 uint32 tag) {
  if (t.proto3) return WFL::SkipField(in, tag);
  return WireFormat::SkipField(in, tag, Metadata(t, msg)->mutable_unknown_fields());
}

// An enum value outside the enum is kept as an unknown varint (proto2),
// sign-extended as the sender wrote it.
bool AcceptEnum(const MessageTable& t, MessageLite* msg, const TableField& f, int32 v) {
  if (f.is_valid(v)) return true;
  if (!t.proto3) {
    Metadata(t, msg)->mutable_unknown_fields()->AddVarint(
        f.number, static_cast<uint64>(static_cast<int64>(v)));
  }
  return false;
}

bool ParseRepeatedScalar(const MessageTable& t, MessageLite* msg, const TableField& f,
                         io::CodedInputStream* in, bool packed) {
  return WithScalarType(f.kind, [&](auto zero) {
    using T = decltype(zero);
    auto* field = At<RepeatedField<T>>(msg, f.offset);
    auto read_one = [&]() {
      T value;
      if (!ReadScalarValue(f.kind, in, &value)) return false;
      if constexpr (std::is_same_v<T, int32>) {
        if (f.kind == kTableEnum && !AcceptEnum(t, msg, f, value)) return true;
      }
      field->Add(value);
      return true;
    };
    if (!packed) return read_one();
    io::CodedInputStream::Limit limit = in->ReadLengthAndPushLimit();
    while (in->BytesUntilLimit() > 0) {
      if (!read_one()) return false;
    }
    in->PopLimit(limit);
    return true;
  });
}

bool ParseField(const MessageTable& t, MessageLite* msg, const TableField& f,
                io::CodedInputStream* in, uint32 tag) {
  WFL::WireType wire = WFL::GetTagWireType(tag);
  WFL::WireType expected = FieldWireType(f.kind);
  if (f.label != kTableSingular && f.kind != kTableMessage && !IsString(f) &&
      wire == WFL::WIRETYPE_LENGTH_PREFIXED) {
    return ParseRepeatedScalar(t, msg, f, in, /*packed=*/true);
  }
  if (wire != expected) return SkipUnknown(t, msg, in, tag);

  if (f.label != kTableSingular) {
    if (IsString(f)) {
      std::string* s = PtrField(msg, f)->Add<StringTypeHandler>(nullptr);
      if (!WFL::ReadString(in, s)) return false;
      VerifyUtf8(f, *s, WFL::OPERATION_PARSE);
      return true;
    }
    if (f.kind == kTableMessage) {
      MessageLite* sub = PtrField(msg, f)->Add<MessageHandler>(&f.prototype());
      return WFL::ReadMessage(in, sub);
    }
    return ParseRepeatedScalar(t, msg, f, in, /*packed=*/false);
  }

  if (f.kind == kTableStringPiece) {
    if (!t.proto3) SetBit(t, msg, f.index);
    StringPieceField* field = At<StringPieceField>(msg, f.offset);
    // Unlike a string, a string piece that is not UTF-8 fails the parse.
    return WFL::ReadString(in, field) &&
           WFL::VerifyUtf8String(field->data(), field->size(), WFL::OPERATION_PARSE,
                                 f.utf8_name);
  }
  if (f.kind == kTableCord) {
    if (!t.proto3) SetBit(t, msg, f.index);
    return WFL::ReadBytes(in, At<Cord>(msg, f.offset));
  }
  if (IsString(f)) {
    if (!t.proto3) SetBit(t, msg, f.index);
    std::string* s = At<ArenaStringPtr>(msg, f.offset)->MutableNoArena(EmptyString());
    if (!WFL::ReadString(in, s)) return false;
    VerifyUtf8(f, *s, WFL::OPERATION_PARSE);
    return true;
  }
  if (f.kind == kTableMessage) {
    if (!t.proto3) SetBit(t, msg, f.index);
    MessageLite** sub = At<MessageLite*>(msg, f.offset);
    if (*sub == nullptr) *sub = f.prototype().New();
    return WFL::ReadMessage(in, *sub);
  }
  return WithScalarType(f.kind, [&](auto zero) {
    using T = decltype(zero);
    T value;
    if (!ReadScalarValue(f.kind, in, &value)) return false;
    if constexpr (std::is_same_v<T, int32>) {
      if (f.kind == kTableEnum && !AcceptEnum(t, msg, f, value)) return true;
    }
    *At<T>(msg, f.offset) = value;
    if (!t.proto3) SetBit(t, msg, f.index);
    return true;
  });
}

// The field of `number`; input in number order finds it at `*next` or
// right after, the way an expected-tag chain would.
const TableField* FindField(const MessageTable& t, int number, int* next) {
  for (int i = *next; i < t.field_count && i <= *next + 1; ++i) {
    if (t.fields[i].number == number) {
      *next = i;
      return &t.fields[i];
    }
  }
  const TableField* end = t.fields + t.field_count;
  const TableField* f = std::lower_bound(
      t.fields, end, number,
      [](const TableField& a, int n) { return a.number < n; });
  if (f == end || f->number != number) return nullptr;
  *next = static_cast<int>(f - t.fields);
  return f;
}

void SetScalarDefault(const TableField& f, MessageLite* msg) {
  if (f.kind == kTableDouble) {
    *At<double>(msg, f.offset) = f.default_double;
    return;
  }
  WithScalarType(f.kind, [&](auto zero) {
    *At<decltype(zero)>(msg, f.offset) = static_cast<decltype(zero)>(f.default_int);
    return 0;
  });
}

void ClearPresence(const MessageTable& t, MessageLite* msg) {
  if (t.has_bits_offset >= 0) {
    memset(At<uint32>(msg, t.has_bits_offset), 0, sizeof(uint32) * t.presence_words);
  }
}

// Generated classes are Messages; the engine sees them as MessageLite.
int SubMessageSpaceUsed(const MessageLite& sub) {
  return static_cast<const Message&>(sub).SpaceUsed();
}

}  // namespace

void TableInit(const MessageTable& t, MessageLite* msg) {
  GetEmptyString();
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    // Containers, string pieces and Cords construct themselves empty.
    if (f.label != kTableSingular || f.kind == kTableStringPiece || f.kind == kTableCord) {
      continue;
    }
    if (IsString(f)) {
      At<ArenaStringPtr>(msg, f.offset)->UnsafeSetDefault(EmptyString());
    } else if (f.kind == kTableMessage) {
      *At<MessageLite*>(msg, f.offset) = nullptr;
    } else {
      SetScalarDefault(f, msg);
    }
  }
  ClearPresence(t, msg);
  *At<int>(msg, t.cached_size_offset) = 0;
}

void TableDestroy(const MessageTable& t, MessageLite* msg, bool is_default_instance) {
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (f.label != kTableSingular) continue;
    if (IsString(f)) {
      At<ArenaStringPtr>(msg, f.offset)->DestroyNoArena(EmptyString());
    } else if (f.kind == kTableMessage && !is_default_instance) {
      delete *At<MessageLite*>(msg, f.offset);
    }
  }
}

void TableClear(const MessageTable& t, MessageLite* msg) {
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (f.label != kTableSingular) {
      if (IsString(f)) {
        PtrField(msg, f)->Clear<StringTypeHandler>();
      } else if (f.kind == kTableMessage) {
        PtrField(msg, f)->Clear<MessageHandler>();
      } else {
        WithScalarType(f.kind, [&](auto zero) {
          At<RepeatedField<decltype(zero)>>(msg, f.offset)->Clear();
          return 0;
        });
      }
      continue;
    }
    if (!t.proto3 && !HasBit(t, msg, f.index)) continue;
    if (f.kind == kTableStringPiece) {
      At<StringPieceField>(msg, f.offset)->Clear();
    } else if (f.kind == kTableCord) {
      At<Cord>(msg, f.offset)->Clear();
    } else if (IsString(f)) {
      At<ArenaStringPtr>(msg, f.offset)->ClearToEmptyNoArena(EmptyString());
    } else if (f.kind == kTableMessage) {
      MessageLite* sub = *At<MessageLite*>(msg, f.offset);
      if (sub != nullptr) sub->Clear();
    } else {
      SetScalarDefault(f, msg);
    }
  }
  ClearPresence(t, msg);
  if (!t.proto3) Metadata(t, msg)->Clear();
}

bool TableParse(const MessageTable& t, MessageLite* msg, io::CodedInputStream* in) {
  int next = 0;
  for (;;) {
    uint32 tag = in->ReadTag();
    if (tag == 0 || WFL::GetTagWireType(tag) == WFL::WIRETYPE_GROUP_END) return true;
    const TableField* f = FindField(t, WFL::GetTagFieldNumber(tag), &next);
    bool ok = f == nullptr ? SkipUnknown(t, msg, in, tag) : ParseField(t, msg, *f, in, tag);
    if (!ok) return false;
  }
}

int TableByteSize(const MessageTable& t, const MessageLite* msg) {
  size_t total = 0;
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    const int tag_size =
        io::CodedOutputStream::VarintSize32(static_cast<uint32>(f.number) << 3);
    if (f.label == kTableSingular) {
      if (!Present(t, msg, f)) continue;
      total += tag_size;
      if (f.kind == kTableStringPiece) {
        total += WFL::StringSize(At<StringPieceField>(msg, f.offset)->Get());
      } else if (f.kind == kTableCord) {
        total += WFL::StringSize(*At<Cord>(msg, f.offset));
      } else if (IsString(f)) {
        total += WFL::StringSize(At<ArenaStringPtr>(msg, f.offset)->Get());
      } else if (f.kind == kTableMessage) {
        total += WFL::LengthDelimitedSize((*At<MessageLite*>(msg, f.offset))->ByteSize());
      } else {
        total += ScalarSize(f.kind, At<char>(msg, f.offset));
      }
      continue;
    }
    if (IsString(f)) {
      const RepeatedPtrFieldBase* field = PtrField(msg, f);
      total += static_cast<size_t>(tag_size) * field->size();
      for (int j = 0; j < field->size(); ++j) {
        total += WFL::StringSize(field->Get<StringTypeHandler>(j));
      }
    } else if (f.kind == kTableMessage) {
      const RepeatedPtrFieldBase* field = PtrField(msg, f);
      total += static_cast<size_t>(tag_size) * field->size();
      for (int j = 0; j < field->size(); ++j) {
        total += WFL::LengthDelimitedSize(field->Get<MessageHandler>(j).ByteSize());
      }
    } else {
      WithScalarType(f.kind, [&](auto zero) {
        const auto* field = At<RepeatedField<decltype(zero)>>(msg, f.offset);
        size_t data = 0;
        for (int j = 0; j < field->size(); ++j) data += ScalarSize(f.kind, &field->Get(j));
        if (f.label == kTablePacked) {
          int* cached = const_cast<int*>(At<int>(msg, f.packed_size_offset));
          StoreCachedSize(cached, static_cast<int>(data));
          if (data > 0) {
            total += tag_size + io::CodedOutputStream::VarintSize32(static_cast<uint32>(data)) +
                     data;
          }
        } else {
          total += static_cast<size_t>(tag_size) * field->size() + data;
        }
        return 0;
      });
    }
  }
  if (!t.proto3) {
    const InternalMetadataWithArena* md = Metadata(t, msg);
    if (md->have_unknown_fields()) {
      total += WireFormat::ComputeUnknownFieldsSize(md->unknown_fields());
    }
  }
  int size = total > static_cast<size_t>(kint32max) ? -1 : static_cast<int>(total);
  int* cached = const_cast<int*>(At<int>(msg, t.cached_size_offset));
  StoreCachedSize(cached, size);
  return size;
}

void TableSerialize(const MessageTable& t, const MessageLite* msg, io::CodedOutputStream* out) {
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (f.label == kTableSingular) {
      if (!Present(t, msg, f)) continue;
      if (f.kind == kTableStringPiece) {
        StringPiece value = At<StringPieceField>(msg, f.offset)->Get();
        WFL::VerifyUtf8String(value.data(), static_cast<int>(value.size()),
                              WFL::OPERATION_SERIALIZE, f.utf8_name);
        WFL::WriteString(f.number, value, out);
      } else if (f.kind == kTableCord) {
        WFL::WriteBytes(f.number, *At<Cord>(msg, f.offset), out);
      } else if (IsString(f)) {
        const std::string& s = At<ArenaStringPtr>(msg, f.offset)->Get();
        VerifyUtf8(f, s, WFL::OPERATION_SERIALIZE);
        if (f.kind == kTableString) {
          WFL::WriteStringMaybeAliased(f.number, s, out);
        } else {
          WFL::WriteBytesMaybeAliased(f.number, s, out);
        }
      } else if (f.kind == kTableMessage) {
        WFL::WriteMessageMaybeToArray(f.number, **At<MessageLite*>(msg, f.offset), out);
      } else {
        WFL::WriteTag(f.number, ScalarWireType(f.kind), out);
        WriteScalarValue(f.kind, At<char>(msg, f.offset), out);
      }
      continue;
    }
    if (IsString(f)) {
      const RepeatedPtrFieldBase* field = PtrField(msg, f);
      for (int j = 0; j < field->size(); ++j) {
        const std::string& s = field->Get<StringTypeHandler>(j);
        VerifyUtf8(f, s, WFL::OPERATION_SERIALIZE);
        WFL::WriteString(f.number, s, out);
      }
    } else if (f.kind == kTableMessage) {
      const RepeatedPtrFieldBase* field = PtrField(msg, f);
      for (int j = 0; j < field->size(); ++j) {
        WFL::WriteMessageMaybeToArray(f.number, field->Get<MessageHandler>(j), out);
      }
    } else {
      WithScalarType(f.kind, [&](auto zero) {
        const auto* field = At<RepeatedField<decltype(zero)>>(msg, f.offset);
        if (f.label == kTablePacked) {
          if (field->size() == 0) return 0;
          WFL::WriteTag(f.number, WFL::WIRETYPE_LENGTH_PREFIXED, out);
          out->WriteVarint32(static_cast<uint32>(*At<int>(msg, f.packed_size_offset)));
          for (int j = 0; j < field->size(); ++j) WriteScalarValue(f.kind, &field->Get(j), out);
        } else {
          for (int j = 0; j < field->size(); ++j) {
            WFL::WriteTag(f.number, ScalarWireType(f.kind), out);
            WriteScalarValue(f.kind, &field->Get(j), out);
          }
        }
        return 0;
      });
    }
  }
  if (!t.proto3) {
    const InternalMetadataWithArena* md = Metadata(t, msg);
    if (md->have_unknown_fields()) WireFormat::SerializeUnknownFields(md->unknown_fields(), out);
  }
}

uint8* TableSerializeToArray(const MessageTable& t, const MessageLite* msg, uint8* target) {
  uint8* const start = target;
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (f.label == kTableSingular) {
      if (!Present(t, msg, f)) continue;
      if (f.kind == kTableStringPiece) {
        StringPiece value = At<StringPieceField>(msg, f.offset)->Get();
        WFL::VerifyUtf8String(value.data(), static_cast<int>(value.size()),
                              WFL::OPERATION_SERIALIZE, f.utf8_name);
        target = WriteTagToArray(f.number, WFL::WIRETYPE_LENGTH_PREFIXED, target);
        target = io::CodedOutputStream::WriteVarint32ToArray(
            static_cast<uint32>(value.size()), target);
        target = io::CodedOutputStream::WriteRawToArray(
            value.data(), static_cast<int>(value.size()), target);
      } else if (f.kind == kTableCord) {
        const Cord& value = *At<Cord>(msg, f.offset);
        target = WriteTagToArray(f.number, WFL::WIRETYPE_LENGTH_PREFIXED, target);
        target = io::CodedOutputStream::WriteVarint32ToArray(
            static_cast<uint32>(value.size()), target);
        target = io::CodedOutputStream::WriteCordToArray(value, target);
      } else if (IsString(f)) {
        const std::string& s = At<ArenaStringPtr>(msg, f.offset)->Get();
        VerifyUtf8(f, s, WFL::OPERATION_SERIALIZE);
        target = WriteTagToArray(f.number, WFL::WIRETYPE_LENGTH_PREFIXED, target);
        target = io::CodedOutputStream::WriteStringWithSizeToArray(s, target);
      } else if (f.kind == kTableMessage) {
        target = WriteMessageToArray(f.number, **At<MessageLite*>(msg, f.offset), target);
      } else {
        target = WriteTagToArray(f.number, ScalarWireType(f.kind), target);
        target = WriteScalarValueToArray(f.kind, At<char>(msg, f.offset), target);
      }
      continue;
    }
    if (IsString(f)) {
      const RepeatedPtrFieldBase* field = PtrField(msg, f);
      for (int j = 0; j < field->size(); ++j) {
        const std::string& s = field->Get<StringTypeHandler>(j);
        VerifyUtf8(f, s, WFL::OPERATION_SERIALIZE);
        target = WriteTagToArray(f.number, WFL::WIRETYPE_LENGTH_PREFIXED, target);
        target = io::CodedOutputStream::WriteStringWithSizeToArray(s, target);
      }
    } else if (f.kind == kTableMessage) {
      const RepeatedPtrFieldBase* field = PtrField(msg, f);
      for (int j = 0; j < field->size(); ++j) {
        target = WriteMessageToArray(f.number, field->Get<MessageHandler>(j), target);
      }
    } else {
      WithScalarType(f.kind, [&](auto zero) {
        const auto* field = At<RepeatedField<decltype(zero)>>(msg, f.offset);
        if (f.label == kTablePacked) {
          if (field->size() == 0) return 0;
          target = WriteTagToArray(f.number, WFL::WIRETYPE_LENGTH_PREFIXED, target);
          target = io::CodedOutputStream::WriteVarint32ToArray(
              static_cast<uint32>(*At<int>(msg, f.packed_size_offset)), target);
          for (int j = 0; j < field->size(); ++j) {
            target = WriteScalarValueToArray(f.kind, &field->Get(j), target);
          }
        } else {
          for (int j = 0; j < field->size(); ++j) {
            target = WriteTagToArray(f.number, ScalarWireType(f.kind), target);
            target = WriteScalarValueToArray(f.kind, &field->Get(j), target);
          }
        }
        return 0;
      });
    }
  }
  if (!t.proto3) {
    const InternalMetadataWithArena* md = Metadata(t, msg);
    if (md->have_unknown_fields()) {
      target = WireFormat::SerializeUnknownFieldsToArray(md->unknown_fields(), target);
    }
  }
  // The caller sized the buffer from the cached size: a message changed
  // since ByteSize() would write past it.
  CHECK(target - start == *At<int>(msg, t.cached_size_offset));
  return target;
}

void TableMerge(const MessageTable& t, MessageLite* to, const MessageLite& from_ref) {
  const MessageLite* from = &from_ref;
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (f.label != kTableSingular) {
      if (IsString(f)) {
        const RepeatedPtrFieldBase* src = PtrField(from, f);
        RepeatedPtrFieldBase* dst = PtrField(to, f);
        for (int j = 0; j < src->size(); ++j) {
          *dst->Add<StringTypeHandler>(nullptr) = src->Get<StringTypeHandler>(j);
        }
      } else if (f.kind == kTableMessage) {
        const RepeatedPtrFieldBase* src = PtrField(from, f);
        RepeatedPtrFieldBase* dst = PtrField(to, f);
        for (int j = 0; j < src->size(); ++j) {
          MessageHandler::Merge(src->Get<MessageHandler>(j),
                                dst->Add<MessageHandler>(&f.prototype()));
        }
      } else {
        WithScalarType(f.kind, [&](auto zero) {
          using Field = RepeatedField<decltype(zero)>;
          const Field* src = At<Field>(from, f.offset);
          if (!src->empty()) At<Field>(to, f.offset)->MergeFrom(*src);
          return 0;
        });
      }
      continue;
    }
    if (!Present(t, from, f)) continue;
    if (!t.proto3) SetBit(t, to, f.index);
    if (f.kind == kTableStringPiece) {
      At<StringPieceField>(to, f.offset)->CopyFrom(At<StringPieceField>(from, f.offset)->Get());
    } else if (f.kind == kTableCord) {
      *At<Cord>(to, f.offset) = *At<Cord>(from, f.offset);
    } else if (IsString(f)) {
      At<ArenaStringPtr>(to, f.offset)
          ->SetNoArena(EmptyString(), At<ArenaStringPtr>(from, f.offset)->Get());
    } else if (f.kind == kTableMessage) {
      MessageLite** sub = At<MessageLite*>(to, f.offset);
      if (*sub == nullptr) *sub = f.prototype().New();
      (*sub)->CheckTypeAndMergeFrom(**At<MessageLite*>(from, f.offset));
    } else {
      WithScalarType(f.kind, [&](auto zero) {
        *At<decltype(zero)>(to, f.offset) = *At<decltype(zero)>(from, f.offset);
        return 0;
      });
    }
  }
  if (!t.proto3) Metadata(t, to)->MergeFrom(*Metadata(t, from));
}

void TableSwap(const MessageTable& t, MessageLite* a, MessageLite* b) {
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (f.label != kTableSingular) {
      if (IsString(f) || f.kind == kTableMessage) {
        PtrField(a, f)->InternalSwap(PtrField(b, f));
      } else {
        WithScalarType(f.kind, [&](auto zero) {
          using Field = RepeatedField<decltype(zero)>;
          At<Field>(a, f.offset)->InternalSwap(At<Field>(b, f.offset));
          return 0;
        });
      }
    } else if (f.kind == kTableStringPiece) {
      At<StringPieceField>(a, f.offset)->Swap(At<StringPieceField>(b, f.offset));
    } else if (f.kind == kTableCord) {
      At<Cord>(a, f.offset)->Swap(At<Cord>(b, f.offset));
    } else if (IsString(f)) {
      std::swap(*At<ArenaStringPtr>(a, f.offset), *At<ArenaStringPtr>(b, f.offset));
    } else if (f.kind == kTableMessage) {
      std::swap(*At<MessageLite*>(a, f.offset), *At<MessageLite*>(b, f.offset));
    } else {
      WithScalarType(f.kind, [&](auto zero) {
        std::swap(*At<decltype(zero)>(a, f.offset), *At<decltype(zero)>(b, f.offset));
        return 0;
      });
    }
  }
  if (t.has_bits_offset >= 0) {
    for (int w = 0; w < t.presence_words; ++w) {
      std::swap(At<uint32>(a, t.has_bits_offset)[w], At<uint32>(b, t.has_bits_offset)[w]);
    }
  }
  Metadata(t, a)->Swap(Metadata(t, b));
  std::swap(*At<int>(a, t.cached_size_offset), *At<int>(b, t.cached_size_offset));
}

bool TableIsInitialized(const MessageTable& t, const MessageLite* msg) {
  if (t.has_bits_offset < 0) return true;
  const uint32* has = At<uint32>(msg, t.has_bits_offset);
  bool visit_singular = false;
  for (int w = 0; w < t.presence_words; ++w) {
    if (t.required_bits != nullptr && (has[w] & t.required_bits[w]) != t.required_bits[w]) {
      return false;
    }
    if (t.checked_bits != nullptr && (has[w] & t.checked_bits[w]) != 0) visit_singular = true;
  }
  if (!visit_singular && !t.check_repeated) return true;
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (!f.check_initialized) continue;
    if (f.label != kTableSingular) {
      const RepeatedPtrFieldBase* field = PtrField(msg, f);
      for (int j = field->size(); --j >= 0;) {
        if (!field->Get<MessageHandler>(j).IsInitialized()) return false;
      }
    } else if (HasBit(t, msg, f.index) && !(*At<MessageLite*>(msg, f.offset))->IsInitialized()) {
      return false;
    }
  }
  return true;
}

int TableSpaceUsed(const MessageTable& t, const MessageLite* msg, int object_size) {
  size_t total = static_cast<size_t>(object_size);
  for (int i = 0; i < t.field_count; ++i) {
    const TableField& f = t.fields[i];
    if (f.label != kTableSingular) {
      if (IsString(f)) {
        total += PtrField(msg, f)->SpaceUsedExcludingSelf<StringTypeHandler>();
      } else if (f.kind == kTableMessage) {
        const RepeatedPtrFieldBase* field = PtrField(msg, f);
        total += static_cast<size_t>(field->Capacity()) * sizeof(void*);
        for (int j = 0; j < field->size(); ++j) {
          total += static_cast<size_t>(SubMessageSpaceUsed(field->Get<MessageHandler>(j)));
        }
      } else {
        WithScalarType(f.kind, [&](auto zero) {
          total += At<RepeatedField<decltype(zero)>>(msg, f.offset)->SpaceUsedExcludingSelf();
          return 0;
        });
      }
    } else if (f.kind == kTableStringPiece) {
      total += At<StringPieceField>(msg, f.offset)->SpaceUsedExcludingSelf();
    } else if (f.kind == kTableCord) {
      total += At<Cord>(msg, f.offset)->size();
    } else if (IsString(f)) {
      const ArenaStringPtr* s = At<ArenaStringPtr>(msg, f.offset);
      if (!s->IsDefault(EmptyString())) {
        total += sizeof(std::string) + StringSpaceUsedExcludingSelf(s->Get());
      }
    } else if (f.kind == kTableMessage) {
      const MessageLite* sub = *At<MessageLite*>(msg, f.offset);
      if (sub != nullptr) total += static_cast<size_t>(SubMessageSpaceUsed(*sub));
    }
  }
  if (!t.proto3) {
    const InternalMetadataWithArena* md = Metadata(t, msg);
    if (md->have_unknown_fields()) total += md->unknown_fields().SpaceUsedExcludingSelf();
  }
  return static_cast<int>(total);
}

void MergeFromFail(const char* file, int line) {
  LOG(FATAL) << "Check failed: false " << file << ":" << line;
  __builtin_unreachable();
}

void TableCopyFrom(MessageLite* to, const MessageLite& from,
                   void (*merge)(MessageLite* to, const MessageLite& from)) {
  if (&from == to) return;
  const int from_size = from.ByteSize();
  to->Clear();
  CHECK_EQ(from_size, from.ByteSize())
      << "Source of CopyFrom changed when clearing target.  Either "
      << "source is a nested message in target (not allowed), or "
      << "another thread is modifying the source.";
  merge(to, from);
}

}  // namespace internal
}  // namespace proto2
