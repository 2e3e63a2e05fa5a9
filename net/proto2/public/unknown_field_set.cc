#include "net/proto2/public/unknown_field_set.h"

#include <string>
#include <utility>
#include <vector>

#include "base/atomicops.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/scheduling/scheduling_mode.h"
#include "base/spinlock_wait.h"
#include "net/proto2/internal/wire_format.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/generated_message_util.h"
#include "strings/cord.h"

namespace proto2 {
namespace {

const UnknownFieldSet* default_unknown_field_set = nullptr;
TavrelOnceType default_unknown_field_set_once = TAVREL_ONCE_INIT;

void InitDefaultUnknownFieldSet() { default_unknown_field_set = new UnknownFieldSet; }

}  // namespace

// ---- UnknownFieldSet

const UnknownFieldSet& UnknownFieldSet::default_instance() {
  TavrelOnceInit(&default_unknown_field_set_once, &InitDefaultUnknownFieldSet);
  return *default_unknown_field_set;
}

void UnknownFieldSet::ClearFallback() {
  for (UnknownField& field : *fields_) field.Delete();
  delete fields_;
  fields_ = nullptr;
}

UnknownField* UnknownFieldSet::Append(const UnknownField& field) {
  if (fields_ == nullptr) fields_ = new std::vector<UnknownField>;
  fields_->push_back(field);
  return &fields_->back();
}

UnknownField* UnknownFieldSet::AddRecord(int number, UnknownField::Type type) {
  UnknownField field;
  field.number_ = static_cast<uint32>(number);
  field.SetType(type);
  field.varint_ = 0;
  return Append(field);
}

void UnknownFieldSet::AddVarint(int number, uint64 value) {
  AddRecord(number, UnknownField::TYPE_VARINT)->varint_ = value;
}

void UnknownFieldSet::AddFixed32(int number, uint32 value) {
  AddRecord(number, UnknownField::TYPE_FIXED32)->fixed32_ = value;
}

void UnknownFieldSet::AddFixed64(int number, uint64 value) {
  AddRecord(number, UnknownField::TYPE_FIXED64)->fixed64_ = value;
}

std::string* UnknownFieldSet::AddLengthDelimited(int number) {
  UnknownField field;
  field.number_ = static_cast<uint32>(number);
  field.SetLengthDelimitedType(UnknownField::DATATYPE_STRING);
  field.string_value_ = new std::string;
  return Append(field)->string_value_;
}

void UnknownFieldSet::AddLengthDelimited(int number, const std::string& value) {
  AddLengthDelimited(number)->assign(value);
}

Cord* UnknownFieldSet::AddLengthDelimitedCord(int number) {
  UnknownField field;
  field.number_ = static_cast<uint32>(number);
  field.SetLengthDelimitedType(UnknownField::DATATYPE_CORD);
  field.cord_value_ = new Cord;
  return Append(field)->cord_value_;
}

UnknownFieldSet* UnknownFieldSet::AddGroup(int number) {
  UnknownFieldSet* group = new UnknownFieldSet;
  AddRecord(number, UnknownField::TYPE_GROUP)->group_ = group;
  return group;
}

void UnknownFieldSet::AddField(const UnknownField& field) {
  // A record of this set must not move while it is copied: make the room
  // first. The copy reads the record itself, whose state word another
  // thread may be changing.
  const UnknownField* source = &field;
  if (fields_ != nullptr && source >= fields_->data() &&
      source < fields_->data() + fields_->size()) {
    const size_t index = static_cast<size_t>(source - fields_->data());
    fields_->reserve(fields_->size() + 1);
    source = &(*fields_)[index];
  }
  Append(source->ShallowCopy())->DeepCopy(*source);
}

void UnknownFieldSet::DeleteSubrange(int start, int num) {
  CHECK_GE(start, 0);
  CHECK_GE(num, 0);
  CHECK_LE(start + num, field_count());
  for (int i = 0; i < num; ++i) (*fields_)[start + i].Delete();
  fields_->erase(fields_->begin() + start, fields_->begin() + start + num);
  if (fields_->empty()) {
    delete fields_;
    fields_ = nullptr;
  }
}

void UnknownFieldSet::DeleteByNumber(int number) {
  if (fields_ == nullptr) return;
  size_t left = 0;
  for (size_t i = 0; i < fields_->size(); ++i) {
    UnknownField& field = (*fields_)[i];
    if (field.number() == number) {
      field.Delete();
    } else {
      if (i != left) (*fields_)[left] = field;
      ++left;
    }
  }
  fields_->resize(left);
  if (left == 0) {
    delete fields_;
    fields_ = nullptr;
  }
}

void UnknownFieldSet::MergeFrom(const UnknownFieldSet& other) {
  const int count = other.field_count();
  if (count == 0) return;
  if (fields_ == nullptr) fields_ = new std::vector<UnknownField>;
  fields_->reserve(fields_->size() + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) AddField(other.field(i));
}

void UnknownFieldSet::InternalMergeFrom(const UnknownFieldSet& other) {
  const int count = other.field_count();
  if (count == 0) return;
  fields_ = new std::vector<UnknownField>;
  fields_->reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    fields_->push_back(other.field(i).ShallowCopy());
    fields_->back().DeepCopy(other.field(i));
  }
}

