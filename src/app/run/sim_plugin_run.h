// The simulation plug-in run: the NC program is read, interpreted and cut
// into moves and steps as for a cutting run, but a KOSIM plug-in removes
// the material, working on the live work arrays it was handed.  One handler
// call from the first block to the end; commands and input that reach the
// message pump meanwhile wait until the run has ended.
#pragma once

#include <cstdint>

#include "nc/reader_plugin_glue.h"
#include "platform/ui/window.h"

namespace korvel {

// The KOSIM entries' wire formats: every argument by address, results
// written through the last pointer.
using SimParameterEntry = void (*)(std::int32_t* result);
// Which arcs are taken whole: any arc; arcs outside the XY plane; helices.
using SimPathTypeEntry = void (*)(std::int32_t* anyArc, std::int32_t* outsideXy,
                                  std::int32_t* helix);
using SimGetWorkEntry = void (*)(double* workMax, double* workOrigin, double* pitch,
                                 std::int32_t* columns, std::int32_t* rows, float* heights,
                                 std::uint8_t* attributes, std::int32_t* lineNumbers,
                                 std::int32_t* result);
using SimStartEntry = void (*)(std::int32_t* result);
// Type code, diameter, A1 (with A2), flat radius, ball radius, first angle,
// C1 (with C2), D1 (with D2), length, shift, pen.
using SimGetToolEntry = void (*)(std::int32_t* type, float* diameter, float* a, float* flatRadius,
                                 float* ballRadius, float* firstAngle, float* c, float* d,
                                 float* length, float* shift, std::int32_t* pen);
using SimGetToolLenEntry = ReaderToolLengthEntry;
using SimGetArborEntry = ReaderArborEntry;
// motion: 0-3 for a whole move (G00-G03), 1 for a step; result above 0 go
// on, 0 stop, negative stop with the run result -result.
using SimCutWorkEntry = void (*)(std::int32_t* line, std::int32_t* motion, double* from, double* to,
                                 double* centre, std::int32_t* plane, double* feed,
                                 ReaderBlock* block, std::int32_t* result);
using SimEndEntry = void (*)();

struct SimPluginRunState {
  int active = 0;        // 1 while a plug-in run is on the stack
  int currentSlot = -1;  // CurrentSimPlugin
  // SimArcHandling: any arc, arcs outside XY, helices.
  int arcHandling[3] = {1, 1, 1};
  std::int32_t result = 0;  // PluginResult
  // The abort key reached the pump: the run ends before its next move.
  int abortRequested = 0;
};
extern SimPluginRunState gSimPluginRun;

// The handler of IDM_PLUGIN_SIMULATION_1..3.
void SimulationPluginCommand(WindowHandle window, int id);

// For the message pump: false for what must not run inside a plug-in run
// (commands, keys, mouse buttons, dropped files: anything that may change
// or reallocate the work the plug-in holds).  Such messages stay queued and
// run after the plug-in run has returned.  The abort key is taken out and
// ends the run.
bool MayRunInsidePluginRun(const Message& m);

void ResetSimPluginRun();

}  // namespace korvel
