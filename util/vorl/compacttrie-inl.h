// Member definitions of CompactTrie; included by util/vorl/compacttrie.h
// only.
#ifndef UTIL_VORL_COMPACTTRIE_INL_H_
#define UTIL_VORL_COMPACTTRIE_INL_H_

// The checks below keep their condition texts, which compare signed cells
// with vector sizes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"

template <typename V, bool kStoreLeaf>
CompactTrie<V, kStoreLeaf>::CompactTrie(const V& default_value)
    : base_(compacttrie_internal::kInitialCells),
      check_(compacttrie_internal::kInitialCells),
      tailpool_free_(-1),
      removed_elements_(0),
      default_value_(default_value) {
  compacttrie_internal::InitFreeCells(base_, check_);
  compacttrie_internal::UseFreeCell(base_, check_, 1);
  base_[1] = 1;
  check_[1] = 1;
}

template <typename V, bool kStoreLeaf>
CompactTrie<V, kStoreLeaf>::~CompactTrie() {
  ClearTailPool();
}

template <typename V, bool kStoreLeaf>
const V* CompactTrie<V, kStoreLeaf>::GetTail(int32 index, TailKey* out) const {
  const uint64 tailkeyi = tailpool_[index].key();
  if (out == nullptr) {
    CHECK(tailkeyi == 1);
    return tailpool_[index].const_value();
  }
  if (tailkeyi & 1) {
    const uint32 len = (tailkeyi >> 1) & 7;
    uint64 word = tailkeyi;
    for (int32 i = static_cast<int32>(len) - 1; i >= 0; --i) {
      word >>= 8;
      out->buf[i] = static_cast<char>(word & 0xff);
    }
    out->ptr = out->buf;
    out->len = len;
  } else {
    uint32 len;
    out->ptr = Varint::Parse32(reinterpret_cast<const char*>(tailkeyi), &len);
    out->len = len;
  }
  return tailpool_[index].const_value();
}

template <typename V, bool kStoreLeaf>
bool CompactTrie<V, kStoreLeaf>::GetValue(const char* key, size_t len, V* value) const {
  const int32 n = size();
  int32 s = 1;
  size_t pos = 0;
  while (pos < len) {
    const int32 t = base_[s] + static_cast<uint8>(key[pos]) + 1;
    if (t >= n || check_[t] != s) return false;
    s = t;
    ++pos;
    if (base_[t] <= 0) {
      TailKey tail;
      const V* found = GetTail(-base_[t], &tail);
      if (!KeyMatchesTail(key, len, static_cast<int32>(pos), tail.ptr, tail.len)) return false;
      if (value != nullptr) *value = *found;
      return true;
    }
  }
  const int32 t = base_[s];
  if (check_[t] != s || base_[t] > 0) return false;
  if (value != nullptr) *value = *GetTail(-base_[t], nullptr);
  return true;
}

template <typename V, bool kStoreLeaf>
const V* CompactTrie<V, kStoreLeaf>::LongestMatch(const char* text, size_t len,
                                                  size_t* matched_len) const {
  const int32* const base = base_.data();
  const int32* const check = check_.data();
  const int32 n = size();
  int32 best = -1;
  int32 s = 1;
  size_t pos = 0;
  while (pos < len) {
    const int32 end = base[s];
    const int32 t = end + static_cast<uint8>(text[pos]) + 1;
    if (end < n && check[end] == s && base[end] <= 0) {
      best = -base[end];
      *matched_len = pos;
    }
    if (t >= n || check[t] != s) {
      return best < 0 ? nullptr : tailpool_[best].const_value();
    }
    s = t;
    ++pos;
    if (base[t] <= 0) {
      TailKey tail;
      const V* found = GetTail(-base[t], &tail);
      if (TextMatchesTail(text, len, static_cast<int32>(pos), tail.ptr, tail.len)) {
        *matched_len = pos + tail.len;
        return found;
      }
      return best < 0 ? nullptr : tailpool_[best].const_value();
    }
  }
  const int32 end = base[s];
  if (end < n && check[end] == s && base[end] <= 0) {
    *matched_len = len;
    return tailpool_[-base[end]].const_value();
  }
  return best < 0 ? nullptr : tailpool_[best].const_value();
}

