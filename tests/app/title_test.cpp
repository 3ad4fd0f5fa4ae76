/*
 * Checks the main window's title, the path helpers and the question about detailed display. The
 * title is composed from a TitleParts value alone, so its cases start from one sample and change a
 * few fields. The question depends on a global setting and a message box, so that test installs
 * the services and answers through a responder.
 */
#include "app/shell/title.h"

#include <gtest/gtest.h>

#include "app/shell/shell_state.h"
#include "app/start/startup.h"
#include "app/wiring/app_services.h"
#include "nc/interpreter_state.h"
#include "settings/ini/define_settings.h"
#include "support/ui_responder.h"
#include "work/run_shared.h"

namespace korvel {
namespace {

// Fields not set here keep their defaults, which give the unselected title with four N check
// letters.
TitleParts Sample() {
  TitleParts t;
  t.machineName = "M1";
  t.toolTablePath = "/d/atc.ttl";
  t.controllerPath = "/d/hanuc.ctl";
  t.machinePath = "/d/oguma.mtl";
  t.english = 1;
  return t;
}

TEST(Title, TheSummaryLineInItsParts) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas in the rows capture nothing.
    void (*change)(TitleParts&);
    const char* title;
  };
  const Row rows[] = {
      {"nothing selected", [](TitleParts&) {}, "M1 - Not Selected(atc,hanuc,oguma)Check-NNNN"},
      {"japanese", [](TitleParts& t) { t.english = 0; },
       "M1 - NCデータ未選択(atc,hanuc,oguma) 干渉チェック-NNNN"},
      {"no machine name", [](TitleParts& t) { t.machineName.clear(); },
       " - Not Selected(atc,hanuc,oguma)Check-NNNN"},
      {"program and work",
       [](TitleParts& t) {
         t.ncSelected = 1;
         t.ncPath = "/nc/a.nc";
         t.workPath = "/w/part.dmf";
       },
       "M1 - a.nc/part.dmf(atc,hanuc,oguma)Check-NNNN"},
      {"real cutting", [](TitleParts& t) { t.cuttingMode = 1; },
       "M1 - Not Selected(atc,hanuc,oguma) - Cutting : Real:Check-NNNN"},
      {"result", [](TitleParts& t) { t.cuttingMode = 3; },
       "M1 - Not Selected(atc,hanuc,oguma) - Cutting : ResultCheck-NNNN"},
      {"path drawing", [](TitleParts& t) { t.cuttingMode = 4; },
       "M1 - Not Selected(atc,hanuc,oguma) - Check-NNNN"},
      {"operation", [](TitleParts& t) { t.operationCaption = "Offset"; },
       "M1 - Not Selected(atc,hanuc,oguma) - OffsetCheck-NNNN"},
      {"waiting, blink on",
       [](TitleParts& t) {
         // All three flags are needed for the M code to show. With the blink phase off only the
         // machine name is left before the check letters, so the title alternates between the two.
         t.runPaused = t.externalWaitActive = t.goBlinkPhase = 1;
         t.waitMCode = 100;
       },
       "M1 - M100Check-NNNN"},
      {"waiting, blink off", [](TitleParts& t) { t.runPaused = t.externalWaitActive = 1; },
       "M1Check-NNNN"},
      {"check letters 1",
       [](TitleParts& t) {
         // The same value reads differently by position: 1 is Y in the first place but O in the
         // second and third.
         t.checkModes[0] = 1;
         t.checkModes[1] = 1;
         t.checkModes[2] = 1;
         t.checkModes[3] = 2;
       },
       "M1 - Not Selected(atc,hanuc,oguma)Check-YOOY"},
      {"check letters 2",
       [](TitleParts& t) {
         // Across the rows the second letter runs N, O, C, Y, S for the values 0 to 4.
         t.checkModes[0] = 2;
         t.checkModes[1] = 2;
         t.checkModes[2] = 3;
         t.checkModes[3] = 9;
       },
       "M1 - Not Selected(atc,hanuc,oguma)Check-SCSS"},
      {"check letters 3", [](TitleParts& t) { t.checkModes[1] = 3; },
       "M1 - Not Selected(atc,hanuc,oguma)Check-NYNN"},
      {"check letters 4", [](TitleParts& t) { t.checkModes[1] = 4; },
       "M1 - Not Selected(atc,hanuc,oguma)Check-NSNN"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new sample for each row, so that changes do not add up from one row to the next.
    TitleParts t = Sample();
    r.change(t);
    EXPECT_EQ(ComposeMainWindowTitle(t), r.title);
  }
}

TEST(Title, PathHelpers) {
  // The directory keeps its final slash, so directory and file name join back into the path.
  EXPECT_EQ(SplitPathDirectory("/nc/a.nc"), "/nc/");
  EXPECT_EQ(SplitPathDirectory("a.nc"), "");
  EXPECT_EQ(SplitPathFileName("/nc/a.nc", false), "a");
  EXPECT_EQ(SplitPathFileName("/nc/a.nc", true), "a.nc");
  // The dot in the folder name must not be taken for the start of an extension.
  EXPECT_EQ(SplitPathFileName("/nc.d/noext", true), "noext");
  // The extension is cut to 30 characters, not counting its dot.
  EXPECT_EQ(SplitPathFileName("/x/a." + std::string(40, 'e'), true), "a." + std::string(30, 'e'));
}

TEST(Title, DetailDisplayAsksOnlyWhenToldTo) {
  ResetAllSubsystems();
  InstallAllServices();
  test::TestResponder responder;
  // 2 means yes and 0 means no without a question; only 1 asks the user.
  gDefineSettings.displayGuidance = 2;
  EXPECT_EQ(AskDetailDisplay(nullptr), 1);
  gDefineSettings.displayGuidance = 0;
  EXPECT_EQ(AskDetailDisplay(nullptr), 0);
  gDefineSettings.displayGuidance = 1;
  // The answer is queued before the call, because the box is answered while the call is running.
  responder.Queue(kIdNo);
  EXPECT_EQ(AskDetailDisplay(nullptr), 0);
  responder.Queue(kIdYes);
  EXPECT_EQ(AskDetailDisplay(nullptr), 1);
  auto boxes = responder.Boxes();
  // Four calls but two boxes: the settings 2 and 0 opened none.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "精度を上げても良いですか？");
  EXPECT_EQ(boxes[0].caption, "現在表示が間引かれています");
  EXPECT_EQ(boxes[0].style, kMbTopmost | kMbIconQuestion | kMbYesNo);
  ResetAllSubsystems();
}

}  // namespace
}  // namespace korvel
