// Printing the view: to a PDF file where there is no printer, the page
// holding the view's picture at the printer's scale, one page per copy, the
// landscape offer of the first print, and the refusals.
#include "platform/ui/print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "app/commands/print_command.h"
#include "app/shell/command_ids.h"
#include "run_fixture.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/main_dc.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// A dialog that reaches the unexpected hook fails the test through ADD_FAILURE, which records the
// failure but does not stop the run of the test.
class TestPrintResponder : public ScriptedPrintResponder {
 public:
  TestPrintResponder() {
    onUnexpected = [](const PrintDialogRecord&) { ADD_FAILURE() << "unexpected print dialog"; };
  }
};

// What the tests need to know of a PDF. A fact that is not found stays 0, so a missing page or
// picture fails the comparison. Page sizes are in PDF units, image sizes in pixels.
struct PdfFacts {
  int pages = 0;
  double pageWidth = 0, pageHeight = 0;
  int imageWidth = 0, imageHeight = 0;
};

// Searches the raw bytes of the file instead of parsing it, so the page and image dictionaries
// have to be stored uncompressed. A file that cannot be opened reads as an empty string and yields
// zero for every fact.
PdfFacts ReadPdf(const std::string& path) {
  const std::string pdf = ReadWholeFile(path);
  PdfFacts f;
  std::smatch m;
  // The [^s] keeps the page tree's /Type /Pages out of the count.
  const std::regex page("/Type\\s*/Page[^s]");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), page); it != std::sregex_iterator();
       ++it)
    ++f.pages;
  // Only the first MediaBox is read, and it has to start at 0 0; its other two numbers are then
  // the page's width and height.
  if (std::regex_search(
          pdf, m, std::regex("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"))) {
    f.pageWidth = std::stod(m[1]);
    f.pageHeight = std::stod(m[2]);
  }
  // The one picture of the page: the largest image object.
  std::regex image("/Subtype\\s*/Image[^>]*?/Width\\s+([0-9]+)[^>]*?/Height\\s+([0-9]+)");
  // [^>]*? keeps a match inside one dictionary, and Width has to stand before Height in it.
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), image); it != std::sregex_iterator();
       ++it) {
    const int w = std::stoi((*it)[1]), h = std::stoi((*it)[2]);
    if (w * h > f.imageWidth * f.imageHeight) {
      f.imageWidth = w;
      f.imageHeight = h;
    }
  }
  return f;
}

class Printing : public RunFixture {
 protected:
  // 61 nodes at a pitch of 0.5 give a stock of 30 by 30. The screen's 96 dots per inch are the
  // base of the picture's scale: a resolution of 96 prints it at its own size, 192 at twice that.
  void StartPrinting() {
    StartWithWork(61, 61, 0.5, 30);
    ProcessPendingEvents();
    printer_ = std::make_unique<TestPrintResponder>();
    printer_->noPrinter = true;
    printer_->screenDpi = 96;
  }
  void TearDown() override {
    printer_.reset();
    RunFixture::TearDown();
  }
  void Print() { SendMessage(window_, kWmCommand, IDM_WORK_PRINT, 0); }
  // An accepted answer that leaves landscape alone, so the job takes the orientation the dialog
  // offered. The second print of the landscape test relies on this.
  PrintDialogAnswer ToFile(const std::string& name, int copies, int dpi) {
    PrintDialogAnswer a;
    a.accepted = true;
    a.outputFile = StartFolder() + name;
    a.copies = copies;
    a.resolution = dpi;
    return a;
  }
  std::unique_ptr<TestPrintResponder> printer_;
};

