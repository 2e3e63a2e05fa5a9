// proto2::Message: the base of message classes that carry the full
// runtime, beyond the lite interface of MessageLite. Containers and
// reflection reach such messages through these virtual members alone:
//
//   const proto2::Message& from = ...;
//   proto2::Message* copy = from.New(arena);   // same concrete class
//   copy->MergeFrom(from);
//   int bytes = copy->SpaceUsed();
//
// A concrete class implements MergeFrom(const Message&), which merges a
// message of its own class and stops the process on any other, and
// SpaceUsed(). Merging through the lite interface (CheckTypeAndMergeFrom)
// goes to MergeFrom. The arena queries and New(Arena*) are MessageLite's.
//
// A message is used by one thread at a time, like a MessageLite.
#ifndef NET_PROTO2_PUBLIC_MESSAGE_H_
#define NET_PROTO2_PUBLIC_MESSAGE_H_

#include "net/proto2/public/message_lite.h"

namespace proto2 {

class Message : public MessageLite {
 public:
  Message() {}

  // Merges from into this message: singular fields set in from are copied
  // (sub-messages merged), repeated fields appended, unknown fields merged.
  // from must be of this message's own class and must not be this object.
  virtual void MergeFrom(const Message& from) = 0;
  // The bytes the message takes, its own object included, with everything
  // it holds outside itself.
  virtual int SpaceUsed() const = 0;

  // other must be a Message: a lite-only message cannot be of this type.
  void CheckTypeAndMergeFrom(const MessageLite& other) override;
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_MESSAGE_H_