void UnknownFieldSet::MergeFromAndDestroy(UnknownFieldSet* other) {
  if (other->fields_ == nullptr) return;
  if (fields_ == nullptr) fields_ = new std::vector<UnknownField>;
  for (UnknownField& field : *other->fields_) {
    fields_->push_back(field);
    field.Reset();
  }
  delete other->fields_;
  other->fields_ = nullptr;
}

int UnknownFieldSet::SpaceUsedExcludingSelf() const {
  if (fields_ == nullptr) return 0;
  size_t total = sizeof(*fields_) + sizeof(UnknownField) * fields_->size();
  for (const UnknownField& field : *fields_) {
    switch (field.type()) {
      case UnknownField::TYPE_LENGTH_DELIMITED:
        if (field.LockLengthDelimitedAsCord()) {
          total += field.GetLengthDelimitedCord()->MemoryUsage();
          field.UnlockLengthDelimitedAsCord();
        } else {
          total += sizeof(std::string) +
                   internal::StringSpaceUsedExcludingSelf(*field.string_value_);
        }
        break;
      case UnknownField::TYPE_GROUP:
        total += field.group_->SpaceUsed();
        break;
      default:
        break;
    }
  }
  return static_cast<int>(total);
}

bool UnknownFieldSet::MergeFromCodedStream(io::CodedInputStream* input) {
  UnknownFieldSet other;
  if (internal::WireFormat::SkipMessage(input, &other) && input->ConsumedEntireMessage()) {
    MergeFromAndDestroy(&other);
    return true;
  }
  return false;
}

bool UnknownFieldSet::ParseFromCodedStream(io::CodedInputStream* input) {
  Clear();
  return MergeFromCodedStream(input);
}

bool UnknownFieldSet::ParseFromZeroCopyStream(io::ZeroCopyInputStream* input) {
  io::CodedInputStream coded_input(input);
  return ParseFromCodedStream(&coded_input) && coded_input.ConsumedEntireMessage();
}

bool UnknownFieldSet::ParseFromArray(const void* data, int size) {
  io::ArrayInputStream input(data, size);
  return ParseFromZeroCopyStream(&input);
}

// ---- UnknownField

void UnknownField::SetType(Type type) {
  datatype_ = type;
  CHECK(type == (datatype_ & kWireTypeMask));
}

void UnknownField::SetLengthDelimitedType(DataType type) {
  CHECK(TYPE_LENGTH_DELIMITED == (type & kWireTypeMask));
  datatype_ = type;
}

void UnknownField::Delete() {
  switch (type()) {
    case TYPE_LENGTH_DELIMITED:
      if (datatype_ == DATATYPE_STRING) {
        delete string_value_;
      } else {
        CHECK(DATATYPE_CORD == datatype_);
        delete cord_value_;
      }
      break;
    case TYPE_GROUP:
      delete group_;
      break;
    default:
      break;
  }
}

void UnknownField::Reset() {
  switch (type()) {
    case TYPE_LENGTH_DELIMITED:
      if (datatype_ != DATATYPE_STRING) CHECK(DATATYPE_CORD == datatype_);
      string_value_ = nullptr;
      break;
    case TYPE_GROUP:
      group_ = nullptr;
      break;
    default:
      break;
  }
}

UnknownField UnknownField::ShallowCopy() const {
  UnknownField copy;
  copy.number_ = number_;
  copy.datatype_ = base::subtle::NoBarrier_Load(word());
  // A length-delimited value may be changing hands under its lock: DeepCopy
  // reads it under the lock instead.
  copy.varint_ = copy.type() == TYPE_LENGTH_DELIMITED ? 0 : varint_;
  return copy;
}

