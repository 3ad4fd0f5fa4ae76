// The messages a long handler lets through while it works.
#pragma once

namespace korvel::shell {

// Long operations call it between two units of work: at most one waiting
// message every 3000 ms is taken out and handled.
void PumpMessagesDuringWork();

}  // namespace korvel::shell
