#include "stats/io/internal/basic_stat.h"

#include <stdint.h>

#include "base/c_locale.h"
#include "base/cycleclock.h"
#include "base/cycletimer.h"
#include "base/logging.h"
#include "stats/io/public/expvar.h"

const char* const kNameSuffix[3] = {"", "_min", "_max"};

namespace {
const int64 kNoMin = INT64_MAX;
const int64 kNoMax = INT64_MIN;
}  // namespace

BasicStat::BasicStat() : BasicStat(60) {}

BasicStat::BasicStat(double seconds) : cur_(0), exported_vars_{nullptr, nullptr, nullptr} {
  SetInterval(seconds);
  Clear();
}

BasicStat::~BasicStat() { Unexport(); }

void BasicStat::SetInterval(double seconds) {
  interval_seconds_ = seconds;
  slot_cycles_ = CycleTimerBase::SecondsToCycles(seconds) / kMaxSlots;
  interval_ = slot_cycles_ * kMaxSlots;
  CHECK(0 < slot_cycles_) << ": seconds " << seconds;
}

void BasicStat::Clear() {
  slots_.assign(1, Slot{0, kNoMin, kNoMax, 0});
  cur_ = 0;
}

long long BasicStat::GetCurrentCycleClock() { return CycleClock::Now(); }

void BasicStat::ResetSlot(Slot* slot, int64 t) const {
  slot->sum = 0;
  slot->min = kNoMin;
  slot->max = kNoMax;
  slot->end = (t / slot_cycles_ + 1) * slot_cycles_;
}

BasicStat::Slot* BasicStat::IncByInternal(long long value, long long t) {
  if (t < 0) t = GetCurrentCycleClock();
  const int64 newest_end = slots_[cur_].end;
  Slot* slot = nullptr;
  if (t >= newest_end) {
    // A fresh slot after the newest: the oldest is reused once the ring is
    // full, or once it lies a whole window back.
    const int n = static_cast<int>(slots_.size());
    ++cur_;
    if (cur_ == n) {
      if (n == kMaxSlots || slots_[0].end + interval_ < t) {
        cur_ = 0;
      } else {
        slots_.push_back(Slot());
      }
    } else if (n < kMaxSlots) {
      slots_.insert(slots_.begin() + cur_, Slot());
    }
    slot = &slots_[cur_];
    ResetSlot(slot, t);
  } else {
    if (t + interval_ < newest_end) return nullptr;
    const int n = static_cast<int>(slots_.size());
    int idx = cur_;
    for (int step = 0; step < n && slot == nullptr; ++step) {
      if (t >= slots_[idx].end - slot_cycles_) {
        slot = &slots_[idx];
        break;
      }
      const int prev = idx == 0 ? n - 1 : idx - 1;
      if (prev != cur_ && t < slots_[prev].end) {
        idx = prev;
        continue;
      }
      // t falls in the gap before slot idx.
      if (slots_[prev].end + interval_ <= newest_end) {
        slot = &slots_[prev];
        ResetSlot(slot, t);
        break;
      }
      if (n == kMaxSlots && prev == cur_) return nullptr;
      slots_.insert(slots_.begin() + idx, Slot());
      if (cur_ >= idx) ++cur_;
      if (static_cast<int>(slots_.size()) > kMaxSlots) {
        int oldest_slot = cur_ + 1;
        if (oldest_slot == static_cast<int>(slots_.size())) oldest_slot = 0;
        CHECK(oldest_slot != cur_);
        CHECK(oldest_slot != idx) << "oldest_slot != index";
        slots_.erase(slots_.begin() + oldest_slot);
        if (oldest_slot < cur_) --cur_;
        if (oldest_slot < idx) --idx;
      }
      slot = &slots_[idx];
      ResetSlot(slot, t);
    }
  }
  slot->sum += value;
  if (value < slot->min) slot->min = value;
  if (value > slot->max) slot->max = value;
  CHECK(CheckInvariants());
  return slot;
}

template <typename Visit>
void BasicStat::WalkWindow(int64 cutoff, Visit visit) const {
  const int n = static_cast<int>(slots_.size());
  int idx = cur_;
  for (int step = 0; step < n; ++step) {
    const Slot& s = slots_[idx];
    if (s.end <= cutoff) return;
    visit(s);
    idx = idx == 0 ? n - 1 : idx - 1;
  }
}

long long BasicStat::GetAtTime(long long t) const {
  if (t < 0) t = GetCurrentCycleClock();
  long long sum = 0;
  WalkWindow(t - interval_, [&sum](const Slot& s) { sum += s.sum; });
  return sum;
}

long long BasicStat::GetMin() const { return WindowExtreme(&Slot::min, true); }

long long BasicStat::GetMax() const { return WindowExtreme(&Slot::max, false); }

long long BasicStat::WindowExtreme(int64 Slot::*field, bool smallest) const {
  const int64 cutoff = GetCurrentCycleClock() - interval_;
  if (slots_[cur_].end <= cutoff) return 0;
  long long extreme = smallest ? kNoMin : kNoMax;
  WalkWindow(cutoff, [&](const Slot& s) {
    if (smallest ? s.*field < extreme : s.*field > extreme) extreme = s.*field;
  });
  return extreme;
}

std::string BasicStat::ToString() const { return std::to_string(Get()); }

bool BasicStat::CheckInvariants() const {
  const int n = static_cast<int>(slots_.size());
  if (n > kMaxSlots) {
    LOG(ERROR) << "slots_.size()=" << n << " is greater than " << "kMaxSlots=" << kMaxSlots
               << ", pretty_name=" << pretty_name();
    return false;
  }
  int64 last_end = slots_[cur_].end;
  int index = cur_;
  for (int i = 0; i < n - 1; ++i) {
    const int last_index = index;
    index = index - 1 < 0 ? n - 1 : index - 1;
    if (slots_[index].end >= last_end) {
      LOG(ERROR) << "index=" << index << ", end=" << slots_[index].end
                 << ", last_index=" << last_index << ", last_end=" << last_end
                 << ", pretty_name=" << pretty_name();
      return false;
    }
    last_end = slots_[index].end;
  }
  return true;
}

void BasicStat::Export(const char* name, Mutex* mu, const char* doc) {
  ExportProperty(kValueProperty, name, mu, doc, nullptr);
}

void BasicStat::Export(const char* name, Mutex* mu) {
  ExportProperty(kValueProperty, name, mu, nullptr, nullptr);
}

void BasicStat::ExportProperty(StatProperty prop, const char* name, Mutex* mu, const char* doc,
                               ExportedVariableList** previous) {
  CHECK(3 > prop) << "(sizeof(ArraySizeHelper(v_))) > prop";
  if (previous != nullptr) {
    *previous = exported_vars_[prop];
  } else {
    delete exported_vars_[prop];
  }
  exported_vars_[prop] = nullptr;
  exported_names_[prop] = std::string(name) + kNameSuffix[prop];
  if (prop == kValueProperty) {
    exported_vars_[prop] = new ExportedMemberFunction<BasicStat, std::string>(
        exported_names_[prop], mu, this, &BasicStat::ToString, doc);
  } else {
    exported_vars_[prop] = new ExportedMemberFunction<BasicStat, long long>(
        exported_names_[prop], mu, this,
        prop == kMinProperty ? &BasicStat::GetMin : &BasicStat::GetMax, doc);
  }
}

void BasicStat::Unexport() {
  for (ExportedVariableList*& v : exported_vars_) {
    delete v;
    v = nullptr;
  }
}
