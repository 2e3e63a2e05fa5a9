// LocalData<void, Owner>: a per-owner store of lazily created objects, one
// slot per stored type. The select server keeps one object of each
// registered type this way:
//
//   Canary* c = server_data.get_or_create<Canary>();
//
// Each stored type gets a slot index, assigned once per type while the
// program loads, in the order its initialisers run. The store has no lock
// of its own: its owner serialises the calls.
#ifndef BASE_LOCAL_DATA_H_
#define BASE_LOCAL_DATA_H_

#include <utility>
#include <vector>

#include "base/integral_types.h"

template <typename T, typename Owner>
class LocalData;

template <typename Owner>
class LocalData<void, Owner> {
 public:
  // Per stored type: its slot index and how to destroy it.
  template <typename T>
  struct Traits {
    static const int32 type_number;
    static void Destructor(void* object) { delete static_cast<T*>(object); }
  };

  LocalData() = default;
  LocalData(const LocalData&) = delete;
  LocalData& operator=(const LocalData&) = delete;
  ~LocalData() { Clear(); }

  // The T of this store, made with T's default constructor on first use.
  template <typename T>
  T* get_or_create() {
    const size_t n = static_cast<size_t>(Traits<T>::type_number);
    if (n < slots_.size() && slots_[n].first != nullptr) return static_cast<T*>(slots_[n].first);
    if (n >= slots_.size()) slots_.resize(n + 1, Slot(nullptr, nullptr));
    T* object = new T;
    slots_[n] = Slot(object, &Traits<T>::Destructor);
    return object;
  }

  // The T of this store, or null.
  template <typename T>
  T* get() const {
    const size_t n = static_cast<size_t>(Traits<T>::type_number);
    return n < slots_.size() ? static_cast<T*>(slots_[n].first) : nullptr;
  }

  // Takes ownership of object as the T of this store, destroying the one
  // it had.
  template <typename T>
  void set_allocated(T* object) {
    const size_t n = static_cast<size_t>(Traits<T>::type_number);
    if (n >= slots_.size()) slots_.resize(n + 1, Slot(nullptr, nullptr));
    Slot old = slots_[n];
    slots_[n] = Slot(object, &Traits<T>::Destructor);
    if (old.second != nullptr && old.first != nullptr && old.first != object) {
      old.second(old.first);
    }
  }

  // Destroys every stored object and empties the store.
  void Clear() {
    for (Slot& slot : slots_) {
      if (slot.second != nullptr) slot.second(slot.first);
    }
    slots_.clear();
  }

  // The slot count; the next type gets this index.
  static int32 next_number_;

 private:
  typedef std::pair<void*, void (*)(void*)> Slot;
  std::vector<Slot> slots_;
};

template <typename Owner>
int32 LocalData<void, Owner>::next_number_ = 0;

template <typename Owner>
template <typename T>
const int32 LocalData<void, Owner>::Traits<T>::type_number = LocalData<void, Owner>::next_number_++;

#endif  // BASE_LOCAL_DATA_H_
