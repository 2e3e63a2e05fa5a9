#include "net/proto2/internal/any.h"

#include <string>

#include "net/proto2/io/public/zero_copy_stream_impl.h"
#include "net/proto2/public/message.h"
#include "net/proto2/public/string_piece_field_support.h"
#include "strings/cord.h"
#include "strings/stringpiece.h"

namespace proto2 {

const char kAnyTypeUrlPrefixPrimary[] = "any.quarrow.invalid/";
const char kAnyTypeUrlPrefixSecondary[] = "msg.quarrow.invalid/";

namespace internal {

AnyMetadata::AnyMetadata(StringPieceField* type_url, Cord* value)
    : type_url_(type_url), value_(value) {}

void AnyMetadata::PackFrom(const Message& message) {
  PackFrom(message, kAnyTypeUrlPrefixPrimary);
}

void AnyMetadata::PackFrom(const Message& message, const std::string& type_url_prefix) {
  std::string url = type_url_prefix;
  if (url.empty() || url.back() != '/') url += '/';
  url += message.GetTypeName();
  type_url_->CopyFrom(StringPiece(url));
  value_->Clear();
  io::CordOutputStream output(value_);
  message.SerializeToZeroCopyStream(&output);
}

bool AnyMetadata::UnpackTo(Message* message) const {
  const StringPiece url = type_url_->Get();
  const std::string name = message->GetTypeName();
  if (!url.ends_with("/" + name)) return false;
  io::CordInputStream input(*value_);
  return message->ParseFromZeroCopyStream(&input);
}

}  // namespace internal
}  // namespace proto2
