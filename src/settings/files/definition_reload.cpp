#include "settings/files/definition_reload.h"

#include <cctype>
#include <string>
#include <string_view>
#include <thread>

#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"

namespace korvel {

namespace {

void ReadToolTableForReload() {
  ReadToolTable();
}

constexpr const char* kReloadCaption = "KORVELMK2";
constexpr unsigned kReloadBoxStyle = kMbOk | kMbTopmost;

struct KindTexts {
  const char* changedEn;
  const char* changedJa;
  const char* missingEn;  // none for the arbor table: never reported here
  const char* missingJa;
};

const KindTexts kTexts[kDefKindCount] = {
    {"Because the TTL-file has been update, it reads.",
     "工具設定ファイルが更新されているので読み込みます。", "The TTL-file is not found.",
     "工具設定ファイルが見つかりません。"},
    {"Because the ATL-file has been update, it reads.",
     "アーバー定義ファイルが更新されているので読み込みます。", nullptr, nullptr},
    {"Because the CTL-file has been update, it reads.",
     "コントローラー定義ファイルが更新されているので読み込みます。", "The CTL-file is not found.",
     "コントローラー定義ファイルが見つかりません。"},
    {"Because the MTL-file has been update, it reads.",
     "機械定義ファイルが更新されているので読み込みます。", "The MTL-file is not found.",
     "機械定義ファイルが見つかりません。"},
};

// Per kind: the loaded file could not be found at a check and that has been
// said once.  The tables read from it stay as they are until it is back.
bool gVanishedReported[kDefKindCount] = {};

// The reload-check state as a scope: 2 while this check runs, so that the
// main window's handlers, called from the message loops of its boxes, start
// no second one; 1 again however the check ends.
class ReloadCheckScope {
 public:
  ReloadCheckScope() { gDefinitionFileState.reloadCheckState = 2; }
  ~ReloadCheckScope() { gDefinitionFileState.reloadCheckState = 1; }
  ReloadCheckScope(const ReloadCheckScope&) = delete;
  ReloadCheckScope& operator=(const ReloadCheckScope&) = delete;
};

std::string_view WithoutTrailingSeparator(std::string_view folder) {
  if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.remove_suffix(1);
  return folder;
}

void Announce(WindowHandle mainWindow, const char* en, const char* ja) {
  ShowMessageBox(mainWindow, UiText(ja, en), kReloadCaption, kReloadBoxStyle);
}

void PlayReloadSound(const char* name) {
  if (!gDefineSettings.soundEnabled) return;
  PlayNamedSound(name, 0);
  // Give the sound player the rest of the slice, as a short pause.
  std::this_thread::yield();
}

// The tool at the control point over the view, and the axis triad.
void RedrawToolAndTriad() {
  if (GetWorkState() <= 0 || !gDefineSettings.toolDisplay) return;
  const double* p = gToolPosition.controlPoint;
  AcquireMainDc();
  RedrawToolOverlay(p[0], p[1], p[2]);
  DrawScreenAxisTriad();
  ReleaseMainDc();
}

// NameBackColor as a colour value 0x00BBGGRR, each part its low 8 bits.
std::uint32_t NameBackColorRef() {
  const std::int32_t* c = gControllerSettings.nameBackColor;
  return (static_cast<std::uint32_t>(c[0]) & 0xFF) |
         (static_cast<std::uint32_t>(c[1]) & 0xFF) << 8 |
         (static_cast<std::uint32_t>(c[2]) & 0xFF) << 16;
}

void Read(void (*reader)()) {
  if (reader) reader();
}

void ReloadAndRefresh(int kind) {
  switch (kind) {
    case kDefTtl:
    case kDefAtl:
      // Both are read by the tool table reader, which stores the arbor
      // table's time as well: one message and one read when both changed.
      Read(gDefinitionReaders.readToolTable);
      UpdateMainWindowTitle();
      PlayReloadSound("toolchg");
      PaintToolDisplayDialog();
      if (kind == kDefTtl) RedrawToolAndTriad();
      break;
    case kDefCtl:
      Read(gDefinitionReaders.readControllerTable);
      RenewControllerNameBrush(NameBackColorRef());
      PlayReloadSound("workset");
      RepaintMainWindow();
      break;
    case kDefMtl:
      Read(gDefinitionReaders.readMachineTable);
      // The current tool mounts the attachment of the new machine.
      SelectCurrentTool(gCurrentToolNumber, 1, 0.0);
      SelectCurrentTool(gCurrentToolNumber, 0, gPitchSettings.gridPitch);
      if (gPluginTable.sync.handle) {
        AcquireMainDc();
        DrawInfoPanel();
        ReleaseMainDc();
      }
      UpdateMainWindowTitle();
      PlayReloadSound("workset");
      PaintToolDisplayDialog();
      RedrawToolAndTriad();
      break;
    default:
      break;
  }
}

void CheckKind(WindowHandle mainWindow, int kind) {
  DefinitionFileEntry& e = gDefinitionFileState.entries[kind];
  const KindTexts& texts = kTexts[kind];
  if (e.loadState == kDefLoaded) {
    FileTime now;
    if (!GetFileLastWriteTime(e.path, &now)) {
      // Gone since it was read (or only for a moment, while an editor saves
      // it): keep what was read from it, say so once, and read it again
      // when it is back.
      if (texts.missingEn && !gVanishedReported[kind])
        Announce(mainWindow, texts.missingEn, texts.missingJa);
      gVanishedReported[kind] = true;
      return;
    }
    gVanishedReported[kind] = false;
    if (now == e.lastWriteTime) return;
    Announce(mainWindow, texts.changedEn, texts.changedJa);
    ReloadAndRefresh(kind);
  } else if (e.loadState == kDefNotFound && texts.missingEn) {
    Announce(mainWindow, texts.missingEn, texts.missingJa);
    e.loadState = kDefNothingToWatch;
  }
}

}  // namespace

DefinitionReaders gDefinitionReaders;

DefinitionReaders DefinitionFileReaders() {
  return {ReadToolTableForReload, ReadControllerTable, ReadMachineTable};
}

bool IsInStartFolder(std::string_view current, std::string_view start) {
  current = WithoutTrailingSeparator(current);
  start = WithoutTrailingSeparator(start);
  if (current.empty() || current.size() != start.size()) return false;
  for (std::size_t i = 0; i < current.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(current[i])) !=
        std::tolower(static_cast<unsigned char>(start[i])))
      return false;
  return true;
}

void ReloadChangedDefinitionFiles(WindowHandle mainWindow) {
  if (gDefinitionFileState.reloadCheckState != 1) return;
  // A reload would replace the tool table, the controller's tables and the
  // program image under a running or paused run; the files stay changed on
  // disk, so the first check after the run reads them.
  if (IsRunActive()) return;
  if (!IsInStartFolder(CurrentDirectory(), gProgramPaths.startFolder)) return;
  ReloadCheckScope scope;
  for (int kind : {kDefTtl, kDefAtl, kDefCtl, kDefMtl}) CheckKind(mainWindow, kind);
}

void ResetDefinitionReloadState() {
  for (bool& reported : gVanishedReported) reported = false;
}

}  // namespace korvel
