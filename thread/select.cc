#include "thread/select.h"

#include <vector>

#include "base/logging.h"
#include "base/once.h"
#include "util/random/random_base.h"
#include "util/time/clock.h"

namespace thread {
namespace {

uint32_t last_rand32 = 0;  // plain loads and stores; races only repeat a value
TavrelOnceType rand_once = TAVREL_ONCE_INIT;

void SeedRand32() { last_rand32 = RandomBase::WeakSeed32(); }

bool Picked(internal::Selector* sel) { return sel->picked != -1; }

}  // namespace

uint32_t Rand32() {
  TavrelOnceInit(&rand_once, &SeedRand32);
  const uint32_t poly = 0x00400007;
  uint32_t r = __atomic_load_n(&last_rand32, __ATOMIC_RELAXED);
  r = (r << 1) ^ ((r & 0x80000000u) != 0 ? poly : 0);
  __atomic_store_n(&last_rand32, r, __ATOMIC_RELAXED);
  return r;
}

namespace internal {

bool CaseState::Pick() {
  CHECK(sel != nullptr);
  if (sel->picked != -1) return false;
  sel->picked = index;
  sel->cv.Signal();
  return true;
}

void PushBack(CaseState** ring, CaseState* state) {
  if (*ring == nullptr) {
    state->next = state->prev = state;
    *ring = state;
    return;
  }
  CaseState* head = *ring;
  state->next = head;
  state->prev = head->prev;
  head->prev->next = state;
  head->prev = state;
}

void RemoveFromList(CaseState** ring, CaseState* state) {
  if (state->next == state) {
    *ring = nullptr;
  } else {
    state->prev->next = state->next;
    state->next->prev = state->prev;
    if (*ring == state) *ring = state->next;
  }
  state->prev = nullptr;
  state->next = nullptr;
}

bool ChannelWaiterState::StartTransfer(CaseState* reader, CaseState* writer) {
  if (reader->sel == writer->sel) return false;
  Selector* first = reader->sel < writer->sel ? reader->sel : writer->sel;
  Selector* second = first == reader->sel ? writer->sel : reader->sel;
  first->mu.Lock();
  second->mu.Lock();
  if (reader->sel->picked == -1 && writer->sel->picked == -1) return true;
  second->mu.Unlock();
  first->mu.Unlock();
  return false;
}

bool ChannelWaiterState::GetMatchingReader(CaseState* writer, CaseState** out) {
  CaseState* r = readers;
  if (r == nullptr) return false;
  do {
    if (StartTransfer(r, writer)) {
      *out = r;
      return true;
    }
    r = r->next;
  } while (r != readers);
  return false;
}

bool ChannelWaiterState::GetMatchingWriter(CaseState* reader, CaseState** out) {
  CaseState* w = writers;
  if (w == nullptr) return false;
  do {
    if (StartTransfer(reader, w)) {
      *out = w;
      return true;
    }
    w = w->next;
  } while (w != writers);
  return false;
}

bool ChannelWaiterState::GetWaitingWriter(CaseState** out) {
  CaseState* w = writers;
  if (w == nullptr) return false;
  do {
    w->sel->mu.Lock();
    if (w->sel->picked == -1) {
      *out = w;
      return true;
    }
    w->sel->mu.Unlock();
    w = w->next;
  } while (w != writers);
  return false;
}

void ChannelWaiterState::Notify(CaseState** ring, CaseState* c) {
  CHECK(c->sel->picked == -1) << "Double-notifing selector";
  if (c->prev != nullptr) RemoveFromList(ring, c);
  c->Pick();
}

void ChannelWaiterState::UnlockAndReleaseReader(CaseState* state) {
  Selector* sel = state->sel;
  Notify(&readers, state);
  sel->mu.Unlock();
}

void ChannelWaiterState::UnlockAndReleaseWriter(CaseState* state) {
  Selector* sel = state->sel;
  Notify(&writers, state);
  sel->mu.Unlock();
}

void ChannelWaiterState::CloseAndReleaseReaders() {
  CaseState* r = readers;
  if (r == nullptr) return;
  // Count the ring first: releasing a reader unlinks it.
  std::vector<CaseState*> all;
  do {
    all.push_back(r);
    r = r->next;
  } while (r != readers);
  for (CaseState* state : all) {
    Selector* sel = state->sel;
    sel->mu.Lock();
    if (sel->picked == -1) {
      if (state->c.channel_open != nullptr) *state->c.channel_open = false;
      Notify(&readers, state);
    }
    sel->mu.Unlock();
  }
}

}  // namespace internal

int Select(const CaseVector& cases) {
  return SelectUntil(nullptr, base::InfiniteFuture(), cases);
}

int SelectUntil(base::Time deadline, const CaseVector& cases) {
  return SelectUntil(nullptr, deadline, cases);
}

int SelectUntil(util::Clock* clock, base::Time deadline, const CaseVector& cases) {
  const int n = static_cast<int>(cases.size());
  CHECK(n > 0) << "No cases provided";
  internal::Selector sel;
  std::vector<internal::CaseState> states(n);
  states[0].index = 0;
  for (int i = 1; i < n; ++i) {
    const int j = static_cast<int>(Rand32() % static_cast<uint32_t>(i + 1));
    states[i].index = states[j].index;
    states[j].index = i;
  }
  for (internal::CaseState& s : states) {
    s.c = cases[s.index];
    s.prev = s.next = nullptr;
    s.sel = &sel;
  }
  const bool blocking = deadline != base::InfinitePast();
  int registered = 0;
  for (internal::CaseState& s : states) {
    if (s.c.selectable->Handle(&s, blocking)) break;
    ++registered;
  }
  if (blocking) {
    MutexLock l(&sel.mu);
    if (sel.picked == -1) {
      const bool expirable = deadline != base::InfiniteFuture();
      bool expired = false;
      if (!expirable || clock == nullptr || clock == util::Clock::RealClock()) {
        while (sel.picked == -1) {
          if (!expirable) {
            sel.cv.Wait(&sel.mu);
          } else if (sel.cv.WaitWithDeadline(&sel.mu, deadline) && sel.picked == -1) {
            expired = true;
            break;
          }
        }
      } else {
        RAW_CHECK(clock != util::Clock::RealClock(),
                  "If you're using the real clock, just use CvBlock.");
        expired = !clock->AwaitWithDeadline(&sel.mu, Condition(&Picked, &sel), deadline);
      }
      CHECK(expirable || !expired);
      if (expired) sel.picked = n;
    }
  }
  int picked;
  {
    MutexLock l(&sel.mu);
    picked = sel.picked;
  }
  for (int k = 0; k < registered; ++k) {
    if (states[k].index != picked) states[k].c.selectable->Unregister(&states[k]);
  }
  return picked >= 0 && picked < n ? picked : -1;
}

PermanentEvent::~PermanentEvent() {
  SpinLockHolder l(&lock_);
  CHECK(enqueued_list_ == nullptr);
}

void PermanentEvent::Notify() {
  SpinLockHolder l(&lock_);
  CHECK(!notified_) << "Notify() method called more than once for " << "PermanentEvent object "
                    << static_cast<void*>(this);
  base::subtle::Release_Store(&notified_, 1);
  while (enqueued_list_ != nullptr) {
    internal::CaseState* head = enqueued_list_;
    internal::Selector* sel = head->sel;
    sel->mu.Lock();
    head->Pick();
    internal::RemoveFromList(&enqueued_list_, head);
    sel->mu.Unlock();
  }
}

bool PermanentEvent::Handle(internal::CaseState* state, bool enqueue) {
  SpinLockHolder l(&lock_);
  if (base::subtle::NoBarrier_Load(&notified_) != 0) {
    MutexLock m(&state->sel->mu);
    return state->Pick();
  }
  if (enqueue) internal::PushBack(&enqueued_list_, state);
  return false;
}

void PermanentEvent::Unregister(internal::CaseState* state) {
  SpinLockHolder l(&lock_);
  if (base::subtle::NoBarrier_Load(&notified_) == 0 && state->prev != nullptr) {
    internal::RemoveFromList(&enqueued_list_, state);
  }
}

Case NonSelectableCase() {
  static NonSelectable non_selectable;
  return Case{&non_selectable, nullptr, nullptr};
}

}  // namespace thread
