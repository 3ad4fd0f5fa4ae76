// The cutting run's service tables filled with the parts built in beside
// it: the view's run drawing, the NC output writers, the work backup and the
// tool-length report.  Each adapter turns the run's arguments into what the
// part itself takes.
#pragma once

namespace korvel {

// Fills every slot of gRunViewHooks and gRunOutputHooks that has a part to
// serve it; a slot without one stays empty.
void InstallRunServices();

}  // namespace korvel
