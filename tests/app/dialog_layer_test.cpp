// The dialog layer: templates read from their text, dialogs built from
// them and driven by control id, modal through the scripted responder and
// modeless by handle.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/dialog_templates.h"
#include "platform/ui/dialog.h"
#include "settings/services/shell_services.h"
#include "support/ui_responder.h"

namespace korvel {
namespace {

// A control line holds kind, id or "-" for none, x, y, width, height, options and then the
// Japanese and English texts. A single text serves both languages. The word "group" on radio 21
// parts the second pair of radios from the first. Many tests below depend on these ids, on the
// format of edit 40 and on button 71 starting disabled.
constexpr const char* kSample = R"(# a sample of every kind
DIALOG 900
TITLE "見本" "Sample"
SIZE 300 240
GROUP - 5 5 140 90 "方向" "Direction"
RADIO 11 10 20 80 20 "左" "Left"
RADIO 12 10 40 80 20 "右" "Right"
RADIO 21 150 20 80 20 group "前" "Front"
RADIO 22 150 40 80 20 "後" "Back"
CHECK 30 10 100 120 20 "残す" "Keep"
LABEL - 10 130 60 20 "幅：" "Width:"
EDIT 40 80 130 80 22 format="%8.3f"
EDIT 41 170 130 60 22 format="%d"
VALUE 50 10 160 200 20 ""
LIST 60 200 60 90 60
COMBO 61 200 130 90 22
TOGGLE 70 10 190 60 22 "XMAX"
BUTTON 71 80 190 60 22 disabled "詳細" "Detail"
SPIN 72 150 190 20 30
DEFPUSH 1 180 210 50 24 "OK"
BUTTON 2 240 210 50 24 "キャンセル" "Cancel"
)";

DialogTemplate Sample(bool english = false) {
  DialogTemplate t;
  std::string error;
  EXPECT_TRUE(ParseDialogTemplate(kSample, &t, &error)) << error;
  // The language is not part of the template's text; it is set on the parsed template before a
  // dialog is built from it.
  t.englishUi = english;
  return t;
}

// One message as the procedure received it. For a command, code is the notification; for a scroll
// it is the low word of the first parameter, and id is that of the control which sent it.
struct Seen {
  unsigned message;
  int id;
  int code;
};

// A procedure as the system writes them: OK reads the edit and ends with
// IDOK unless it is no number; Cancel ends with IDCANCEL.
struct Recorder {
  std::vector<Seen> seen;
  double value = 0;
  LParam initParam = 0;
  int badOk = 0;

