#include "app/shell/message_file.h"

#include "settings/services/shell_services.h"

namespace korvel {

namespace {

const CommandMenuLabels kDefaultLabels = {{
    "メニュー", "初期(&R)", "最大(&F)", "ｽﾞｰﾑ(&Z)", "拡大(&W)", "縮小(&S)", "第１(&1)",
    "第２(&2)", "第３(&3)", "第４(&4)", "-15 (&5)", "+15 (&6)", "後ろ(&7)", " XZ (&8)",
    " YZ (&9)", " XY (&0)", "上側(&U)", "下側(&D)", "描画(&P)", "戻す(&C)", "保存(&B)",
}};

}  // namespace

CommandMenuLabels gCommandMenuLabels = kDefaultLabels;
MessageFileState gMessageFile;

namespace {

// The longest head of text of at most limit bytes that does not split a
// UTF-8 character.
std::string HeadBytes(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// One physical line without its line end (LF, CR or CR LF: a file saved
// with CRs alone is still one entry a line).  Only the first 79 bytes count;
// the rest of a longer line is dropped, so that it cannot become entries of
// its own and shift every text after it.  Nothing past those bytes is kept
// while the line is read: a line of a gigabyte costs no more than a short one.
bool ReadLine(std::FILE* f, std::string* out) {
  out->clear();
  // One byte more than counts, for the cut that keeps a character whole.
  const std::size_t keep = static_cast<std::size_t>(kMessageLineLimit) + 1;
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::fgetc(f);
      if (next != '\n' && next != EOF) std::ungetc(next, f);
      break;
    }
    if (out->size() < keep) out->push_back(static_cast<char>(c));
  }
  if (!any) return false;
  *out = HeadBytes(*out, kMessageLineLimit);
  return true;
}

// The suffix of a default label from its accelerator on: "(&R)".
std::string AcceleratorSuffix(const std::string& label) {
  std::size_t at = label.find("(&");
  return at == std::string::npos ? std::string() : label.substr(at);
}

void SetCommandText(MenuHandle menu, int id, const std::string& text) {
  SetMenuText(menu, static_cast<unsigned>(id), kMfByCommand, text.c_str());
}

}  // namespace

void OpenMessageFile(const std::string& programFolder) {
  gMessageFile.file = OpenFileStream(kMessageFileName, "r");
  if (!gMessageFile.file) {
    std::string folder = programFolder.empty() ? ProgramDirectory() : programFolder;
    if (!folder.empty())
      gMessageFile.file = OpenFileStream(JoinDirAndName(folder, kMessageFileName), "r");
  }
  if (gMessageFile.file) gShellShared.englishUi = 1;
}

int ReadMessageFileEntry(std::string* text) {
  std::FILE* f = gMessageFile.file.get();
  if (!f) return kMessageEnd;
  std::string line;
  while (ReadLine(f, &line)) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::string t = line.substr(1);
      if (!t.empty() && t.back() == ']') t.pop_back();
      *text = t;
      return kMessageTitle;
    }
    if (line[0] != ' ') continue;
    if (line.size() >= 2 && line[1] == ' ') {
      *text = line.substr(2);
      return kMessageSubItem;
    }
    *text = line.substr(1);
    return kMessageItem;
  }
  return kMessageEnd;
}

void LocalizeMenusFromMessageFile(MenuHandle menu) {
  if (!gShellShared.englishUi || !gMessageFile.file) return;
  // The text stays across reads: entries missing at the end of the file
  // repeat the last one.
  std::string text;
  int tops = GetMenuItemCount(menu);
  for (int top = 0; top < tops; ++top) {
    ReadMessageFileEntry(&text);
    SetMenuText(menu, static_cast<unsigned>(top), kMfByPosition, text.c_str());
    MenuHandle drop = GetSubMenu(menu, top);
    for (int i = 0; i < GetMenuItemCount(drop); ++i) {
      int id = GetMenuItemId(drop, i);
      if (id == 0) continue;
      if (id == -1) {
        ReadMessageFileEntry(&text);
        SetMenuText(drop, static_cast<unsigned>(i), kMfByPosition, text.c_str());
        MenuHandle nested = GetSubMenu(drop, i);
        for (int j = 0; j < GetMenuItemCount(nested); ++j) {
          int nestedId = GetMenuItemId(nested, j);
          if (nestedId <= 0) continue;
          ReadMessageFileEntry(&text);
          SetCommandText(menu, nestedId, text);
        }
        continue;
      }
      ReadMessageFileEntry(&text);
      SetCommandText(menu, id, text);
    }
  }

  std::FILE* f = gMessageFile.file.get();
  std::string line;
  for (int slot = 0; slot < kCommandMenuLabelCount; ++slot) {
    std::string read;
    while (ReadLine(f, &read)) {
      if (read.empty() || read[0] == '#') continue;
      line = read;
      break;
    }
    if (slot == 0) {
      // The title slot holds eight bytes.
      gCommandMenuLabels.slots[0] = HeadBytes(line, 8);
      continue;
    }
    // The name takes the four bytes before the default's accelerator; a
    // shorter name is padded so that the accelerator stays where it was.
    std::string name = HeadBytes(line, 4);
    name.append(4 - name.size(), ' ');
    gCommandMenuLabels.slots[slot] = name + AcceleratorSuffix(kDefaultLabels.slots[slot]);
  }

  static const std::pair<int, const char*> kEnglishTool[] = {
      {0, "Dia "}, {1, "C-r "}, {2, "E-w "},  {3, "F-h "},  {4, "BotA"},  {5, "SidA"},
      {6, " H  "}, {7, "Len "}, {10, " Lu "}, {11, " Lt "}, {12, " Ds "}, {18, " Du "},
  };
  for (const auto& [slot, label] : kEnglishTool) gToolFieldLabels.slots[slot] = label;
  gMessageFile.file.reset();
}

void ResetMessageFile() {
  gCommandMenuLabels = kDefaultLabels;
  gToolFieldLabels = kDefaultToolFieldLabels;
  gMessageFile.file.reset();
}

}  // namespace korvel
