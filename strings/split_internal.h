// The machinery behind strings::Split (strings/split.h): the holder of the
// text, the lazy iterator over pieces and the splitter with its
// conversions into containers. Callers use strings/split.h.
//
// Thread-safety: a splitter and its iterators belong to one thread; the
// text must not change while they or any piece are in use.
#ifndef STRINGS_SPLIT_INTERNAL_H_
#define STRINGS_SPLIT_INTERNAL_H_

#include <assert.h>
#include <stddef.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "strings/stringpiece.h"

// Expands its argument before the assertion stringifies it.
#define QUARROW_SPLIT_ASSERT(condition) assert(condition)

namespace strings {
namespace internal {

// Hands every piece out.
struct NoFilter {
  bool operator()(StringPiece) const { return true; }
};

// The text argument of strings::Split: a view of the caller's text, or of
// a string handed over as a temporary, which it then owns.
class ConvertibleToStringPiece {
 public:
  ConvertibleToStringPiece(const char* s) : piece_(s) {}  // NOLINT
  ConvertibleToStringPiece(char* s) : piece_(s) {}  // NOLINT
  ConvertibleToStringPiece(StringPiece s) : piece_(s) {}  // NOLINT
  // The caller's string must outlive the split.
  ConvertibleToStringPiece(const std::string& s) : piece_(s) {}  // NOLINT
  ConvertibleToStringPiece(std::string&& s)  // NOLINT
      : copy_(std::move(s)), piece_(copy_) {}
  // Takes over other's text: an owned string moves here, else the view is
  // copied.
  explicit ConvertibleToStringPiece(ConvertibleToStringPiece* other) {
    if (other->copy_.empty()) {
      piece_ = other->piece_;
    } else {
      copy_.swap(other->copy_);
      piece_ = copy_;
      other->piece_ = StringPiece();
    }
  }
  ConvertibleToStringPiece(const ConvertibleToStringPiece&) = delete;
  ConvertibleToStringPiece& operator=(const ConvertibleToStringPiece&) = delete;

  StringPiece value() const { return piece_; }

 private:
  std::string copy_;
  StringPiece piece_;
};

// Hands out the pieces of a text one at a time, as views into it; each
// advance makes one search of the delimiter D and keeps the pieces that the
// filter P passes. The delimiter is copied, so a limit counts per iterator.
template <typename D, typename P>
class SplitIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = StringPiece;
  using difference_type = ptrdiff_t;
  using pointer = const StringPiece*;
  using reference = const StringPiece&;

  // Positioned on the first piece that passes the filter.
  SplitIterator(StringPiece text, D d, P p)
      : text_(text), position_(0), delimiter_(d), predicate_(p), is_end_(false) {
    ++(*this);
  }
  // The end iterator.
  SplitIterator(D d, P p)
      : position_(0), delimiter_(d), predicate_(p), is_end_(true) {}

  const StringPiece& operator*() const { return curr_piece_; }
  const StringPiece* operator->() const { return &curr_piece_; }

  SplitIterator& operator++() {
    do {
      if (curr_piece_.end() == text_.end()) {
        is_end_ = true;
        return *this;
      }
      const StringPiece found_delimiter = delimiter_.Find(text_, position_);
      QUARROW_SPLIT_ASSERT(found_delimiter.data() != NULL);
      QUARROW_SPLIT_ASSERT(text_.begin() + position_ <= found_delimiter.begin());
      QUARROW_SPLIT_ASSERT(found_delimiter.end() <= text_.end());
      const char* start = text_.begin() + position_;
      curr_piece_.set(start, found_delimiter.begin() - start);
      position_ += static_cast<size_t>(curr_piece_.size() + found_delimiter.size());
    } while (!predicate_(curr_piece_));
    return *this;
  }

  SplitIterator operator++(int) {
    SplitIterator old(*this);
    ++(*this);
    return old;
  }