  // The returned procedure writes into this Recorder through the captured pointer, so the Recorder
  // must outlive every dialog that uses it.
  DialogProc Proc() {
    return [this](WindowHandle d, unsigned message, WParam w, LParam l) -> LResult {
      if (message == kWmInitDialog) {
        initParam = l;
        seen.push_back({message, 0, 0});
        // Gives edit 40 a valid number at once, so that a script which only presses OK can end the
        // dialog.
        SetDlgItemDouble(d, 40, 12.5);
        CheckRadioButton(d, 11, 12, 11);
        CheckRadioButton(d, 21, 22, 22);
        return 1;
      }
      if (message == kWmCommand) {
        seen.push_back({message, LoWord(w), HiWord(w)});
        if (LoWord(w) == kIdOk) {
          // On input that is no number the dialog is not ended, and the message still counts as
          // handled. This is what lets a test press OK several times in one dialog.
          if (!GetDlgItemDouble(d, 40, &value)) {
            ++badOk;
            return 1;
          }
          EndDialog(d, kIdOk);
        } else if (LoWord(w) == kIdCancel) {
          EndDialog(d, kIdCancel);
        }
        return 1;
      }
      // A scroll message carries the control's handle in its last parameter instead of an id in
      // the first, so the id has to be looked up.
      if (message == kWmVScroll)
        seen.push_back({message, GetDlgCtrlID(reinterpret_cast<WindowHandle>(l)), LoWord(w)});
      return 0;
    };
  }
  // Looks at commands only; scroll messages are recorded in the same list but have to be searched
  // for by hand.
  bool Saw(int id, int code) const {
    for (const Seen& s : seen)
      if (s.message == kWmCommand && s.id == id && s.code == code) return true;
    return false;
  }
};

class DialogLayer : public ::testing::Test {
 protected:
  // Being a member, the responder exists for the length of each test of this fixture. The
  // unattended tests at the end use plain TEST, as they need none to be present.
  test::TestResponder responder_;
};

TEST(DialogTemplateText, ReadsEveryKindWithPlacesLabelsAndFormats) {
  DialogTemplate t = Sample();
  EXPECT_EQ(t.id, 900);
  EXPECT_EQ(t.japanese, "見本");
  EXPECT_EQ(t.english, "Sample");
  EXPECT_EQ(t.width, 300);
  ASSERT_NE(t.Control(40), nullptr);
  EXPECT_EQ(t.Control(40)->kind, DialogControlKind::Edit);
  EXPECT_EQ(t.Control(40)->format, "%8.3f");
  // The text gives width and height, the parsed place holds edges: 80 + 80 = 160 on the right and
  // 130 + 22 = 152 at the bottom.
  EXPECT_EQ(t.Control(40)->place, (Rect{80, 130, 160, 152}));
  EXPECT_TRUE(t.Control(21)->newGroup);
  EXPECT_TRUE(t.Control(71)->disabled);
  EXPECT_EQ(t.Control(1)->english, "OK");  // one text for both languages
  EXPECT_EQ(t.Control(1)->japanese, "OK");
  // The sample has two controls written with "-", yet looking up the value for "no id" finds
  // neither of them.
  EXPECT_EQ(t.Control(kNoControlId), nullptr);
}

// Each case pairs a broken text with a fragment that its error must contain, so a text refused for
// another reason than the intended one fails as well.
TEST(DialogTemplateText, RejectsMalformedTemplatesWithTheLine) {
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"TITLE \"a\"\n", "no DIALOG"},
      {"DIALOG 1\nEDIT 5 0 0 10\n", "line 2"},
      {"DIALOG 1\nWIDGET 5 0 0 10 10\n", "unknown kind"},
      {"DIALOG 1\nEDIT 5 0 0 10 10 format=\"%s\"\n", "format"},
      {"DIALOG 1\nEDIT 5 0 0 10 10 format=\"%f %f\"\n", "format"},
      {"DIALOG 1\nEDIT 5 0 0 10 10 format=\"%5.3f d\"\n", "format"},
      {"DIALOG 1\nLABEL - 0 0 10 10 \"open\n", "unclosed"},
      {"DIALOG 1\nCHECK 5 0 0 10 10 \"a\"\nCHECK 5 0 0 10 10 \"b\"\n", "twice"},
      {"DIALOG 1\nCHECK x 0 0 10 10 \"a\"\n", "bad control id"},
  };
  for (const Case& c : cases) {
    DialogTemplate t;
    std::string error;
    EXPECT_FALSE(ParseDialogTemplate(c.text, &t, &error)) << c.text;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
  }
}

// What the layer passes to snprintf is decided by the format's one
// conversion: a letter beside it, a second conversion or a NUL that would
// hide the rest are refused.
TEST(DialogTemplateText, ANumberFormatIsOneConversionAndNothingElse) {
  const struct {
    // A std::string, not a pointer, because the last cases hold a NUL. They are built with an
    // explicit length; from a bare literal the string would end at the NUL and the rest would
    // never be tested. A conversion of 0 in the table means that the format is refused.
    std::string format;
    char conversion;
  } cases[] = {
      {"%8.3f", 'f'},
      {"%d", 'd'},
      {"%10d", 'd'},
      {"%-+ 012.5e", 'e'},
      {"%g", 'g'},
      {"%.3G", 'G'},
      {"%#8.3f", 'f'},
      {"%5.3f d", 0},
      {"d %5.3f", 0},
      {"%5.3f%d", 0},
      {"%s", 0},
      {"%ld", 0},
      {"%n", 0},
      {"%*d", 0},
      {"%#d", 0},
      {"%%", 0},
      {"%", 0},
      {"", 0},
      {"%9999f", 0},
      {"%.1000f", 0},
      {std::string("%5.3f\0%s", 7), 0},
      {std::string("%\0f", 3), 0},
      {std::string("%5\0d", 4), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberFormatConversion(c.format), c.conversion) << c.format;
    DialogTemplate t;
    std::string error;
    // The same format also goes through the parser, NUL included, so a template can carry exactly
    // the formats that NumberFormatConversion accepts. An empty format="" is therefore an error,
    // not the same as leaving the format out.
    const std::string text = "DIALOG 1\nEDIT 5 0 0 10 10 format=\"" + c.format + "\"\n";
    EXPECT_EQ(ParseDialogTemplate(text, &t, &error), c.conversion != 0) << c.format;
  }
}

