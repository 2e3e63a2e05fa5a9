// The packing object of an Any message: it binds to the message's type-URL
// and value fields (owned by the message) and packs another message into
// them or unpacks them into one. A type URL is a prefix, "/" and the packed
// type's full name; only the part after the last "/" is matched when
// unpacking.
//
// Not thread-safe: it changes its Any's fields and needs the Any's
// exclusive access while packing.

#ifndef NET_PROTO2_INTERNAL_ANY_H_
#define NET_PROTO2_INTERNAL_ANY_H_

#include <string>

class Cord;

namespace proto2 {

class Message;

// The two type-URL prefixes the system accepts in Any values; the first is
// the one packing uses by default. Hosts under .invalid never resolve.
extern const char kAnyTypeUrlPrefixPrimary[];    // "any.quarrow.invalid/"
extern const char kAnyTypeUrlPrefixSecondary[];  // "msg.quarrow.invalid/"

namespace internal {

class StringPieceField;

class AnyMetadata {
 public:
  // Neither field is owned; both must outlive this object.
  AnyMetadata(StringPieceField* type_url, Cord* value);
  AnyMetadata(const AnyMetadata&) = delete;
  AnyMetadata& operator=(const AnyMetadata&) = delete;

  // Sets the type URL to the prefix, one "/" and message's full type name,
  // and the value to message's serialization (its outcome is not reported).
  void PackFrom(const Message& message);
  void PackFrom(const Message& message, const std::string& type_url_prefix);

  // False, leaving message untouched, when the type URL does not end in
  // "/" and message's full type name; else whether the value parsed.
  bool UnpackTo(Message* message) const;

 private:
  StringPieceField* const type_url_;
  Cord* const value_;
};

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_ANY_H_