template <typename V, bool kStoreLeaf>
void CompactTrie<V, kStoreLeaf>::TraverseIterator::Next() {
  const std::vector<int32>& base = trie_->base_;
  const std::vector<int32>& check = trie_->check_;
  if (orig_size_ >= 0) {
    key_.resize(orig_size_);
    orig_size_ = -1;
  }
  int32 s, c;
  if (!PopState(&s, &c)) {
    value_ = nullptr;
    return;
  }
  while (base[s] > 0) {
    const int32 ub = trie_->branch_upper_bound(s);
    bool descended = false;
    for (; c <= ub; ++c) {
      if (c == 0 && s == 1 && base[1] == 1) continue;  // the root's own cell
      const int32 t = base[s] + c;
      if (check[t] == s) {
        if (c != 0) key_.push_back(static_cast<char>(c - 1));
        PushState(s, c + 1);
        s = t;
        c = 0;
        descended = true;
        break;
      }
    }
    if (descended) continue;
    if (!PopState(&s, &c)) {
      value_ = nullptr;
      return;
    }
    CHECK(c > 1);
    key_.pop_back();
  }
  TailKey tail;
  value_ = trie_->GetTail(-base[s], &tail);
  orig_size_ = static_cast<int32>(key_.size());
  key_.append(tail.ptr, tail.len);
  if (PeekState().second != 1) --orig_size_;
  CHECK(orig_size_ >= 0);
}

template <typename V, bool kStoreLeaf>
uint64 CompactTrie<V, kStoreLeaf>::MakeTailPtr(const char* bytes, uint32 len) {
  if (len <= 7) {
    uint64 word = 2 * len + 1;
    for (uint32 i = 0; i < len; ++i) {
      word |= static_cast<uint64>(static_cast<uint8>(bytes[i])) << (8 * (len - i));
    }
    return word;
  }
  char* block = new char[Varint::Length32(len) + len];
  char* p = Varint::Encode32(block, len);
  memcpy(p, bytes, len);
  return reinterpret_cast<uint64>(block);
}

template <typename V, bool kStoreLeaf>
int32 CompactTrie<V, kStoreLeaf>::AddTail(const char* bytes, uint32 len, const V& value,
                                          int32 leaf) {
  const uint64 word = MakeTailPtr(bytes, len);
  if (tailpool_free_ < 0) {
    tailpool_.emplace_back(word, value, leaf);
    return static_cast<int32>(tailpool_.size()) - 1;
  }
  const int32 index = tailpool_free_;
  tailpool_free_ = static_cast<int32>(static_cast<int64>(tailpool_[index].key()));
  tailpool_[index] = Tail(word, value, leaf);
  CHECK(removed_elements_ > 0);
  --removed_elements_;
  return index;
}

template <typename V, bool kStoreLeaf>
void CompactTrie<V, kStoreLeaf>::FreeTailPtr(int32 index) {
  const uint64 word = tailpool_[index].key();
  if (word != 0 && (word & 1) == 0) delete[] reinterpret_cast<char*>(word);
}

template <typename V, bool kStoreLeaf>
void CompactTrie<V, kStoreLeaf>::RemoveFromTail(int32 index) {
  FreeTailPtr(index);
  tailpool_[index].set_key(static_cast<uint64>(static_cast<int64>(tailpool_free_)));
  tailpool_[index].set_leaf_node(-1);
  tailpool_free_ = index;
  ++removed_elements_;
}

template <typename V, bool kStoreLeaf>
void CompactTrie<V, kStoreLeaf>::ClearTailPool() {
  while (tailpool_free_ >= 0) {
    CHECK(tailpool_free_ < tailpool_.size());
    const int32 next = static_cast<int32>(static_cast<int64>(tailpool_[tailpool_free_].key()));
    tailpool_[tailpool_free_].set_key(0);
    tailpool_[tailpool_free_].set_leaf_node(-1);
    tailpool_free_ = next;
    --removed_elements_;
  }
  CHECK(removed_elements_ == 0);
  CHECK(tailpool_free_ == -1);
  for (int32 i = 0; i < static_cast<int32>(tailpool_.size()); ++i) FreeTailPtr(i);
}

