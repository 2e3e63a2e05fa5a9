// Building and changing Cords: construction, assignment and every way of
// adding bytes.
#include "strings/cord.h"

#include "base/logging.h"
#include "strings/cord_reader.h"
#include "strings/memblock.h"
#include "util/coding/varint.h"

using cord_internal::Concat;
using cord_internal::FlatArraySize;
using cord_internal::FlatData;
using cord_internal::kMaxFlatSize;
using cord_internal::NewExternal;
using cord_internal::NewFlat;
using cord_internal::NewTree;
using cord_internal::Ref;
using cord_internal::TryGetAppendRegion;
using cord_internal::TryInPlaceAppend;
using cord_internal::Unref;
using cord_internal::VerifyTree;

namespace {

// The releaser of an adopted memory block.
void DeleteMemBlock(StringPiece, void* arg) {
  if (arg != nullptr) delete static_cast<MemBlock*>(arg);
}

inline bool IsSoleOwner(const CordRep* rep) {
  return base::subtle::Acquire_Load(&rep->refcount) == 1;
}

}  // namespace

// ---- Cord::InlineRep

void Cord::InlineRep::set_tree(CordRep* root) {
  if (root == nullptr) {
    Zero();
    return;
  }
  memcpy(data_, &root, sizeof root);
  data_[N] = static_cast<char>(N + 1);
}

void Cord::InlineRep::set_data(const char* data, size_t n) {
  CHECK_LE(n, N);
  if (n > 0) memcpy(data_, data, n);
  data_[N] = static_cast<char>(n);
}

CordRep* Cord::InlineRep::force_tree(size_t extra) {
  if (is_tree()) return tree();
  const size_t len = tag();
  CordRep* flat = NewFlat(len + extra);
  memcpy(FlatData(flat), data_, len);
  flat->length = len;
  set_tree(VerifyTree(flat));
  return flat;
}

void Cord::InlineRep::AppendTree(CordRep* node) {
  if (node == nullptr) return;
  if (tag() == 0) {
    set_tree(node);
    return;
  }
  set_tree(Concat(force_tree(0), node));
}

void Cord::InlineRep::PrependTree(CordRep* node) {
  if (node == nullptr) return;
  if (tag() == 0) {
    set_tree(node);
    return;
  }
  set_tree(Concat(node, force_tree(0)));
}

void Cord::InlineRep::AppendArraySlow(const char* data, size_t n) {
  if (n == 0) return;
  CordRep* root;
  if (!is_tree()) {
    const size_t len = tag();
    if (len + n <= kMaxFlatSize) {
      root = NewFlat(len + n);
      memcpy(FlatData(root), data_, len);
      memcpy(FlatData(root) + len, data, n);
      root->length = len + n;
      set_tree(VerifyTree(root));
      return;
    }
    // Too long for one flat: the inline bytes (if any) start the tree and
    // all n bytes follow as new flats.
    root = len == 0 ? nullptr : force_tree(0);
  } else {
    root = tree();
    if (root->tag >= FLAT) {
      TryInPlaceAppend(root, &data, &n);
      if (n == 0) return;
    } else if (root->tag == CONCAT && IsSoleOwner(root) &&
               root->concat.right->tag >= FLAT) {
      root->length += TryInPlaceAppend(root->concat.right, &data, &n);
      if (n == 0) return;
    }
  }
  // Spare room of 1/16 of the current length lets later small appends
  // land in place.
  const size_t alloc_hint = n < kMaxFlatSize && root != nullptr ? root->length >> 4 : 0;
  set_tree(Concat(root, NewTree(data, n, alloc_hint)));
}

bool Cord::InlineRep::FindFlatStartPiece(StringPiece* out) const {
  CordRep* root = tree();
  if (root == nullptr) {
    *out = StringPiece(data_, static_cast<stringpiece_ssize_type>(tag()));
    return true;
  }
  if (root->tag >= FLAT) {
    *out = StringPiece(FlatData(root), static_cast<stringpiece_ssize_type>(root->length));
    return true;
  }
  if (root->tag == EXTERNAL) {
    *out = StringPiece(root->external.base,
                       static_cast<stringpiece_ssize_type>(root->length));
    return true;
  }
  if (root->tag == CONCAT && root->concat.left->tag >= FLAT) {
    const CordRep* left = root->concat.left;
    *out = StringPiece(FlatData(left), static_cast<stringpiece_ssize_type>(left->length));
    return true;
  }
  return false;
}

// ---- Cord

