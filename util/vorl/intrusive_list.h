// vorl::intrusive_list<T, Tag>: a circular doubly linked list whose links
// live inside the elements. An element type derives from
// vorl::intrusive_link<T, Tag> once per kind of list it can be on (the Tag
// tells the kinds apart), and the list strings those links together:
//
//   struct Request : vorl::intrusive_link<Request> { ... };
//   vorl::intrusive_list<Request> active;
//   active.push_back(r);
//   active.erase(r);              // O(1), given only the element
//
// The list never allocates and never builds, copies or destroys an
// element; it owns nothing. It is a ring through a sentinel link held in
// the list object, so a list is never copied: contents move with splice
// and swap. Nothing is checked: an element is inserted only while it is on
// no list of that tag, and erased only from the list it is on. Destroying
// a list leaves the elements' links as they are. Not thread-safe: the
// owner serialises every call.
#ifndef UTIL_VORL_INTRUSIVE_LIST_H_
#define UTIL_VORL_INTRUSIVE_LIST_H_

#include <stddef.h>

#include <type_traits>

namespace vorl {

template <typename T, typename Tag>
class intrusive_list;

// The embedded link of one list kind; both fields are null while the
// element is on no list of that kind.
template <typename T, typename Tag = void>
class intrusive_link {
 protected:
  intrusive_link() : next_(nullptr), previous_(nullptr) {}
  // A copied element is on no list.
  intrusive_link(const intrusive_link&) : next_(nullptr), previous_(nullptr) {}
  intrusive_link& operator=(const intrusive_link&) { return *this; }

 private:
  friend class intrusive_list<T, Tag>;

  T* cast_to_derived() { return static_cast<T*>(this); }
  const T* cast_to_derived() const { return static_cast<const T*>(this); }

  intrusive_link* next_;
  intrusive_link* previous_;
};

template <typename T, typename Tag = void>
class intrusive_list {
  using link_type = intrusive_link<T, Tag>;

 public:
  // Bidirectional iterator over T (or const T when V is const T).
  template <typename V>
  class iterator_impl {
    using link_pointer = std::conditional_t<std::is_const_v<V>, const link_type*, link_type*>;

   public:
    iterator_impl() : link_(nullptr) {}
    explicit iterator_impl(link_pointer link) : link_(link) {}
    // An iterator over T converts to one over const T.
    template <typename W>
    iterator_impl(const iterator_impl<W>& other) : link_(other.link()) {}  // NOLINT

    link_pointer link() const { return link_; }
    V& operator*() const { return *link_->cast_to_derived(); }
    V* operator->() const { return link_->cast_to_derived(); }
    iterator_impl& operator++() {
      link_ = link_->next_;
      return *this;
    }
    iterator_impl operator++(int) {
      iterator_impl old = *this;
      link_ = link_->next_;
      return old;
    }
    iterator_impl& operator--() {
      link_ = link_->previous_;
      return *this;
    }
    iterator_impl operator--(int) {
      iterator_impl old = *this;
      link_ = link_->previous_;
      return old;
    }
    template <typename W>
    bool operator==(const iterator_impl<W>& other) const {
      return link_ == other.link();
    }
    template <typename W>
    bool operator!=(const iterator_impl<W>& other) const {
      return link_ != other.link();
    }

   private:
    link_pointer link_;
  };
  using iterator = iterator_impl<T>;
  using const_iterator = iterator_impl<const T>;

  intrusive_list() { clear(); }
  intrusive_list(const intrusive_list&) = delete;
  intrusive_list& operator=(const intrusive_list&) = delete;

  bool empty() const { return sentinel_.next_ == &sentinel_; }
  // Counts by walking the list: O(n).
  size_t size() const {
    size_t n = 0;
    for (const_iterator it = begin(); it != end(); ++it) ++n;
    return n;
  }

  iterator begin() { return iterator(sentinel_.next_); }
  iterator end() { return iterator(&sentinel_); }
  const_iterator begin() const { return const_iterator(sentinel_.next_); }
  const_iterator end() const { return const_iterator(&sentinel_); }

  T& front() { return *begin(); }
  const T& front() const { return *begin(); }
  T& back() { return *--end(); }
  const T& back() const { return *--end(); }

  void push_front(T* element) { insert(begin(), element); }
  void push_back(T* element) { insert(end(), element); }
  void pop_front() { erase(begin()); }
  void pop_back() { erase(--end()); }

  // Links element just before position; returns an iterator at it.
  iterator insert(iterator position, T* element) { return insert_link(position.link(), element); }

  // Unlinks the element; returns an iterator at the one that followed it.
  iterator erase(T* element) { return erase_link(to_link(element)); }
  iterator erase(iterator position) { return erase_link(position.link()); }

  static bool is_linked(const T* element) { return to_link(element)->next_ != nullptr; }

  // Forgets every element at once; their links still read as linked.
  void clear() { sentinel_.next_ = sentinel_.previous_ = &sentinel_; }

  // Moves every element of other before position.
  void splice(iterator position, intrusive_list& other) {
    splice(position, other, other.begin(), other.end());
  }
  // Moves the run [first, last) of other before position.
  void splice(iterator position, intrusive_list& /*other*/, iterator first, iterator last) {
    link_type* f = first.link();
    link_type* l = last.link();
    if (f == l) return;
    link_type* p = position.link();
    link_type* r = l->previous_;
    f->previous_->next_ = l;
    l->previous_ = f->previous_;
    f->previous_ = p->previous_;
    p->previous_->next_ = f;
    r->next_ = p;
    p->previous_ = r;
  }

  void swap(intrusive_list& other) {
    intrusive_list temp;
    temp.splice(temp.begin(), *this);
    splice(begin(), other);
    other.splice(other.begin(), temp);
  }

 private:
  // A null element gives a null link.
  static link_type* to_link(T* element) { return element; }
  static const link_type* to_link(const T* element) { return element; }

  iterator insert_link(link_type* p, T* element) {
    link_type* e = to_link(element);
    e->next_ = p;
    e->previous_ = p->previous_;
    p->previous_->next_ = e;
    p->previous_ = e;
    return iterator(e);
  }

  iterator erase_link(link_type* e) {
    e->next_->previous_ = e->previous_;
    e->previous_->next_ = e->next_;
    link_type* following = e->next_;
    e->next_ = e->previous_ = nullptr;
    return iterator(following);
  }

  // next_: the first element's link; previous_: the last's; both the
  // sentinel itself when the list is empty.
  struct Sentinel : link_type {};
  Sentinel sentinel_;
};

}  // namespace vorl

#endif  // UTIL_VORL_INTRUSIVE_LIST_H_