template <typename V, bool kStoreLeaf>
int32 CompactTrie<V, kStoreLeaf>::AddKeyValue(const char* key, size_t key_len,
                                              const V& value) {
  const int32 len = static_cast<int32>(key_len);
  int32 s = 1;
  int32 pos = 0;
  while (pos < len) {
    const int32 t = base_[s] + static_cast<uint8>(key[pos]) + 1;
    while (t >= size()) compacttrie_internal::ExpandArrays(base_, check_);
    CHECK(0 <= t && t < check_.size()) << "AddKeyValue t=" << t;
    if (check_[t] != s) return InsertA(s, key, len, pos, value);
    s = t;
    if (base_[t] < 1) {
      TailKey tail;
      GetTail(-base_[t], &tail);
      ++pos;
      const int32 rest = len - pos;
      int32 k = 0;
      while (k < rest && k < static_cast<int32>(tail.len) && key[pos + k] == tail.ptr[k]) ++k;
      if (len == pos + static_cast<int32>(tail.len) && k == rest) {
        VLOG(3) << "duplicated key: \"" << StringPiece(key, len) << "\"";
        tailpool_[-base_[t]].set_value(value);
        return -base_[t];
      }
      return InsertB(s, key, len, pos, k, value);
    }
    ++pos;
  }
  const int32 t = base_[s];
  if (len == 0 && check_[t] == s && base_[t] <= 0) {
    VLOG(3) << "empty key already present";
    tailpool_[-base_[t]].set_value(value);
    return -base_[t];
  }
  if (check_[t] != s || len == 0) return InsertA(s, key, len, len, value);
  if (base_[t] > 0) LOG(FATAL) << "already inserted? \"" << StringPiece(key, len) << "\"";
  VLOG(3) << "duplicated key (prefix): \"" << StringPiece(key, len) << "\"";
  tailpool_[-base_[t]].set_value(value);
  return -base_[t];
}

template <typename V, bool kStoreLeaf>
int32 CompactTrie<V, kStoreLeaf>::InsertA(int32 s, const char* key, int32 len, int32 pos,
                                          const V& value) {
  using namespace compacttrie_internal;
  const int32 c = pos == len ? 0 : static_cast<uint8>(key[pos]) + 1;
  int32 t = base_[s] + c;
  if (check_[t] > 0) {
    const int32 o = check_[t];
    int32 codes_s[kMaxCode + 1];
    int32 codes_o[kMaxCode + 1];
    const int32 n_s = GetBranches(s, codes_s);
    const int32 n_o = GetBranches(o, codes_o);
    if (o == 1 || (s != 1 && n_s + 1 < n_o)) {
      const int32 b = FindNewBase(base_, check_, codes_s, n_s, c);
      Modify(base_, check_, s, s, b, codes_s, n_s);
      t = b + c;
    } else {
      const int32 b = FindNewBase(base_, check_, codes_o, n_o - 1, codes_o[n_o - 1]);
      s = Modify(base_, check_, s, o, b, codes_o, n_o);
      t = base_[s] + c;
    }
  }
  if (check_[t] <= 0) UseFreeCell(base_, check_, t);
  const int32 tail_len = pos + 1 < len ? len - pos - 1 : 0;
  const int32 r = AddTail(key + (tail_len > 0 ? pos + 1 : 0), tail_len, value, t);
  check_[t] = s;
  base_[t] = -r;
  return r;
}

