// Callback1List fans one call out to many listeners: it is itself a
// permanent Callback1<A1>, and running it runs every callback added to it,
// in the order of addition, with the same argument.
//
//   Callback1List<const Event&>* listeners = new Callback1List<const Event&>;
//   listeners->Add(NewPermanentCallback(this, &Monitor::OnEvent));
//   listeners->Run(event);          // runs every listener
//   listeners->Delete(callback);    // removes and deletes one
//
// The list owns its callbacks, which must be permanent. It has no lock: its
// owner serialises every call, including Run.
#ifndef UTIL_CALLBACK_CALLBACK1_LIST_H_
#define UTIL_CALLBACK_CALLBACK1_LIST_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "base/callback.h"

template <typename A1>
class Callback1List : public Callback1<A1> {
 public:
  Callback1List() : Callback1<A1>(base::Context::DEFAULT) {}
  Callback1List(const Callback1List&) = delete;
  Callback1List& operator=(const Callback1List&) = delete;
  ~Callback1List() override {
    for (const Entry& entry : entries_) delete entry.second;
  }

  // Takes callback, which must be repeatable (a one-shot callback ends the
  // process). A callback is added at most once.
  void Add(Callback1<A1>* callback) { AddTagged(nullptr, callback); }
  void AddTagged(const void* tag, Callback1<A1>* callback) {
    callback->CheckIsRepeatable();
    entries_.emplace_back(tag, callback);
  }

  // Removes callback from the list and deletes it; a callback that is not
  // in the list is ignored.
  void Delete(Callback1<A1>* callback) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].second == callback) {
        entries_.erase(entries_.begin() + i);
        delete callback;
        return;
      }
    }
  }

  // Runs the callbacks there were when the run began, in the order of
  // addition; callbacks added meanwhile wait for the next run.
  void Run(A1 a) override {
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) entries_[i].second->Run(a);
  }

  bool IsRepeatable() const override { return true; }
  void CheckIsRepeatable() const override {}

 private:
  typedef std::pair<const void*, Callback1<A1>*> Entry;  // tag, callback

  std::vector<Entry> entries_;
};

#endif  // UTIL_CALLBACK_CALLBACK1_LIST_H_
