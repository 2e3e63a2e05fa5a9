#include "base/hook_list.h"

namespace base {
namespace internal {

SpinLock hooklist_spinlock(base::LINKER_INITIALIZED);

}  // namespace internal
}  // namespace base