template <typename V, bool kStoreLeaf>
int32 CompactTrie<V, kStoreLeaf>::InsertB(int32 s, const char* key, int32 len, int32 pos,
                                          int32 k, const V& value) {
  using namespace compacttrie_internal;
  const int32 suffixlen = len - pos;
  TailKey tail_key;
  const int32 r0 = -base_[s];
  GetTail(r0, &tail_key);
  CHECK(suffixlen >= k);
  CHECK(tail_key.len >= k);
  const int32 old_len = static_cast<int32>(tail_key.len);
  const int32 c_old = k < old_len ? static_cast<uint8>(tail_key.ptr[k]) + 1 : 0;
  const uint64 old_word = k + 1 < old_len ? MakeTailPtr(tail_key.ptr + k + 1, old_len - k - 1)
                                          : MakeTailPtr(nullptr, 0);
  int32 node = s;
  for (int32 i = 0; i < k; ++i) {
    const int32 code = static_cast<uint8>(key[pos + i]) + 1;
    const int32 b = FindBaseForNonBranchNode(base_, check_, code);
    base_[node] = b;
    UseFreeCell(base_, check_, b + code);
    check_[b + code] = node;
    node = b + code;
  }
  const int32 c_new = pos + k < len ? static_cast<uint8>(key[pos + k]) + 1 : 0;
  const int32 b = FindNewBase(base_, check_, &c_new, 1, c_old);
  base_[node] = b;

  const int32 o = b + c_old;
  UseFreeCell(base_, check_, o);
  base_[o] = -r0;
  check_[o] = node;
  FreeTailPtr(r0);
  tailpool_[r0].set_key(old_word);
  tailpool_[r0].set_leaf_node(o);

  const int32 rest_start = pos + k + 1;
  const int32 rest_len = rest_start < len ? len - rest_start : 0;
  const int32 leaf = b + c_new;
  const int32 r = AddTail(key + (rest_len > 0 ? rest_start : 0), rest_len, value, leaf);
  UseFreeCell(base_, check_, leaf);
  base_[leaf] = -r;
  check_[leaf] = node;
  return r;
}

template <typename V, bool kStoreLeaf>
void CompactTrie<V, kStoreLeaf>::Remove(const char* key, size_t key_len) {
  using namespace compacttrie_internal;
  const int32 len = static_cast<int32>(key_len);
  std::vector<int32> path;
  int32 s = 1;
  int32 pos = 0;
  bool removed = false;
  while (pos < len) {
    const int32 t = base_[s] + static_cast<uint8>(key[pos]) + 1;
    if (t >= size() || check_[t] != s) return;
    ++pos;
    if (base_[t] > 0) {
      path.push_back(t);
      s = t;
      continue;
    }
    TailKey tail;
    GetTail(-base_[t], &tail);
    if (!KeyMatchesTail(key, len, pos, tail.ptr, tail.len)) return;
    RemoveFromTail(-base_[t]);
    AddFreeCell(base_, check_, t);
    removed = true;
    break;
  }
  if (!removed) {
    const int32 e = base_[s];
    if (!(e >= 1 && check_[e] == s && base_[e] < 1)) return;
    RemoveFromTail(-base_[e]);
    AddFreeCell(base_, check_, e);
  }
  for (int32 i = static_cast<int32>(path.size()) - 1; i >= 0; --i) {
    if (NumBranches(path[i]) > 0) break;
    AddFreeCell(base_, check_, path[i]);
  }
}

template <typename V, bool kStoreLeaf>
template <typename T>
void CompactTrie<V, kStoreLeaf>::ShrinkVector(std::vector<T>* vec, size_t newsize) {
  CHECK(vec->capacity() >= newsize);
  if (vec->capacity() == newsize) return;
  CHECK(vec->size() >= newsize);
  std::vector<T> shrunk;
  shrunk.reserve(newsize);
  shrunk.insert(shrunk.end(), vec->begin(), vec->begin() + newsize);
  vec->swap(shrunk);
  CHECK(newsize == vec->size());
}

template <typename V, bool kStoreLeaf>
void CompactTrie<V, kStoreLeaf>::Finalize() {
  ShrinkVector(&tailpool_, tailpool_.size());
  const int32 last = compacttrie_internal::UnlinkTrailingFreeCells(base_, check_);
  ShrinkVector(&base_, last + 1);
  ShrinkVector(&check_, last + 1);
}

#pragma GCC diagnostic pop

#endif  // UTIL_VORL_COMPACTTRIE_INL_H_
