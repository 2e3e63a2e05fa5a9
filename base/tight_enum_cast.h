// Range-tested conversion of an integer to an enumeration whose values are
// contiguous. The enumeration declares its range once:
//
//   template <> struct TightEnumRange<Color> {
//     static constexpr int kMin = 0, kMax = 2;
//   };
//   Color c = tight_enum_cast<Color>(wire_value);
//
// A value outside the range is reported as a FATAL-severity line "enum_cast
// error for value <v>" (which ends the process while fatal lines do, see
// base::internal::SetExitOnDFatal) and converted anyway.
#ifndef BASE_TIGHT_ENUM_CAST_H_
#define BASE_TIGHT_ENUM_CAST_H_

namespace base {
namespace internal {

void WarnEnumCastError(int value);

}  // namespace internal
}  // namespace base

template <typename E>
struct TightEnumRange;

template <typename E>
bool tight_enum_test(int v) {
  return v >= TightEnumRange<E>::kMin && v <= TightEnumRange<E>::kMax;
}

template <typename E>
E tight_enum_cast(int v) {
  if (!tight_enum_test<E>(v)) base::internal::WarnEnumCastError(v);
  return static_cast<E>(v);
}

#endif  // BASE_TIGHT_ENUM_CAST_H_
