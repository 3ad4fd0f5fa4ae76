// The tool table file reader: MAGAZINE lines and the keywords of each tool,
// the table-wide and per-tool arbor files and the imported DXF profiles; it
// adjusts every shift to the tool base point and makes the current tool
// current again.
#pragma once

#include <string>
#include <vector>

#include "settings/tools/tool_table.h"

namespace korvel {

// Longest name of the table-wide arbor file and of a per-tool one.
inline constexpr std::size_t kMaxArborTableName = 255;
inline constexpr std::size_t kMaxToolArborName = 1023;

// What the reader asks of the work model, which it cannot see.
struct ToolTableReadHooks {
  // The interference extent of the cutting step forgets its tool (-1).
  void (*forgetInterferenceTool)() = nullptr;
};
extern ToolTableReadHooks gToolTableReadHooks;

// A tool line the reader refused (the slot was left undefined), or one it
// did not read because the read had ended (slot: the number as written,
// saturated).
struct ToolTableProblem {
  int slot = 0;
  std::string text;  // in the interface language
};

// Reads the file named by the tool-table entry of the definition file state.
// Returns 1 when it was read, -1 when it could not be opened (the table is
// then empty and the current tool is not selected again).
int ReadToolTable();

// The slots the last read refused (missing numbers, an oval without size, a
// profile that gives no tool) and the tools it dropped (a MAGAZINE number
// outside the table, and every tool behind the end of the read), in file
// order.
const std::vector<ToolTableProblem>& ToolTableReadProblems();

// Reads an arbor file into the record.  A name without a folder gets the tool
// table's folder in front (the name is rewritten).  For gDefaultArbor the
// arbor-table entry of the definition file state is kept up to date.
// Returns 1 when read, -1 when the file cannot be opened (record cleared).
int ReadArborTable(std::string& name, ArborRecord& record);

// Takes the text between the first double quote at or after the cursor and
// the next one into slot and leaves the cursor on the closing quote.  Without
// both quotes the slot becomes empty, the cursor moves to the next blank or
// tab (the end of the line when none) and 0 is returned.
int ParseQuotedToken(int& cursor, const char* line, std::string& slot);

// Holds an upper diameter between the diameter where the corner arc meets
// the side line and the side line's diameter at the cutting length.
void LimitTaperToolDiameter(float D, float R, float alpha, float beta, float h,
                            float& upperDiameter);

// Radius at which the flat recess of a radius mill meets its lip circle.
double RadiusMillRecessRadius(double D, double R, double f);

// Program start: no hooks, no problems recorded.
void ResetToolTableReader();

}  // namespace korvel