// The program's own templates, as their files stand in the tree and as they
// are compiled in: each reads, under its own number, and every format it
// carries is one the layer passes the right type to and reads back.
TEST(DialogTemplateText, EveryTemplateOfTheProgramHasFormatsTheLayerCanFill) {
  namespace fs = std::filesystem;
  int templates = 0;
  // Reads the resource folder itself, so a newly added template is covered without a change here.
  for (const auto& e : fs::directory_iterator(std::string(KORVEL_RESOURCES_DIR) + "/dialogs")) {
    if (e.path().extension() != ".dlg") continue;
    SCOPED_TRACE(e.path().filename().string());
    ++templates;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(text, &t, &error)) << error;
    // The file name is the number: 139.dlg has to begin with DIALOG 139.
    EXPECT_EQ(std::to_string(t.id), e.path().stem().string());
    // Ties the file to the compiled-in set; a file that was not built into the program fails here.
    EXPECT_TRUE(HaveDialogTemplate(t.id));
    for (const DialogControl& c : t.controls) {
      if (c.format.empty()) continue;
      SCOPED_TRACE(c.id);
      EXPECT_TRUE(c.kind == DialogControlKind::Edit || c.kind == DialogControlKind::Value);
      const char conversion = NumberFormatConversion(c.format);
      ASSERT_NE(conversion, 0) << c.format;
      char want[128];
      // snprintf trusts the format for the type of its argument, so an integer conversion must be
      // given an int and the others a double. The int is 13 because FormatDialogNumber rounds 12.5
      // up.
      if (conversion == 'd')
        std::snprintf(want, sizeof want, c.format.c_str(), 13);
      else
        std::snprintf(want, sizeof want, c.format.c_str(), 12.5);
      const std::string text = FormatDialogNumber(c.format, 12.5);
      EXPECT_EQ(text, want);
      // What is shown reads back as the number.
      char* end = nullptr;
      const double back = std::strtod(text.c_str(), &end);
      // Both numbers must survive being shown. A floating format without decimals, such as
      // "%8.0f", would show 12 and fail here even though it is a valid conversion.
      EXPECT_EQ(back, conversion == 'd' ? 13.0 : 12.5) << text;
      // Only blanks may follow the number, as a left-aligned format leaves them.
      EXPECT_EQ(std::string(end).find_first_not_of(' '), std::string::npos) << text;
    }
  }
  // Without this the test would pass on a folder that holds no templates.
  EXPECT_GT(templates, 0);
}

