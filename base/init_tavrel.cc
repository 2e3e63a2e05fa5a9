#include "base/init_tavrel.h"

#include <atomic>

#include "base/commandlineflags.h"
#include "base/integral_types.h"

DEFINE_string(
    uid, "nobody",
    "If root, switch to this user id (or empty-string not to switch)");
DEFINE_string(gid, "=uid",
              "If root, switch to this group id (matches --uid unless "
              "overridden)");
DEFINE_string(chroot, "",
              "If root, chroot to this directory.  If \"env\", use (and erase) "
              "env var $CHROOT instead.");
DEFINE_int32(preallocate_bytes, 0,
             "Bytes to preallocate at program startup and then deallocate "
             "(work around for malloc bug)");
DEFINE_int32(nice_priority_level, 0, "Nice priority level of the program");
DEFINE_int32(event_buffer_size, 0, "Size of the event buffer to allocate");
DEFINE_string(mlock_style, "",
              "This flag determines how memory will be locked:\n"
              " 'none' means no memory will be locked.\n"
              " 'startup' means the memory in use at startup will be locked.\n"
              " 'all' means current and all future memory will be locked.\n"
              " 'executable' means to lock executable pages at startup.\n"
              "The empty default will take a hint regarding the mlock style "
              "from the environment var TAVREL_MLOCK_HINT set by the vosklet "
              "for latency sensitive jobs at production priority.");
DEFINE_bool(silent_init, false, "No log message on initialization");
DEFINE_string(data_version, "", "Data version of the server");
DEFINE_int32(temp_bad_calls_before_init_tavrel_returns_action, 3,
             "behaviour on an illegal call before InitTavrel() returns.  "
             "0=ignore; 1=INFO log; 2=ERROR log; 3=FATAL.  This flag may be "
             "removed at will, and the behaviour will be FATAL.  Please do not "
             "count on the flag continuing to exist; instead fix your code not "
             "to make illegal calls before InitTavrel() returns.");
DEFINE_int32(temp_grandfathered_bad_calls_before_init_tavrel_returns_action, -1,
             "behaviour on an illegal, but temporarily permitted calls before "
             "InitTavrel() returns.  -1 is default for the whitelist entry.  "
             "0=ignore; 1=INFO log; 2=ERROR log; 3=FATAL.  This flag may be "
             "removed at will, and the behaviour will be FATAL.  Please do not "
             "count on the flag continuing to exist; instead fix your code not "
             "to make illegal calls before InitTavrel() returns.");

namespace {

// A mark set once: release store, acquire loads.
class DoneFlag {
 public:
  void MarkDone() { word_.store(1, std::memory_order_release); }
  bool Done() const { return word_.load(std::memory_order_acquire) != 0; }

 private:
  std::atomic<int32> word_{0};
};
DoneFlag flags_parsed;

}  // namespace

bool FlagsParsed() { return flags_parsed.Done(); }
