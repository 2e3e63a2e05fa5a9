// An argument vector for tests of code that parses (and may rewrite) argc
// and argv: the strings stay writable and alive as long as the object.
//
//   testing::Args args({"/bin/x", "--flag=1", "rest"});
//   ParseCommandLineFlags(args.argc(), args.argv(), true);
//   EXPECT_EQ(args.Joined(), "/bin/x rest");
#ifndef TESTING_ARGS_H_
#define TESTING_ARGS_H_

#include <string>
#include <utility>
#include <vector>

namespace testing {

class Args {
 public:
  explicit Args(std::vector<std::string> args) : strings_(std::move(args)) {
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
    argc_ = static_cast<int>(strings_.size());
    argv_ = pointers_.data();
  }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  int* argc() { return &argc_; }
  char*** argv() { return &argv_; }

  // The vector as it stands now, joined by blanks.
  std::string Joined() const {
    std::string joined;
    for (int i = 0; i < argc_; ++i) {
      if (i > 0) joined += ' ';
      joined += argv_[i];
    }
    return joined;
  }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
  int argc_;
  char** argv_;
};

}  // namespace testing

#endif  // TESTING_ARGS_H_