void UnknownField::DeepCopy(const UnknownField& other) {
  switch (type()) {
    case TYPE_LENGTH_DELIMITED:
      // The bitwise copy may have caught other locked: the state is set
      // explicitly.
      if (other.LockLengthDelimitedAsCord()) {
        datatype_ = DATATYPE_CORD;
        cord_value_ = new Cord(*other.cord_value_);
        other.UnlockLengthDelimitedAsCord();
      } else {
        datatype_ = DATATYPE_STRING;
        string_value_ = new std::string(*other.string_value_);
      }
      break;
    case TYPE_GROUP: {
      UnknownFieldSet* group = new UnknownFieldSet;
      group->InternalMergeFrom(*other.group_);
      group_ = group;
      break;
    }
    default:
      break;
  }
}

const std::string& UnknownField::length_delimited() const {
  CHECK(type() == TYPE_LENGTH_DELIMITED);
  EnsureConvertedToString();
  CHECK(DATATYPE_STRING == GetLengthDelimitedDataType());
  return *string_value_;
}

std::string* UnknownField::mutable_length_delimited() {
  CHECK(type() == TYPE_LENGTH_DELIMITED);
  EnsureConvertedToString();
  CHECK(DATATYPE_STRING == GetLengthDelimitedDataType());
  return string_value_;
}

bool UnknownField::LockLengthDelimitedAsCordSlow() const {
  CHECK(TYPE_LENGTH_DELIMITED == type());
  static const base::subtle::SpinLockWaitTransition kTransitions[] = {
      {DATATYPE_CORD, DATATYPE_LOCKED, true},
      {DATATYPE_LOCKED, DATATYPE_WAITING, false},
      {DATATYPE_STRING, DATATYPE_STRING, true},
  };
  const int32 state = base::subtle::SpinLockWait(word(), 3, kTransitions,
                                                 base::scheduling::kSchedKernelOnly);
  if (state == DATATYPE_CORD) return true;
  CHECK(DATATYPE_STRING == state);
  return false;
}

void UnknownField::Unlock(DataType new_state) const {
  CHECK(TYPE_LENGTH_DELIMITED == type());
  const int32 old_state = base::subtle::NoBarrier_Load(word());
  CHECK(old_state == DATATYPE_LOCKED || old_state == DATATYPE_WAITING);
  base::subtle::Release_Store(word(), new_state);
  if (old_state == DATATYPE_WAITING) base::subtle::SpinLockWake(word(), true);
}

void UnknownField::EnsureConvertedToStringSlow() const {
  CHECK(TYPE_LENGTH_DELIMITED == type());
  if (LockLengthDelimitedAsCord()) {
    std::string* value = new std::string;
    cord_value_->AppendTo(value);
    delete cord_value_;
    string_value_ = value;
    UnlockLengthDelimitedAsString();
  } else {
    CHECK(DATATYPE_STRING == GetLengthDelimitedDataType());
  }
}

Cord* UnknownField::GetLengthDelimitedCord() const {
  CHECK(TYPE_LENGTH_DELIMITED == type());
  const int32 state = base::subtle::NoBarrier_Load(word());
  CHECK(state == DATATYPE_LOCKED || state == DATATYPE_WAITING);
  return cord_value_;
}

int UnknownField::GetLengthDelimitedSize() const {
  CHECK(TYPE_LENGTH_DELIMITED == type());
  if (LockLengthDelimitedAsCord()) {
    const int size = static_cast<int>(cord_value_->size());
    UnlockLengthDelimitedAsCord();
    return size;
  }
  return static_cast<int>(string_value_->size());
}

void UnknownField::SerializeLengthDelimitedNoTag(io::CodedOutputStream* output) const {
  CHECK(TYPE_LENGTH_DELIMITED == type());
  if (LockLengthDelimitedAsCord()) {
    output->WriteVarint32(static_cast<uint32>(cord_value_->size()));
    output->WriteCord(*cord_value_);
    UnlockLengthDelimitedAsCord();
    return;
  }
  const std::string& data = *string_value_;
  output->WriteVarint32(static_cast<uint32>(data.size()));
  output->WriteRawMaybeAliased(data.data(), static_cast<int>(data.size()));
}

uint8* UnknownField::SerializeLengthDelimitedNoTagToArray(uint8* target) const {
  CHECK(TYPE_LENGTH_DELIMITED == type());
  if (LockLengthDelimitedAsCord()) {
    target = io::CodedOutputStream::WriteVarint32ToArray(
        static_cast<uint32>(cord_value_->size()), target);
    target = io::CodedOutputStream::WriteCordToArray(*cord_value_, target);
    UnlockLengthDelimitedAsCord();
    return target;
  }
  const std::string& data = *string_value_;
  target = io::CodedOutputStream::WriteVarint32ToArray(static_cast<uint32>(data.size()), target);
  return io::CodedOutputStream::WriteStringToArray(data, target);
}

}  // namespace proto2