TEST_F(Printing, APdfPageHoldsTheViewAtThePrintersScaleOncePerCopy) {
  StartPrinting();
  const CanvasRect view = ViewRect();
  // An empty view would let the size comparisons below pass with 0 on both sides.
  ASSERT_GT(view.right - view.left, 0);
  printer_->Queue(ToFile("view.pdf", 3, 192));
  Print();
  const PdfFacts f = ReadPdf(StartFolder() + "view.pdf");
  EXPECT_EQ(f.pages, 3);
  EXPECT_GT(f.pageWidth, f.pageHeight) << "landscape";
  // 192 dots per inch over 96: twice the view in each direction.
  EXPECT_EQ(f.imageWidth, 2 * (view.right - view.left));
  EXPECT_EQ(f.imageHeight, 2 * (view.bottom - view.top));
}

TEST_F(Printing, TheFirstPrintOffersLandscapeAndLaterPrintsKeepTheChoice) {
  StartPrinting();
  PrintDialogAnswer portrait = ToFile("first.pdf", 1, 96);
  portrait.landscape = 0;
  printer_->Queue(portrait);
  Print();
  printer_->Queue(ToFile("second.pdf", 1, 96));
  Print();
  const auto requests = printer_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].offered.landscape);
  EXPECT_FALSE(requests[1].offered.landscape);
  // The dialog offers the file of the previous job; the queued answer then replaces it with
  // second.pdf.
  EXPECT_EQ(requests[1].offered.outputFile, StartFolder() + "first.pdf");
  const PdfFacts second = ReadPdf(StartFolder() + "second.pdf");
  EXPECT_LT(second.pageWidth, second.pageHeight) << "portrait, as chosen before";
  EXPECT_EQ(second.pages, 1);
}

TEST_F(Printing, ACancelledDialogPrintsNothingAndAPrinterWithoutPicturesIsRefused) {
  StartPrinting();
  // A default answer is not accepted, which is how the dialog is cancelled. It names no file, so
  // the whole folder is searched for a PDF.
  printer_->Queue(PrintDialogAnswer{});
  Print();
  for (const auto& e : fs::directory_iterator(StartFolder()))
    EXPECT_NE(e.path().extension(), ".pdf") << e.path();
  PrintDialogAnswer refusing = ToFile("refused.pdf", 1, 96);
  refusing.refusesRasterImages = true;
  printer_->Queue(refusing);
  // The box opens while Print is still inside SendMessage, so its answer has to be queued
  // beforehand.
  responder_->Queue(kIdOk);
  Print();
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot Print Raster Images");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_FALSE(fs::exists(StartFolder() + "refused.pdf"));
}

TEST_F(Printing, AThinnedViewIsPrintedWithEveryNodeAndTheScreenKeepsItsStep) {
  // Not StartPrinting: this test needs a denser grid, 1201 nodes at 0.05, which is 60 in each
  // direction.
  StartWithWork(1201, 1201, 0.05, 30);
  printer_ = std::make_unique<TestPrintResponder>();
  // Zoomed out so far that the view shows every few nodes only.
  gViewState.zoom = 5;
  UpdateDisplayStep(1);
  ProjectWorkToScreen();
  gViewRedrawRequest = 1;
  InvalidateRect(window_, nullptr, false);
  UpdateWindow(window_);
  ProcessPendingEvents();
  const int step = gDisplayGrid.step;
  // Without a thinned render on the screen first, the step of 1 expected after printing would
  // prove nothing.
  ASSERT_GT(gDisplayGrid.stepOfLastRender, 1);
  printer_->Queue(ToFile("full.pdf", 1, 96));
  Print();
  EXPECT_EQ(gDisplayGrid.stepOfLastRender, 1) << "the page was made from every node";
  EXPECT_EQ(gDisplayGrid.step, step) << "the screen keeps its step";
  EXPECT_EQ(ReadPdf(StartFolder() + "full.pdf").pages, 1);
}

TEST_F(Printing, AJobThatCannotStartIsReported) {
  StartPrinting();
  // A file in a folder that does not exist: the job cannot begin.
  printer_->Queue(ToFile("no/such/folder/view.pdf", 1, 96));
  responder_->Queue(kIdOk);
  Print();
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
}

}  // namespace
}  // namespace korvel::test