// As wide or as precise a format as a template may carry, or a number of
// hundreds of digits, is shown in full: a text cut short would read back
// as another number, or as none.
TEST(DialogTemplateText, ANumberIsShownInFullWhateverItsWidth) {
  // Each value is one that its format can show exactly or with digits enough to read back as the
  // same double. For example 1e300 under "%f" takes 301 digits before the point, and a third with
  // 300 decimals is far beyond what a double needs.
  const struct {
    const char* format;
    double value;
  } cases[] = {
      {"%999f", 0.0}, {"%.999f", 0.5},     {"%f", 1e300},      {"%-200.3f", -2.5},
      {"%999d", 7.0}, {"%.300e", 1.0 / 3}, {"%#999.0f", 12.0}, {"%8.3f", 1e130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // The longest case, "%.999f", needs 1001 characters, so the expected text is never cut short
    // itself.
    std::vector<char> want(4096);
    if (NumberFormatConversion(c.format) == 'd')
      std::snprintf(want.data(), want.size(), c.format, static_cast<int>(c.value));
    else
      std::snprintf(want.data(), want.size(), c.format, c.value);
    const std::string text = FormatDialogNumber(c.format, c.value);
    EXPECT_EQ(text, want.data());
    char* end = nullptr;
    // Compared without tolerance: one lost digit at the front or a text cut in the middle would
    // give another number.
    EXPECT_EQ(std::strtod(text.c_str(), &end), c.value);
    EXPECT_EQ(std::string(end).find_first_not_of(' '), std::string::npos);
  }
}

TEST(DialogTemplateText, EveryTemplateOfTheProgramLoadsByNumber) {
  EXPECT_TRUE(HaveDialogTemplate(139));
  DialogTemplate t = LoadDialogTemplate(139);
  EXPECT_EQ(t.id, 139);
  EXPECT_NE(t.Control(140), nullptr);
  EXPECT_FALSE(HaveDialogTemplate(99999));
  // An unknown number gives a template with id 0, which a caller can test for.
  EXPECT_EQ(LoadDialogTemplate(99999).id, 0);
}

TEST_F(DialogLayer, ModalDialogIsFilledByIdAndAcceptedThroughItsOkButton) {
  Recorder rec;
  // The script waits under the template's number and runs once dialog 900 is open. It has to be
  // queued first, because DialogBoxParam does not return until the dialog has ended.
  responder_.dialogs.Queue(900, [](WindowHandle d) {
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_EQ(GetDlgItemText(d, 40), "  12.500");  // the template's format
    // The blanks around the number are deliberate: they are accepted and 7.25 is read.
    EXPECT_TRUE(TypeDlgItemText(d, 40, " 7.25 "));
    EXPECT_TRUE(ClickDlgButton(d, kIdOk));
  });
  LResult r = DialogBoxParam(Sample(), nullptr, rec.Proc(), 1234);
  EXPECT_EQ(r, kIdOk);
  EXPECT_DOUBLE_EQ(rec.value, 7.25);
  EXPECT_EQ(rec.initParam, 1234);
  ASSERT_FALSE(rec.seen.empty());
  // Initialisation must come before any notification, since the procedure fills its controls
  // there.
  EXPECT_EQ(rec.seen.front().message, kWmInitDialog);
  EXPECT_TRUE(rec.Saw(40, kEnChange));
  EXPECT_TRUE(rec.Saw(40, kEnKillFocus));
  EXPECT_TRUE(rec.Saw(kIdOk, kBnClicked));
  ASSERT_EQ(responder_.dialogs.Dialogs().size(), 1u);
  EXPECT_EQ(responder_.dialogs.Dialogs()[0].result, kIdOk);
  EXPECT_TRUE(responder_.dialogs.Dialogs()[0].scripted);
}

TEST_F(DialogLayer, BadInputKeepsTheDialogOpenUntilCancel) {
  Recorder rec;
  bool openAfterOk = false;
  responder_.dialogs.Queue(900, [&](WindowHandle d) {
    // "nan" stands in the list because strtod would take it as a number, while the dialog must
    // not. "1.5x" checks that a valid beginning is not enough.
    for (const char* bad : {"", "abc", "1.5x", "nan"}) {
      TypeDlgItemText(d, 40, bad);
      ClickDlgButton(d, kIdOk);
    }
    // A window may still exist after EndDialog was called, so both conditions are needed to say
    // that the dialog is open.
    openAfterOk = IsWindow(d) && !DialogEnded(d);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(DialogBoxParam(Sample(), nullptr, rec.Proc(), 0), kIdCancel);
  EXPECT_TRUE(openAfterOk);
  // One refusal for each of the four inputs, so none of them ended the dialog or was skipped.
  EXPECT_EQ(rec.badOk, 4);
}

TEST_F(DialogLayer, EnterPressesTheDefaultButtonAndEscapeCancels) {
  Recorder rec;
  // Return reaches button 1, the DEFPUSH of the sample. It can end the dialog at once because
  // initialisation already put 12.5 into the edit.
  responder_.dialogs.Queue(900, [](WindowHandle d) { PressDlgKey(d, "Return"); });
  EXPECT_EQ(DialogBoxParam(Sample(), nullptr, rec.Proc(), 0), kIdOk);
  responder_.dialogs.Queue(900, [](WindowHandle d) { PressDlgKey(d, "Escape"); });
  EXPECT_EQ(DialogBoxParam(Sample(), nullptr, rec.Proc(), 0), kIdCancel);
  EXPECT_TRUE(rec.Saw(kIdCancel, kBnClicked));
}

TEST_F(DialogLayer, RadioGroupsAreExclusiveWithinThemselvesOnly) {
  Recorder rec;
  responder_.dialogs.Queue(900, [&](WindowHandle d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 11), kBstChecked);
    EXPECT_EQ(IsDlgButtonChecked(d, 22), kBstChecked);
    // Clicking 12 must clear 11 and leave 22 alone, since the second group begins at 21.
    ClickDlgButton(d, 12);
    EXPECT_EQ(IsDlgButtonChecked(d, 11), kBstUnchecked);
    EXPECT_EQ(IsDlgButtonChecked(d, 12), kBstChecked);
    EXPECT_EQ(IsDlgButtonChecked(d, 22), kBstChecked);  // the other group keeps its choice
    // Sets the choice from the program's side, which changes the buttons but sends no click. The
    // check for 21 after the dialog depends on this.
    CheckRadioButton(d, 21, 22, 21);
    EXPECT_EQ(IsDlgButtonChecked(d, 21), kBstChecked);
    EXPECT_EQ(IsDlgButtonChecked(d, 22), kBstUnchecked);
    CheckDlgButton(d, 21, kBstUnchecked);  // a group may be left with none
    EXPECT_EQ(IsDlgButtonChecked(d, 21), kBstUnchecked);
    ClickDlgButton(d, 30);
    EXPECT_EQ(IsDlgButtonChecked(d, 30), kBstChecked);
    ClickDlgButton(d, 70);
    EXPECT_EQ(IsDlgButtonChecked(d, 70), kBstChecked);
    ClickDlgButton(d, kIdCancel);
  });
  DialogBoxParam(Sample(), nullptr, rec.Proc(), 0);
  EXPECT_TRUE(rec.Saw(12, kBnClicked));
  EXPECT_TRUE(rec.Saw(30, kBnClicked));
  EXPECT_FALSE(rec.Saw(21, kBnClicked));  // set by the program, not clicked
}

TEST_F(DialogLayer, DisabledAndHiddenControlsTakeNoClicks) {
  Recorder rec;
  responder_.dialogs.Queue(900, [&](WindowHandle d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 71)));
    // The click reports false and sends nothing; once the button is enabled the same call
    // succeeds.
    EXPECT_FALSE(ClickDlgButton(d, 71));
    EnableWindow(GetDlgItem(d, 71), true);
    EXPECT_TRUE(ClickDlgButton(d, 71));
    EnableWindow(GetDlgItem(d, 40), false);
    EXPECT_FALSE(TypeDlgItemText(d, 40, "3"));
    // Hiding alone is enough to refuse a click, though control 30 is still enabled.
    ShowWindow(GetDlgItem(d, 30), kSwHide);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 30)));
    EXPECT_FALSE(ClickDlgButton(d, 30));
    ClickDlgButton(d, kIdCancel);
  });
  DialogBoxParam(Sample(), nullptr, rec.Proc(), 0);
  EXPECT_TRUE(rec.Saw(71, kBnClicked));
  EXPECT_FALSE(rec.Saw(30, kBnClicked));
}

