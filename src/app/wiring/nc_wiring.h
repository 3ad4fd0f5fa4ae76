#pragma once

namespace korvel {

// What the NC reader and the view's path drawing ask of the shell: the
// progress of the main program and of its sub-programs, the current tool's
// sizes and the NURBS curve the parser read.
void InstallNcWiring();

}  // namespace korvel
