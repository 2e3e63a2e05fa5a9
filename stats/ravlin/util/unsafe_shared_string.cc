#include "stats/ravlin/util/unsafe_shared_string.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "base/logging.h"
#include "base/malloc_extension.h"
#include "base/once.h"
#include "stats/ravlin/common/assertions.h"

namespace stats_ravlin {
namespace util {
namespace internal {

static_assert(sizeof(UnsafeSharedStringData) == 24,
              "the text follows the 24 header bytes of its block");

UnsafeSharedStringData* UnsafeSharedStringData::empty_obj_ = nullptr;

namespace {
TavrelOnceType empty_obj_once = TAVREL_ONCE_INIT;
}  // namespace

UnsafeSharedStringData::UnsafeSharedStringData(StringPiece text, uint64 hash,
                                               UnsafeSharedStringTable* table)
    : refcount_(0), length_(static_cast<uint32>(text.size())), hash_(hash), table_(table) {
  char* out = reinterpret_cast<char*>(this + 1);
  if (length_ > 0) memcpy(out, text.data(), length_);
  out[length_] = '\0';
}

UnsafeSharedStringData* UnsafeSharedStringData::New(StringPiece text, uint64 hash,
                                                    UnsafeSharedStringTable* table) {
  void* block = malloc(BlockSize(static_cast<size_t>(text.size())));
  CHECK(block != nullptr) << "out of memory interning a string of " << text.size()
                          << " bytes";
  return new (block) UnsafeSharedStringData(text, hash, table);
}

void UnsafeSharedStringData::Free(UnsafeSharedStringData* data) {
  data->~UnsafeSharedStringData();
  free(data);
}

void UnsafeSharedStringData::DecRef() {
  if (table_ == nullptr) return;
  if (refcount_-- == 1) table_->Remove(this);
}

void UnsafeSharedStringData::CreateEmptyObject() {
  UnsafeSharedStringData* data = New(StringPiece(), kEmptyHash, nullptr);
  data->refcount_ = 1;
  empty_obj_ = data;
}

UnsafeSharedStringData* UnsafeSharedStringData::StaticInit() {
  TavrelOnceInit(&empty_obj_once, &CreateEmptyObject);
  return empty_obj_;
}

UnsafeSharedStringData* UnsafeSharedStringData::empty_obj() {
  CHECK(empty_obj_ != nullptr);
  return empty_obj_;
}

}  // namespace internal

void UnsafeSharedString::StaticInit() { internal::UnsafeSharedStringData::StaticInit(); }

bool UnsafeSharedStringTable::TableEq::operator()(const Data* a, const Data* b) const {
  if (a == b) return true;
  if (IsEmptyOrDeletedKey(a) || IsEmptyOrDeletedKey(b)) return false;
  return a->AsStringPiece() == b->AsStringPiece();
}

UnsafeSharedStringTable::UnsafeSharedStringTable() {
  strings_.set_empty_key(reinterpret_cast<Data*>(0));
  strings_.set_deleted_key(reinterpret_cast<Data*>(1));
}

UnsafeSharedString UnsafeSharedStringTable::Intern(StringPiece text) {
  return Intern(PreHashedStringPiece(text));
}

UnsafeSharedString UnsafeSharedStringTable::Intern(const PreHashedStringPiece& text) {
  auto it = strings_.find(text);
  if (it != strings_.end()) return UnsafeSharedString(*it);
  return UnsafeSharedString(NewData(text));
}

UnsafeSharedStringTable::Data* UnsafeSharedStringTable::NewData(
    const PreHashedStringPiece& text) {
  bytes_ += static_cast<int64>(
      MallocExtension::instance()->GetEstimatedAllocatedSize(Data::BlockSize(text.size())));
  Data* data = Data::New(text.AsStringPiece(), text.hash64(), this);
  strings_.insert(data);
  return data;
}

void UnsafeSharedStringTable::Remove(Data* data) {
  RAVLIN_DCHECK_EQ(data->refcount(), 0);
  strings_.erase(data);
  bytes_ -= static_cast<int64>(
      MallocExtension::instance()->GetEstimatedAllocatedSize(Data::BlockSize(data->length())));
  Data::Free(data);
}

void UnsafeSharedStringTable::ForEach(const std::function<void(StringPiece)>& fn) const {
  for (const Data* data : strings_) fn(data->AsStringPiece());
}

int64 UnsafeSharedStringTable::BytesUsed() const {
  return bytes_ + strings_.get_allocator().bytes_used();
}

}  // namespace util
}  // namespace stats_ravlin