TEST_F(DialogLayer, NumbersTextsListsCombosAndSpins) {
  Recorder rec;
  responder_.dialogs.Queue(900, [&](WindowHandle d) {
    bool ok = false;
    // The value travels as unsigned and the last argument says that it is signed, so -42 is
    // written with its minus sign.
    SetDlgItemInt(d, 41, static_cast<unsigned>(-42), true);
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(d, 41, &ok, true)), -42);
    EXPECT_TRUE(ok);
    // Read as unsigned, the text "-42" is no number, which shows in the flag and not in the
    // returned value.
    GetDlgItemInt(d, 41, &ok, false);
    EXPECT_FALSE(ok);
    // Empty text, trailing letters, a decimal point and a number too large for 32 bits are all
    // refused through the flag.
    for (const char* bad : {"", "12a", "1.5", "99999999999"}) {
      SetDlgItemText(d, 41, bad);
      GetDlgItemInt(d, 41, &ok, true);
      EXPECT_FALSE(ok) << bad;
    }
    SetDlgItemText(d, 50, "機械座標系と同一です。");
    EXPECT_EQ(GetDlgItemText(d, 50), "機械座標系と同一です。");
    // Adding a string returns its index, so the first gives 0 and the second 1. The text goes as a
    // pointer inside the message parameter.
    EXPECT_EQ(SendDlgItemMessage(d, 60, kLbAddString, 0, reinterpret_cast<LParam>("one")), 0);
    EXPECT_EQ(SendDlgItemMessage(d, 60, kLbAddString, 0, reinterpret_cast<LParam>("two")), 1);
    EXPECT_EQ(SendDlgItemMessage(d, 60, kLbGetCount, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessage(d, 60, kLbGetCurSel, 0, 0), -1);
    // Selecting by message is the program's act and sends no notification, whereas SelectDlgItem
    // below acts as the user and does. The count after the dialog tells the two apart.
    SendDlgItemMessage(d, 60, kLbSetCurSel, 1, 0);
    EXPECT_EQ(SendDlgItemMessage(d, 60, kLbGetCurSel, 0, 0), 1);
    EXPECT_EQ(GetDlgItemListText(d, 60, 0), "one");
    SendDlgItemMessage(d, 61, kCbAddString, 0, reinterpret_cast<LParam>("mm"));
    SendDlgItemMessage(d, 61, kCbAddString, 0, reinterpret_cast<LParam>("inch"));
    SendDlgItemMessage(d, 61, kCbSetCurSel, 0, 0);
    EXPECT_TRUE(SelectDlgItem(d, 61, 1));
    EXPECT_EQ(SendDlgItemMessage(d, 61, kCbGetCurSel, 0, 0), 1);
    EXPECT_TRUE(SelectDlgItem(d, 60, 0));
    EXPECT_TRUE(ClickDlgSpin(d, 72, true));
    EXPECT_TRUE(ClickDlgSpin(d, 72, false));
    ClickDlgButton(d, kIdCancel);
  });
  DialogBoxParam(Sample(), nullptr, rec.Proc(), 0);
  int selChanges = 0, spins = 0;
  for (const Seen& s : rec.seen) {
    // List and combo are counted with one code, as both kinds use the same value for a changed
    // selection.
    if (s.message == kWmCommand && (s.id == 60 || s.id == 61) && s.code == kLbnSelChange)
      ++selChanges;
    if (s.message == kWmVScroll && s.id == 72) ++spins;
  }
  EXPECT_EQ(selChanges, 2);  // the user's picks only, not the program's
  EXPECT_EQ(spins, 2);
}

