// The plug-in host: finds the optional plug-in libraries at start-up, resolves
// their entries by name into gPluginTable, keeps only the libraries that offer
// what their family needs, lets them initialise and name themselves, inserts
// their menu commands, calls their release entries and unloads them at exit.
//
// A plug-in of base name "koread" is the file "libkoread.so" in the plug-in
// folder (the program's own folder unless a caller names another), loaded by
// its full path only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dynamic_library.h"
#include "platform/file_io.h"
#include "platform/handles.h"
#include "settings/services/shell_services.h"

namespace korvel {

// Every entry is held as this one pointer type; a caller casts it to the
// entry's own signature (PluginEntryAs) before calling it.
using PluginProc = void (*)();

template <class Fn>
Fn PluginEntryAs(PluginProc entry) {
  return reinterpret_cast<Fn>(entry);
}

// Signatures of the entries the host itself calls.
using PluginInitFn = void (*)(std::int32_t* accept);
using PluginNameFn = void (*)(std::int32_t* language, char* name);  // KIND, MENUITEM
using PluginTextFn = void (*)(char* text);  // SUFFIX, EXECPROGRAM, EXECOPTION
using PluginPathColorFn = void (*)(std::int32_t* count, std::uint32_t* colours);
using PluginFreeFn = void (*)();

// The buffer sizes the plug-ins were written for.
inline constexpr int kPluginSuffixSize = 10;
inline constexpr int kPluginNameSize = 50;
inline constexpr int kPluginExecTextSize = 256;
inline constexpr int kPluginPathColorCount = 10;

enum PluginFamily : int {
  kPluginRead = 0,  // KOREAD: NC path readers
  kPluginSim,       // KOSIM: simulations
  kPluginLoad,      // KOLOAD: work loaders
  kPluginMod,       // KOMOD: work modifiers
  kPluginSave,      // KOSAVE: work savers
  kPluginNcCom,     // KONCCOM: tool data from NC blocks
  kPluginEditor,    // KOEDITOR: external editor
  kPluginSync,      // KOSYNC: synchronisation
  kPluginFamilyCount,
};
inline constexpr int kMultiPluginFamilies = 5;  // KOREAD to KOSAVE
inline constexpr int kPluginSlots = 3;          // libraries kept per multi-library family
inline constexpr int kPluginNamesTried = 4;     // e.g. koread, koread1, koread2, koread3

// Operations of each family, in the order they are looked up; the index of an
// entry in a slot's entries array.
// clang-format off
enum KoreadOp : int {
  kReadSuffix, kReadInit, kReadKind, kReadPathColor, kReadTotalBlock, kReadOpen, kReadTool,
  kReadToolLen, kReadArbor, kReadStartPoint, kReadPath, kReadClose, kReadFree, kReadOpCount
};
enum KosimOp : int {
  kSimMenuItem, kSimInit, kSimParameter, kSimPathType, kSimGetWork, kSimStart, kSimGetTool,
  kSimGetToolLen, kSimGetArbor, kSimCutWork, kSimEnd, kSimFree, kSimOpCount
};
enum KoloadOp : int {
  kLoadSuffix, kLoadInit, kLoadKind, kLoadParameter, kLoadStartPoint, kLoadGetWorkSize,
  kLoadLoadWork, kLoadFree, kLoadOpCount
};
enum KomodOp : int {
  kModMenuItem, kModInit, kModParameter, kModGetBasicModel, kModModWork, kModFree, kModOpCount
};
enum KosaveOp : int {
  kSaveSuffix, kSaveInit, kSaveKind, kSaveParameter, kSaveGetBasicModel, kSaveGetSaveLevel,
  kSaveSaveWork, kSaveFree, kSaveOpCount
};
enum KonccomOp : int {
  kNcComTool, kNcComToolF, kNcComInit, kNcComToolLen, kNcComToolLenF, kNcComArbor, kNcComArborF,
  kNcComFree, kNcComOpCount
};
enum KoeditorOp : int {
  kEditorFindWindow, kEditorExecProgram, kEditorExecOption, kEditorTop, kEditorDown,
  kEditorDown2, kEditorJump, kEditorJump2, kEditorExit, kEditorOpCount
};
enum KosyncOp : int { kSyncGet, kSyncPut, kSyncInit, kSyncGetName, kSyncFree, kSyncOpCount };
// clang-format on
inline constexpr int kMaxPluginOps = 13;

// Command ids of the inserted menu items (part of CommandId).
inline constexpr int kCmdPluginModFirst = 32911;  // KOMOD slots 0-2
inline constexpr int kCmdPluginNcComSwitch = 32931;
inline constexpr int kCmdPluginSimFirst = 32951;  // KOSIM slots 0-2

// How a plug-in's menu command was inserted.
struct PluginMenuItem {
  int inserted = 0;
  int topMenuIndex = 0;  // 0-based top-level menu of the main menu
  int position = 0;
  int commandId = 0;
  int grayed = 0;
};

struct PluginSlot {
  LibraryHandle handle = nullptr;  // none: free, dropped or refused
  PluginProc entries[kMaxPluginOps] = {};
  char suffix[kPluginSuffixSize] = {};  // KOREAD, KOLOAD, KOSAVE
  char name[kPluginNameSize] = {};      // display name (filter name or menu text)
  PluginMenuItem menuItem;              // KOSIM, KOMOD
  std::int32_t pathColorCount = 0;      // KOREAD, 0 to 10
  std::uint32_t pathColors[kPluginPathColorCount] = {};
};

struct PluginFamilySlots {
  int count = 0;  // slots kept, 0 to 3; never changes after LoadPlugins
  PluginSlot slots[kPluginSlots];
};

struct SinglePlugin {
  LibraryHandle handle = nullptr;
  PluginProc entries[kMaxPluginOps] = {};
  PluginMenuItem menuItem;  // KONCCOM's switch
};

struct PluginTable {
  PluginFamilySlots families[kMultiPluginFamilies];  // by PluginFamily
  // KOMOD: per library name in the order tried, the 1-based slot it was
  // kept in, 0 when it was not kept.
  int modSlotByName[kPluginNamesTried] = {};
  SinglePlugin ncCom;
  SinglePlugin editor;
  SinglePlugin sync;
};

extern PluginTable gPluginTable;

// The file name a library of the given base name has ("libkoread.so").
std::string PluginFileName(std::string_view baseName);

// Loads and resolves every family from the folder (which must be absolute:
// nothing is loaded otherwise), then calls SUFFIX and PATHCOLOR.  Returns the
// number of libraries kept.
int LoadPlugins(const std::string& folder = ProgramDirectory());

// Calls INIT and KIND or MENUITEM of every kept library and inserts the
// plug-in menu items.  language: 1 English, 0 Japanese.
void InitPluginsAndMenus(WindowHandle mainWindow, MenuHandle mainMenu, int language);

// Calls FREE of every kept library.
void CallPluginFreeEntries();

// Unloads every kept library; their handles and entries become none.
void UnloadPlugins();

// Drops the editor plug-in and reads [ExecEditor] EXEC_OPTION again without
// it.
void ResetEditorPluginAndExecOption();

// Calls a text entry (SUFFIX, EXECPROGRAM, EXECOPTION) with a buffer of the
// declared size holding text, plus a zeroed margin for a plug-in that writes
// more; the result is cut to declaredSize - 1 and always terminated.  Nothing
// happens without an entry.
void CallPluginTextEntry(PluginProc entry, char* text, int declaredSize);

// 1 when the file name ends in one of the ";"-separated extensions of the
// list (letter case ignored), 0 otherwise and always 0 without a library.
int MatchesPluginExtension(LibraryHandle library, std::string_view fileName,
                           std::string_view extensionList);

void ResetPluginHostState();

// The synchronisation plug-in's GETNAME for the machine definition reader,
// looked up at the call: nothing while no such plug-in is loaded.
void SyncPluginGetName(const char* machineName, std::int32_t* getPutEnabled);

}  // namespace korvel