  bool at_end() const { return is_end_; }

  // Equal when both are at their end, or when neither is and they stand on
  // the same piece of the same text.
  friend bool operator==(const SplitIterator& a, const SplitIterator& b) {
    if (a.is_end_ || b.is_end_) return a.is_end_ && b.is_end_;
    return a.text_.data() == b.text_.data() && a.text_ == b.text_ &&
           a.position_ == b.position_ &&
           a.curr_piece_.data() == b.curr_piece_.data() &&
           a.curr_piece_ == b.curr_piece_;
  }
  friend bool operator!=(const SplitIterator& a, const SplitIterator& b) {
    return !(a == b);
  }

 private:
  StringPiece text_;
  size_t position_;
  D delimiter_;
  P predicate_;
  bool is_end_;
  StringPiece curr_piece_;
};

// A piece as a container element.
template <typename T>
T StringPieceTo(StringPiece piece);
template <>
inline StringPiece StringPieceTo<StringPiece>(StringPiece piece) {
  return piece;
}
template <>
inline std::string StringPieceTo<std::string>(StringPiece piece) {
  return piece.ToString();
}

// Copies the views into a vector of exactly that many strings.
void ViewsToStrings(const std::vector<StringPiece>& views,
                    std::vector<std::string>* strings);

template <typename T>
struct IsInitializerList : std::false_type {};
template <typename T>
struct IsInitializerList<std::initializer_list<T>> : std::true_type {};

// The value strings::Split returns: iterable (begin() starts afresh each
// time) and convertible into vectors and sets of views or strings. Not
// copyable or movable, because the iterators may view a text it owns.
template <typename D, typename P>
class Splitter {
 public:
  using const_iterator = SplitIterator<D, P>;
  using value_type = StringPiece;

  Splitter(ConvertibleToStringPiece* text, D d, P p)
      : text_(text), begin_(text_.value(), d, p), end_(d, p) {}
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  const_iterator begin() const { return begin_; }
  const_iterator end() const { return end_; }

  template <typename Container,
            typename = std::enable_if_t<!IsInitializerList<Container>::value>,
            typename = typename Container::value_type>
  operator Container() const {  // NOLINT: converts implicitly by design
    return ContainerConverter<Container, typename Container::value_type>()(*this);
  }

 private:
  // Any container with insert(end, value): every piece in order.
  template <typename Container, typename Element>
  struct ContainerConverter {
    Container operator()(const Splitter& splitter) const {
      Container c;
      for (const_iterator it = splitter.begin(); !it.at_end(); ++it) {
        c.insert(c.end(), StringPieceTo<Element>(*it));
      }
      return c;
    }
  };
  // Views: appended in batches of 16 to limit reallocation.
  template <typename Allocator>
  struct ContainerConverter<std::vector<StringPiece, Allocator>, StringPiece> {
    std::vector<StringPiece, Allocator> operator()(const Splitter& splitter) const {
      std::vector<StringPiece, Allocator> v;
      StringPiece batch[16];
      const_iterator it = splitter.begin();
      while (!it.at_end()) {
        size_t n = 0;
        for (; n < 16 && !it.at_end(); ++it) batch[n++] = *it;
        v.insert(v.end(), batch, batch + n);
      }
      return v;
    }
  };
  // Strings: the views first, then one sized copy.
  template <typename Element>
  struct ContainerConverter<std::vector<std::string>, Element> {
    std::vector<std::string> operator()(const Splitter& splitter) const {
      const std::vector<StringPiece> views =
          ContainerConverter<std::vector<StringPiece>, StringPiece>()(splitter);
      std::vector<std::string> strings;
      ViewsToStrings(views, &strings);
      return strings;
    }
  };

  ConvertibleToStringPiece text_;
  const_iterator begin_;
  const_iterator end_;
};

}  // namespace internal
}  // namespace strings

#endif  // STRINGS_SPLIT_INTERNAL_H_