Cord::Cord(StringPiece src) {
  const size_t n = static_cast<size_t>(src.size());
  if (n <= InlineRep::N) {
    contents_.set_data(src.data(), n);
  } else {
    contents_.set_tree(NewTree(src.data(), n, 0));
  }
}

Cord::Cord(MemBlock* block) { AppendMemBlock(block); }

void Cord::InlinedCopyFrom(const Cord& src) {
  CordRep* const old = contents_.tree();
  CordRep* const root = src.contents_.tree();
  if (old != root) {
    Ref(root);
    Unref(old);
  }
  contents_.CopyBytesFrom(src.contents_);
}

void Cord::CopyFrom(StringPiece src) {
  // src may lie in the old value: it is dropped only afterwards.
  CordRep* const old = contents_.tree();
  const size_t n = static_cast<size_t>(src.size());
  if (n <= InlineRep::N) {
    contents_.set_data(src.data(), n);
  } else {
    contents_.set_tree(NewTree(src.data(), n, 0));
  }
  Unref(old);
}

void Cord::InitFrom(StringPiece src) {
  const size_t n = static_cast<size_t>(src.size());
  CordRep* root = contents_.tree();
  if (n > InlineRep::N && root != nullptr && root->tag >= FLAT &&
      FlatArraySize(root->tag) >= n && IsSoleOwner(root)) {
    char* const bytes = FlatData(root);
    const char* const src_end = src.data() + n;
    if (src_end < bytes || bytes + root->length < src.data()) {
      // memmove: src may still lie in the flat's spare room.
      memmove(bytes, src.data(), n);
      root->length = n;
      return;
    }
  }
  CopyFrom(src);
}

void Cord::Append(const Cord& src) {
  if (&src == this) {
    const Cord copy(src);
    Append(copy);
    return;
  }
  const size_t n = src.size();
  if (n >= 512) {
    contents_.AppendTree(Ref(src.contents_.tree()));
    return;
  }
  CordRep* const root = src.contents_.tree();
  if (root == nullptr) {
    contents_.AppendArray(src.contents_.data(), n);
  } else if (root->tag >= FLAT) {
    contents_.AppendArray(FlatData(root), n);
  } else {
    CordReader reader(src);
    StringPiece fragment;
    while (reader.ReadFragment(&fragment)) Append(fragment);
  }
}

void Cord::Prepend(const Cord& src) {
  CordRep* root = src.contents_.tree();
  if (root != nullptr) {
    contents_.PrependTree(Ref(root));
  } else {
    contents_.PrependTree(NewTree(src.contents_.data(), src.size(), 0));
  }
}

void Cord::Prepend(StringPiece src) {
  contents_.PrependTree(NewTree(src.data(), static_cast<size_t>(src.size()), 0));
}

void Cord::AppendExternalMemory(StringPiece data, void* arg,
                                void (*releaser)(StringPiece, void*)) {
  if (data.empty()) {
    releaser(data, arg);
    return;
  }
  contents_.AppendTree(NewExternal(data, arg, releaser));
}

void Cord::AppendMemBlock(MemBlock* block) {
  AppendExternalMemory(StringPiece(block->data(), static_cast<stringpiece_ssize_type>(
                                                      block->length())),
                       block, DeleteMemBlock);
}

void Cord::AppendVarint32(uint32 v) {
  char buf[5];
  const char* end = Varint::Encode32(buf, v);
  contents_.AppendArray(buf, static_cast<size_t>(end - buf));
}

void Cord::AppendVarint64(uint64 v) {
  char buf[10];
  const char* end = Varint::Encode64(buf, v);
  contents_.AppendArray(buf, static_cast<size_t>(end - buf));
}

void Cord::GetAppendRegion(char** region, size_t* size, size_t max_length) {
  if (max_length == 0) {
    *size = 0;
    return;
  }
  CordRep* root = contents_.force_tree(max_length);
  if (TryGetAppendRegion(root, region, size, max_length)) return;
  if (root->tag == CONCAT && IsSoleOwner(root) &&
      TryGetAppendRegion(root->concat.right, region, size, max_length)) {
    root->length += *size;
    return;
  }
  CordRep* flat = NewFlat(root->length > max_length ? root->length : max_length);
  const size_t capacity = FlatArraySize(flat->tag);
  flat->length = capacity < max_length ? capacity : max_length;
  *region = FlatData(flat);
  *size = flat->length;
  contents_.set_tree(Concat(root, VerifyTree(flat)));
}

int Cord::Internal_GetReferenceCount() const {
  CordRep* root = contents_.tree();
  return root == nullptr ? 1 : base::subtle::NoBarrier_Load(&root->refcount);
}
