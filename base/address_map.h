// AddressMap<Value>: a map from addresses to values, sparse over the whole
// address space, whose memory comes from an allocate and a deallocate
// function given at construction (never from the heap it may be watching).
// Besides exact lookups it finds the entry whose object contains an
// address, walking back at most a given distance.
//
//   AddressMap<Info> map(&MyAlloc, &MyFree);
//   map.Insert(ptr, info);
//   const Info* found = map.Find(ptr);
//
// Addresses are grouped in clusters of 1 MiB, each with 8192 blocks of 128
// bytes; entries come in batches of 64 and are recycled. Not thread-safe:
// the owner locks.
#ifndef BASE_ADDRESS_MAP_H_
#define BASE_ADDRESS_MAP_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

template <class Value>
class AddressMap {
 public:
  typedef void* (*Allocator)(size_t size);
  typedef void (*DeAllocator)(void* ptr);
  // The size of the object an entry stands for.
  typedef size_t (*ValueSizeFunc)(const Value& value);

  AddressMap(Allocator alloc, DeAllocator dealloc);
  ~AddressMap();
  AddressMap(const AddressMap&) = delete;
  AddressMap& operator=(const AddressMap&) = delete;

  const Value* Find(const void* key) const;
  Value* FindMutable(const void* key);
  // Overwrites the value of a key already present.
  void Insert(const void* key, Value value);
  bool FindAndRemove(const void* key, Value* removed_value);
  // The entry whose object [key, key + size) contains ptr (or whose key is
  // ptr), looking no further than max_size below ptr; null when none.
  const Value* FindInside(ValueSizeFunc size_func, size_t max_size, const void* ptr,
                          const void** res_key);
  // Calls callback(key, value, arg) for every entry, in a fixed order.
  template <class Type>
  void Iterate(void (*callback)(const void* key, Value* value, Type arg), Type arg) const;

 private:
  static const int kClusterBits = 20;
  static const int kBlockBits = 7;
  static const int kClusterBlocks = 1 << (kClusterBits - kBlockBits);
  static const int kHashBits = 12;
  static const int kHashSize = 1 << kHashBits;
  static const uint32_t kHashMultiplier = 2654435769u;
  static const int kAllocCount = 64;

  struct Entry {
    Entry* next;
    const void* key;
    Value value;
  };
  struct Cluster {
    Cluster* next;
    uintptr_t id;
    Entry* blocks[kClusterBlocks];
  };
  // Every chunk starts with a link word, so the destructor frees them all.
  struct Object {
    Object* next;
  };

  static int HashInt(uintptr_t id) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint32_t>(id) * kHashMultiplier) >>
                            (32 - kHashBits));
  }
  static int BlockID(uintptr_t address) {
    return static_cast<int>((address >> kBlockBits) & (kClusterBlocks - 1));
  }

  Cluster* FindCluster(uintptr_t address, bool create);
  void* New(size_t size);

  Cluster** hashtable_;
  Entry* free_;
  Allocator alloc_;
  DeAllocator dealloc_;
  Object* allocated_;
};

template <class Value>
AddressMap<Value>::AddressMap(Allocator alloc, DeAllocator dealloc)
    : free_(nullptr), alloc_(alloc), dealloc_(dealloc), allocated_(nullptr) {
  hashtable_ = static_cast<Cluster**>(New(kHashSize * sizeof(Cluster*)));
}

template <class Value>
AddressMap<Value>::~AddressMap() {
  for (Object* obj = allocated_; obj != nullptr;) {
    Object* next = obj->next;
    (*dealloc_)(obj);
    obj = next;
  }
}

template <class Value>
void* AddressMap<Value>::New(size_t size) {
  void* chunk = (*alloc_)(sizeof(Object) + size);
  memset(chunk, 0, sizeof(Object) + size);
  Object* obj = static_cast<Object*>(chunk);
  obj->next = allocated_;
  allocated_ = obj;
  return obj + 1;
}

template <class Value>
typename AddressMap<Value>::Cluster* AddressMap<Value>::FindCluster(uintptr_t address,
                                                                    bool create) {
  const uintptr_t id = address >> kClusterBits;
  const int h = HashInt(id);
  for (Cluster* c = hashtable_[h]; c != nullptr; c = c->next) {
    if (c->id == id) return c;
  }
  if (!create) return nullptr;
  Cluster* c = static_cast<Cluster*>(New(sizeof(Cluster)));
  c->id = id;
  c->next = hashtable_[h];
  hashtable_[h] = c;
  return c;
}

