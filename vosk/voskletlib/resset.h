// vosk::vosklet::ResSet: a set of small non-negative integers naming
// machine resources, such as the thread ids of a container's tasks file.
//
//   vosk::vosklet::ResSet threads;
//   if (threads.AppendTaskSet(path + "tasks")) ...
//
// No lock; one thread at a time.
#ifndef VOSK_VOSKLETLIB_RESSET_H_
#define VOSK_VOSKLETLIB_RESSET_H_

#include <cstdint>
#include <set>
#include <string>

namespace vosk {
namespace vosklet {

class ResSet {
 public:
  ResSet() = default;
  ResSet& operator=(const std::set<int32_t>& members) {
    members_ = members;
    return *this;
  }

  // Adds the integers of a tasks file (white-space separated, up to the
  // first text that is not one); false when the file cannot be opened.
  bool AppendTaskSet(const std::string& path);

  const std::set<int32_t>& members() const { return members_; }

 private:
  std::set<int32_t> members_;
};

}  // namespace vosklet
}  // namespace vosk

#endif  // VOSK_VOSKLETLIB_RESSET_H_