TEST_F(DialogLayer, LabelsFollowTheInterfaceLanguage) {
  Recorder rec;
  std::string ja, en;
  responder_.dialogs.Queue(900, [&](WindowHandle d) {
    EXPECT_EQ(GetWindowText(d), "見本");
    // The label is copied out while the dialog is open, since its controls are gone once
    // DialogBoxParam returns.
    ja = GetDlgItemText(d, 12);
    ClickDlgButton(d, kIdCancel);
  });
  DialogBoxParam(Sample(false), nullptr, rec.Proc(), 0);
  responder_.dialogs.Queue(900, [&](WindowHandle d) {
    en = GetDlgItemText(d, 12);
    ClickDlgButton(d, kIdCancel);
  });
  DialogBoxParam(Sample(true), nullptr, rec.Proc(), 0);
  EXPECT_EQ(ja, "右");
  EXPECT_EQ(en, "Right");
}

TEST_F(DialogLayer, AnUnexpectedModalDialogIsCancelledAndReported) {
  std::vector<int> unexpected;
  // With nothing queued for 900 the responder cancels the dialog and names it here, so an
  // unplanned dialog cannot make a test hang.
  responder_.dialogs.onUnexpected = [&](int id) { unexpected.push_back(id); };
  Recorder rec;
  EXPECT_EQ(DialogBoxParam(Sample(), nullptr, rec.Proc(), 0), kIdCancel);
  EXPECT_EQ(unexpected, std::vector<int>{900});
  // The cancel comes as an ordinary click, so the procedure's own cancel branch runs and ends the
  // dialog.
  EXPECT_TRUE(rec.Saw(kIdCancel, kBnClicked));
}

