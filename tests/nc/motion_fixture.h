// Runs small NC programs through the motion producer the way the cutting run
// does (NextMove, stop at an NC error, skip start-code lines, FinishBlockTarget,
// the tool to the move end) and records the moves that go somewhere.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "nc/block_reader.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_state.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace korvel::test {

struct Move {
  int mode = 0;
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double centre[3] = {0, 0, 0};  // arcs only
  double feed = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Move& m) {
  os << "G" << m.mode << " (" << m.start[0] << "," << m.start[1] << "," << m.start[2] << ")->("
     << m.end[0] << "," << m.end[1] << "," << m.end[2] << ")";
  if (m.mode == 2 || m.mode == 3) {
    os << " c(" << m.centre[0] << "," << m.centre[1] << "," << m.centre[2] << ")";
  }
  return os << " F" << m.feed;
}

inline bool Near(const double a[3], const double b[3], double tol) {
  for (int k = 0; k < 3; ++k) {
    if (!(std::fabs(a[k] - b[k]) <= tol)) return false;
  }
  return true;
}

inline bool SameMove(const Move& a, const Move& b, double tol = 1e-9) {
  if (a.mode != b.mode || std::fabs(a.feed - b.feed) > tol) return false;
  if (!Near(a.start, b.start, tol) || !Near(a.end, b.end, tol)) return false;
  if ((a.mode == 2 || a.mode == 3) && !Near(a.centre, b.centre, tol)) return false;
  return true;
}

class MotionTest : public ProgramStart {
 protected:
  void Restart() override {
    ProgramStart::Restart();
    // Numbers read as written, so that the programs below read naturally.
    gControllerSettings.decimalPointMode = 3;
  }
  void TearDown() override {
    gNcReadState.NcFile = nullptr;
    file_.reset();
    ProgramStart::TearDown();
  }

  // Opens the program text as the run's NC file and resets the interpreter
  // with the tool at start (program coordinates).
  void Open(const std::string& text, const double start[3] = nullptr) {
    const std::string path = dir_.Write("prog.nc", text);
    file_.reset(std::fopen(path.c_str(), "rb"));
    ASSERT_TRUE(file_);
    SetNcProgramPath(path);
    gNcReadState.NcFile = file_.get();
    for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = start ? start[a] : 0.0;
    ResetInterpreter();
  }

  // One pass of the run loop; false once the program is over or an NC error
  // stopped it.  moved says whether the move goes somewhere.
  static bool Step(bool* moved) {
    *moved = false;
    if (gNcReadState.EndState >= 2 || gNcErrorCode > 0) return false;
    NextMove();
    if (gNcErrorCode > 0) return false;
    if (gCurrentMove.startCodeLine) return true;
    FinishBlockTarget();
    const CurrentMove& mv = gCurrentMove;
    ToolPosition& tool = gToolPosition;
    for (int a = 0; a < 3; ++a) {
      tool.previousControlPoint[a] = tool.controlPoint[a];
      tool.controlPoint[a] = mv.moveEnd[a];
    }
    *moved = !Near(mv.moveStart, mv.moveEnd, 0) || mv.arcAngle > 0;
    return true;
  }

  // Steps until the move handed out is an arc; false when none comes.
  static bool StepToArc(bool* moved) {
    for (int n = 0; n < 10; ++n) {
      if (!Step(moved)) return false;
      if (gCurrentMove.motionMode == 2 || gCurrentMove.motionMode == 3) return true;
    }
    return false;
  }

  static Move Current() {
    const CurrentMove& mv = gCurrentMove;
    Move m;
    m.mode = mv.motionMode;
    for (int a = 0; a < 3; ++a) {
      m.start[a] = mv.moveStart[a];
      m.end[a] = mv.moveEnd[a];
      m.centre[a] = mv.arcCentre[a];
    }
    m.feed = mv.feed;
    return m;
  }

  // Every move of the program that goes somewhere.
  std::vector<Move> Run(const std::string& text, const double start[3] = nullptr) {
    Open(text, start);
    std::vector<Move> out;
    bool moved = false;
    for (int n = 0; n < 10000 && Step(&moved); ++n) {
      if (moved) out.push_back(Current());
    }
    return out;
  }

  static void ExpectMoves(const std::vector<Move>& got, const std::vector<Move>& want,
                          double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size()) << [&] {
      std::string s;
      for (const Move& m : got) {
        std::ostringstream os;
        os << m << "\n";
        s += os.str();
      }
      return s;
    }();
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_TRUE(SameMove(got[k], want[k], tol))
          << "move " << k << ": got " << got[k] << ", want " << want[k];
    }
  }

  TempDir dir_;
  UniqueFile file_;
};

}  // namespace korvel::test
