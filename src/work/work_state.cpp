#include "work/work_state.h"

namespace korvel {

void ResetWorkState() {}

}  // namespace korvel