TEST_F(DialogLayer, AScriptThatLeavesItsDialogOpenIsReportedAndTheDialogEnds) {
  std::vector<int> leftOpen;
  responder_.dialogs.onLeftOpen = [&](int id) { leftOpen.push_back(id); };
  Recorder rec;
  // An empty script neither accepts nor cancels. The responder then ends the dialog itself with a
  // cancel and reports its number.
  responder_.dialogs.Queue(900, [](WindowHandle) {});
  EXPECT_EQ(DialogBoxParam(Sample(), nullptr, rec.Proc(), 0), kIdCancel);
  EXPECT_EQ(leftOpen, std::vector<int>{900});
}

TEST_F(DialogLayer, NestedModalDialogsGoToTheirOwnScripts) {
  DialogTemplate outer = Sample();
  DialogTemplate inner = Sample();
  // Scripts are matched by number, so the inner dialog needs its own or it would use up the outer
  // one's script.
  inner.id = 901;
  LResult innerResult = 0;
  DialogProc proc = [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
    if (m != kWmCommand) return 0;
    // The temporary Recorder lives until this statement ends, and the modal call ends within it,
    // so its procedure stays valid. Opening a modeless dialog this way would leave the procedure
    // pointing at a dead object.
    if (LoWord(w) == 71) innerResult = DialogBoxParam(inner, d, Recorder().Proc(), 0);
    if (LoWord(w) == kIdOk || LoWord(w) == kIdCancel) EndDialog(d, LoWord(w));
    return 1;
  };
  Recorder keep;
  responder_.dialogs.Queue(900, [](WindowHandle d) {
    // The template starts button 71 disabled, so it must be enabled before the click can open the
    // inner dialog.
    EnableWindow(GetDlgItem(d, 71), true);
    // Returns only after the inner dialog has closed; the OK below thus belongs to the outer one
    // again.
    ClickDlgButton(d, 71);
    ClickDlgButton(d, kIdOk);
  });
  responder_.dialogs.QueueOk(901);
  EXPECT_EQ(DialogBoxParam(outer, nullptr, proc, 0), kIdOk);
  EXPECT_EQ(innerResult, kIdOk);
  // Both scripts were used, so each dialog did open.
  EXPECT_EQ(responder_.dialogs.PendingScripts(), 0u);
}

