// Regexp::Walker<T>: post-order walks of a syntax tree with an explicit
// stack, so that deep trees never recurse on the process stack. A walker
// passes a T down the tree (the parent argument, then what PreVisit
// returns) and combines the children's results on the way up in PostVisit.
// Each walk has a budget of node visits; when it runs out, ShortVisit gives
// the result of every further node without visiting its children, and
// stopped_early() turns true.
//
//   class CountWalker : public Regexp::Walker<int> {
//     int PostVisit(Regexp* re, int parent_arg, int pre_arg, int* child_args,
//                   int nchild_args) override { ... }
//     int ShortVisit(Regexp* re, int parent_arg) override { ... }
//   };
//   int n = CountWalker().Walk(re, 0);
//
// Walk lets a child that is the same node as its left sibling reuse that
// sibling's result (through Copy); WalkExponential visits every path.
//
// A walker serves one walk at a time on one thread.
#ifndef UTIL_REGEXP_RGX_WALKER_INL_H_
#define UTIL_REGEXP_RGX_WALKER_INL_H_

#include <vector>

#include "base/logging.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {

// One frame of a walk.
template <typename T>
struct WalkState {
  WalkState(Regexp* re, T parent)
      : re(re), n(-1), parent_arg(parent), pre_arg(), child_arg(),
        child_args(nullptr) {}

  Regexp* re;      // the node
  int n;           // -1 before PreVisit, then the children finished
  T parent_arg;    // from the parent
  T pre_arg;       // from PreVisit
  T child_arg;     // the result of a single child
  T* child_args;   // the results of two or more children (owned)

  // The children's results; the frame may move, so never keep this.
  T* args() { return re->nsub() > 1 ? child_args : &child_arg; }
};

template <typename T>
class Regexp::Walker {
 public:
  Walker() : stopped_early_(false), max_visits_(0) {}
  virtual ~Walker() { Reset(); }

  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // Called before the children of re are walked; returns the argument the
  // children get. Setting *stop skips the children, and the result is then
  // the node's result.
  virtual T PreVisit(Regexp* re, T parent_arg, bool* stop) {
    (void)re;
    (void)stop;
    return parent_arg;
  }

  // Called after the children; combines their results.
  virtual T PostVisit(Regexp* re, T parent_arg, T pre_arg, T* child_args,
                      int nchild_args) {
    (void)re;
    (void)parent_arg;
    (void)child_args;
    (void)nchild_args;
    return pre_arg;
  }

  // A copy of a result, for a child that repeats its left sibling.
  virtual T Copy(T arg) { return arg; }

  // The result of a node met after the visit budget ran out.
  virtual T ShortVisit(Regexp* re, T parent_arg) = 0;

  // Walks re with a budget of 1,000,000 visits, reusing the result of a
  // child that is the same node as its left sibling.
  T Walk(Regexp* re, T top_arg) {
    max_visits_ = 1000000;
    return WalkInternal(re, top_arg, true);
  }

  // Walks re with a budget of max_visits, visiting every path.
  T WalkExponential(Regexp* re, T top_arg, int max_visits) {
    max_visits_ = max_visits;
    return WalkInternal(re, top_arg, false);
  }

  // Whether any walk of this walker ran out of budget.
  bool stopped_early() const { return stopped_early_; }

  // Empties the stack; a non-empty one is an internal error.
  void Reset();

 private:
  T WalkInternal(Regexp* re, T top_arg, bool use_copy);

  std::vector<WalkState<T>> stack_;
  bool stopped_early_;
  int max_visits_;
};

template <typename T>
void Regexp::Walker<T>::Reset() {
  if (!stack_.empty()) {
    LOG(ERROR) << "Stack not empty.";
    while (!stack_.empty()) {
      if (stack_.back().re->nsub() > 1) delete[] stack_.back().child_args;
      stack_.pop_back();
    }
  }
}

template <typename T>
T Regexp::Walker<T>::WalkInternal(Regexp* re, T top_arg, bool use_copy) {
  Reset();
  if (re == nullptr) {
    LOG(ERROR) << "Walk NULL";
    return top_arg;
  }
  stack_.push_back(WalkState<T>(re, top_arg));
  for (;;) {
    T t;
    WalkState<T>* s = &stack_.back();
    re = s->re;
    switch (s->n) {
      case -1: {
        if (--max_visits_ < 0) {
          stopped_early_ = true;
          t = ShortVisit(re, s->parent_arg);
          break;
        }
        bool stop = false;
        s->pre_arg = PreVisit(re, s->parent_arg, &stop);
        if (stop) {
          t = s->pre_arg;
          break;
        }
        s->n = 0;
        s->child_args = nullptr;
        if (re->nsub() > 1) s->child_args = new T[re->nsub()];
        [[fallthrough]];
      }
      default: {
        if (s->n < re->nsub()) {
          Regexp** sub = re->sub();
          if (use_copy && s->n > 0 && sub[s->n - 1] == sub[s->n]) {
            s->child_args[s->n] = Copy(s->child_args[s->n - 1]);
            s->n++;
          } else {
            // push_back may move the frames: s is not used after it.
            T pre_arg = s->pre_arg;
            stack_.push_back(WalkState<T>(sub[s->n], pre_arg));
          }
          continue;
        }
        t = PostVisit(re, s->parent_arg, s->pre_arg, s->args(), s->n);
        if (re->nsub() > 1) delete[] s->child_args;
        break;
      }
    }
    // The node is finished with result t: hand it to the parent.
    stack_.pop_back();
    if (stack_.empty()) return t;
    s = &stack_.back();
    s->args()[s->n] = t;
    s->n++;
  }
}

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_WALKER_INL_H_
