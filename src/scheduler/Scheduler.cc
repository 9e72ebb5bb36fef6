// Out-of-line destructors of the abstract scheduler classes.
#include "scheduler/Scheduler.h"

namespace _jyx_telva_scheduler {

Action::~Action() {}

Scheduler::~Scheduler() {}

}  // namespace _jyx_telva_scheduler