template <class Value>
const Value* AddressMap<Value>::Find(const void* key) const {
  return const_cast<AddressMap*>(this)->FindMutable(key);
}

template <class Value>
Value* AddressMap<Value>::FindMutable(const void* key) {
  const uintptr_t num = reinterpret_cast<uintptr_t>(key);
  Cluster* c = FindCluster(num, false);
  if (c == nullptr) return nullptr;
  for (Entry* e = c->blocks[BlockID(num)]; e != nullptr; e = e->next) {
    if (e->key == key) return &e->value;
  }
  return nullptr;
}

template <class Value>
void AddressMap<Value>::Insert(const void* key, Value value) {
  const uintptr_t num = reinterpret_cast<uintptr_t>(key);
  Cluster* c = FindCluster(num, true);
  const int block = BlockID(num);
  for (Entry* e = c->blocks[block]; e != nullptr; e = e->next) {
    if (e->key == key) {
      e->value = value;
      return;
    }
  }
  if (free_ == nullptr) {
    Entry* batch = static_cast<Entry*>(New(kAllocCount * sizeof(Entry)));
    for (int i = 0; i < kAllocCount - 1; i++) batch[i].next = &batch[i + 1];
    batch[kAllocCount - 1].next = nullptr;
    free_ = batch;
  }
  Entry* e = free_;
  free_ = e->next;
  e->key = key;
  e->value = value;
  e->next = c->blocks[block];
  c->blocks[block] = e;
}

template <class Value>
bool AddressMap<Value>::FindAndRemove(const void* key, Value* removed_value) {
  const uintptr_t num = reinterpret_cast<uintptr_t>(key);
  Cluster* c = FindCluster(num, false);
  if (c == nullptr) return false;
  for (Entry** p = &c->blocks[BlockID(num)]; *p != nullptr; p = &(*p)->next) {
    Entry* e = *p;
    if (e->key == key) {
      *removed_value = e->value;
      *p = e->next;
      e->next = free_;
      free_ = e;
      return true;
    }
  }
  return false;
}

template <class Value>
const Value* AddressMap<Value>::FindInside(ValueSizeFunc size_func, size_t max_size,
                                           const void* ptr, const void** res_key) {
  const uintptr_t key_num = reinterpret_cast<uintptr_t>(ptr);
  uintptr_t pos = key_num;  // the highest address of the part still to search
  for (;;) {
    const uintptr_t cluster_start = (pos >> kClusterBits) << kClusterBits;
    Cluster* c = FindCluster(pos, false);
    if (c != nullptr) {
      for (int block = BlockID(pos);; --block) {
        bool below = false;
        for (Entry* e = c->blocks[block]; e != nullptr; e = e->next) {
          const uintptr_t e_num = reinterpret_cast<uintptr_t>(e->key);
          if (e_num > key_num) continue;
          below = true;
          if (e_num == key_num || key_num < e_num + (*size_func)(e->value)) {
            *res_key = e->key;
            return &e->value;
          }
        }
        if (below) return nullptr;  // the nearest object below ends before ptr
        if (block == 0) break;
        pos = cluster_start + (static_cast<uintptr_t>(block) << kBlockBits) - 1;
        if (key_num - pos > max_size) return nullptr;
      }
    }
    if (cluster_start == 0) return nullptr;  // nothing below the first cluster
    pos = cluster_start - 1;
    if (key_num - pos > max_size) return nullptr;
  }
}

template <class Value>
template <class Type>
void AddressMap<Value>::Iterate(void (*callback)(const void* key, Value* value, Type arg),
                                Type arg) const {
  for (int h = 0; h < kHashSize; ++h) {
    for (const Cluster* c = hashtable_[h]; c != nullptr; c = c->next) {
      for (int b = 0; b < kClusterBlocks; ++b) {
        for (Entry* e = c->blocks[b]; e != nullptr; e = e->next) {
          (*callback)(e->key, &e->value, arg);
        }
      }
    }
  }
}

#endif  // BASE_ADDRESS_MAP_H_