TEST_F(DialogLayer, ModelessDialogIsCreatedHiddenShownAndDestroyed) {
  Recorder rec;
  bool destroyed = false;
  DialogProc inner = rec.Proc();
  // Wraps the Recorder's procedure to notice destruction, which the Recorder itself ignores.
  DialogProc proc = [&](WindowHandle d, unsigned m, WParam w, LParam l) -> LResult {
    if (m == kWmDestroy) destroyed = true;
    return inner(d, m, w, l);
  };
  WindowHandle d = CreateDialogParam(Sample(true), nullptr, proc, 7);
  ASSERT_NE(d, nullptr);
  // Initialisation has already run when the call returns, before the dialog is ever shown.
  EXPECT_EQ(rec.initParam, 7);
  EXPECT_FALSE(IsWindowVisible(d));
  // The class name that Windows gives its own dialogs.
  EXPECT_EQ(GetWindowClassName(d), "#32770");
  ShowWindow(d, kSwShowNa);
  EXPECT_TRUE(IsWindowVisible(d));
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, 40)), 40);
  SetDlgItemDouble(d, 40, -1.0);
  // The template's format applies to modeless dialogs as well: three decimals padded to eight
  // characters.
  EXPECT_EQ(GetDlgItemText(d, 40), "  -1.000");
  // Messages and timers reach the procedure as for any window.
  SendMessage(d, kWmCommand, MakeWParam(30, kBnClicked), 0);
  EXPECT_TRUE(rec.Saw(30, kBnClicked));
  EXPECT_TRUE(SetTimer(d, 5, 1));
  EXPECT_TRUE(KillTimer(d, 5));
  DestroyWindow(d);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(IsWindow(d));
  // Asking a destroyed dialog for a control gives null, so a handle kept too long is answered and
  // not followed.
  EXPECT_EQ(GetDlgItem(d, 40), nullptr);
  ProcessPendingEvents();
  EXPECT_TRUE(responder_.dialogs.Dialogs().empty());  // modeless ones are not scripted
}

TEST_F(DialogLayer, DialogOwnedByAWindowGoesWithIt) {
  WindowHandle owner = CreateToolWindow(nullptr, "owner", 100, 100);
  ASSERT_NE(owner, nullptr);
  Recorder rec;
  WindowHandle d = CreateDialogParam(Sample(), owner, rec.Proc(), 0);
  ASSERT_NE(d, nullptr);
  // Only the owner is destroyed here; the dialog's handle must stop being valid with it.
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(d));
  ProcessPendingEvents();
}

TEST_F(DialogLayer, AnotherThreadsDialogIsShownByTheUserInterfaceThread) {
  Recorder rec;
  // The test's thread must keep handling events until this is set, because the worker's dialog is
  // shown there. Joining the worker straight away would block the very thread the dialog waits
  // for. The worker sets it after storing result.
  std::atomic<bool> done{false};
  std::atomic<bool> onUiThread{false};
  LResult result = 0;
  responder_.dialogs.Queue(900, [&](WindowHandle d) {
    onUiThread = IsUserInterfaceThread();
    ClickDlgButton(d, kIdOk);
  });
  DialogTemplate t = Sample();
  std::thread worker([&] {
    result = DialogBoxParam(t, nullptr, rec.Proc(), 0);
    done = true;
  });
  while (!done) ProcessPendingEvents();
  worker.join();
  EXPECT_EQ(result, kIdOk);
  EXPECT_TRUE(onUiThread);
}

TEST(DialogLayerUnattended, WithoutAResponderNobodySeesTheDialogAndItIsCancelled) {
  ASSERT_TRUE(WindowLayerOffscreen());
  // A responder left over from another test would answer the dialog and make this test
  // meaningless.
  ASSERT_EQ(ScriptedDialogResponder::Current(), nullptr);
  Recorder rec;
  testing::internal::CaptureStderr();
  EXPECT_EQ(DialogBoxParam(Sample(), nullptr, rec.Proc(), 0), kIdCancel);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("not shown"), std::string::npos);
  EXPECT_TRUE(rec.Saw(kIdCancel, kBnClicked));
}

TEST(DialogLayerUnattended, ARunWithoutDisplayOpensNoProgramDialog) {
  // This mode stops the dialog before its procedure is ever called. The result is -1, distinct
  // from a cancel, where the procedure runs and returns IDCANCEL.
  gShellShared.noDisplayMode = 1;
  testing::internal::CaptureStderr();
  LResult r = AppDialogBox(139, nullptr, [](WindowHandle, unsigned, WParam, LParam) -> LResult {
    ADD_FAILURE() << "the procedure ran";
    return 0;
  });
  testing::internal::GetCapturedStderr();
  // The mode is global, so it is put back before the check; left set, it would keep program
  // dialogs from opening in later tests.
  gShellShared.noDisplayMode = 0;
  EXPECT_EQ(r, -1);
}

}  // namespace
}  // namespace korvel
