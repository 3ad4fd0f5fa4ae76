#include "app/dialogs/file_dialogs.h"

#include <cstring>

#include "settings/plugins/plugin_host.h"
#include "settings/services/shell_services.h"

namespace korvel {

FileDialogState gFileDialogState;

namespace {

bool English() {
  return std::strcmp(UiText("j", "e"), "e") == 0;
}

std::string OpenTitle(int kind) {
  switch (kind) {
    case 0:
      return UiText("工具設定ファイル", "TTL");
    case 1:
      return UiText("コントローラ定義ファイル", "CTL");
    case 2:
      return UiText("被切削材定義ファイル", "DMF");
    case 4:
      return UiText("機械定義ファイル", "MTL");
    case 5:
      return UiText("基準形状ファイル", "Basis Model");
    default:
      return "";
  }
}

std::string SaveTitle(int kind) {
  switch (kind) {
    case 1:
      return UiText("形状データを保存", "Save Work");
    case 2:
      return UiText("NCデータを保存", "Save NC-data");
    default:
      return UiText("画像保存", "Save Image");
  }
}

std::string AcceptLabel() {
  const FileDialogState& s = gFileDialogState;
  if (s.modelRotation) return UiText("これを振る", "&GO");
  if (s.loadAndReverse) return UiText("これを反転", "&Reverse");
  if (s.selectingBasicModel) return UiText("これを基準に", "&OK");
  if (s.selectingMergeModel) return UiText("これをマージ", "&Merge");
  return "";
}

}  // namespace

void BuildPluginFilter(int family, std::vector<FileFilter>* filters) {
  if (family < 0 || family >= kMultiPluginFamilies) return;
  const PluginFamilySlots& f = gPluginTable.families[family];
  for (int i = 0; i < kPluginSlots; ++i) {
    const PluginSlot& s = f.slots[i];
    if (!s.handle) continue;
    // Bounded by the fields' sizes: a plug-in may leave them unterminated.
    std::string name(s.name, strnlen(s.name, sizeof s.name));
    std::string list(s.suffix, strnlen(s.suffix, sizeof s.suffix));
    std::string pattern = PluginPattern(list);
    if (pattern.empty()) continue;
    filters->push_back({name, pattern});
  }
}

std::string PluginPattern(const std::string& extensionList) {
  std::string out;
  std::size_t start = 0;
  while (start <= extensionList.size()) {
    std::size_t semi = extensionList.find(';', start);
    std::string entry =
        extensionList.substr(start, semi == std::string::npos ? semi : semi - start);
    if (!entry.empty()) {
      if (!out.empty()) out += ';';
      out += '*';
      out += entry;
    }
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

std::vector<FileFilter> OpenDialogFilters(int kind) {
  const bool en = English();
  std::vector<FileFilter> f;
  switch (kind) {
    case 0:
      f.push_back({en ? "TTL(*.TTL)" : "工具設定ﾌｧｲﾙ(*.TTL)", "*.TTL"});
      break;
    case 1:
      f.push_back({en ? "CTL(*.CTL)" : "ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)", "*.CTL"});
      break;
    case 2:
    case 5:
      f.push_back({en ? "DMF(*.DMF)" : "DMFﾌｧｲﾙ(*.DMF)", "*.DMF"});
      f.push_back({en ? "STL Format(*.STL)" : "STLﾌｫｰﾏｯﾄ(*.STL)", "*.STL"});
      f.push_back({en ? "MODEL(*.DMF;*.STL)" : "形状ﾌｧｲﾙ(*.DMF;*.STL)", "*.DMF;*.STL"});
      BuildPluginFilter(kPluginLoad, &f);
      break;
    case 3:
      f.push_back({en ? "Output NC-data File(*.NC)" : "出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)", "*.NC"});
      break;
    default:
      f.push_back({en ? "MTL(*.MTL)" : "機械定義ﾌｧｲﾙ(*.MTL)", "*.MTL"});
      break;
  }
  return f;
}

std::vector<FileFilter> SaveDialogFilters(int kind) {
  const bool en = English();
  std::vector<FileFilter> f;
  if (kind == 1) {
    f.push_back({en ? "DMF(*.DMF)" : "被切削材定義ﾌｧｲﾙ(*.DMF)", "*.DMF"});
    f.push_back({en ? "STL Format/Text(*.STL)" : "STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)", "*.STL"});
    f.push_back({en ? "STL Format/Binary/Intel(*.STL)" : "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)", "*.STL"});
    f.push_back(
        {en ? "STL Format/Binary/Motolora系(*.STL)" : "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)", "*.STL"});
    f.push_back({en ? "VRML2.0/Facet(*.WRL)" : "VRML2.0/多面体出力(*.WRL)", "*.WRL"});
    f.push_back({en ? "VRML2.0/Points(*.WRL)" : "VRML2.0/格子点出力(*.WRL)", "*.WRL"});
    BuildPluginFilter(kPluginSave, &f);
  } else if (kind == 2) {
    f.push_back({en ? "NC-data File(*.NC)" : "出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)", "*.NC"});
  } else {
    f.push_back({en ? "Image File(*.PNG)" : "画像ﾌｧｲﾙ(*.PNG)", "*.PNG"});
  }
  return f;
}

std::vector<FileFilter> NcDialogFilters(const std::string& pattern) {
  const bool en = English();
  std::vector<FileFilter> f;
  // The user's pattern is kept whole however long the settings file made it.
  f.push_back(
      {std::string(en ? "user specified files" : "ユーザー指定") + "(" + pattern + ")", pattern});
  f.push_back({en ? "NC-File(*.NC)" : "NCファイル(*.NC)", "*.NC"});
  f.push_back({en ? "All(*.*)" : "すべてのﾌｧｲﾙ(*.*)", "*.*"});
  BuildPluginFilter(kPluginRead, &f);
  return f;
}

std::string DirectoryOfPath(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string WithFilterExtension(const std::string& path, const FileFilter& filter) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.find('.') != std::string::npos) return path;
  std::string first = filter.pattern.substr(0, filter.pattern.find(';'));
  if (first.size() < 3 || first.compare(0, 2, "*.") != 0 || first.find('*', 1) != std::string::npos)
    return path;
  return path + first.substr(1);
}

int ShowOpenFileDialog(WindowHandle owner, int kind, std::string* folder, std::string* path) {
  if (kind < 0 || kind > 5) return 0;
  FileDialogRequest r;
  r.owner = owner;
  r.title = OpenTitle(kind);
  r.filters = OpenDialogFilters(kind);
  r.filterIndex = gFileDialogState.openFilterIndexByKind[kind];
  r.folder = *folder;
  r.fileMustExist = true;
  r.acceptLabel = AcceptLabel();
  FileDialogAnswer a = ShowFileDialog(r);
  if (!a.accepted || a.path.empty()) return 0;
  *path = a.path;
  *folder = DirectoryOfPath(a.path);
  if (kind == 2)
    gFileDialogState.workOpenFilterIndex = gFileDialogState.openFilterIndexByKind[2] =
        a.filterIndex;
  if (kind == 5)
    gFileDialogState.referenceModelKind = gFileDialogState.openFilterIndexByKind[5] = a.filterIndex;
  return 1;
}

int ShowSaveFileDialog(WindowHandle owner, int kind, std::string* folder, std::string* path) {
  if (kind < 1 || kind > 3) return 0;
  FileDialogRequest r;
  r.owner = owner;
  r.save = true;
  r.title = SaveTitle(kind);
  r.filters = SaveDialogFilters(kind);
  r.filterIndex = gFileDialogState.saveFilterIndexByKind[kind];
  if (r.filterIndex < 1) r.filterIndex = 1;
  r.folder = *folder;
  r.fileName = *path;
  r.overwritePrompt = true;
  FileDialogAnswer a = ShowFileDialog(r);
  if (!a.accepted || a.path.empty()) return 0;
  int index =
      a.filterIndex >= 1 && a.filterIndex <= static_cast<int>(r.filters.size()) ? a.filterIndex : 1;
  // A name typed without an extension would be read back as the wrong
  // kind: it takes the chosen filter's.
  *path = WithFilterExtension(a.path, r.filters[index - 1]);
  *folder = DirectoryOfPath(*path);
  gFileDialogState.saveFormatIndex = gFileDialogState.saveFilterIndexByKind[kind] = index;
  return 1;
}

int ShowOpenNcFileDialog(WindowHandle owner, std::string* folder, const std::string& pattern,
                         std::string* path) {
  FileDialogRequest r;
  r.owner = owner;
  r.title = UiText("NCデータファイル", "NC DATA FILE");
  r.filters = NcDialogFilters(pattern.empty() ? "*.NC" : pattern);
  r.filterIndex = gFileDialogState.ncOpenFilterIndex < 1 ? 1 : gFileDialogState.ncOpenFilterIndex;
  r.folder = *folder;
  r.fileMustExist = true;
  FileDialogAnswer a = ShowFileDialog(r);
  if (!a.accepted || a.path.empty()) return 0;
  *path = a.path;
  *folder = DirectoryOfPath(a.path);
  gFileDialogState.ncOpenFilterIndex = a.filterIndex;
  return 1;
}

void ResetFileDialogState() {
  gFileDialogState = FileDialogState{};
}

}  // namespace korvel
