/*
 * Loads optional plug-in libraries, resolves their entries by name and calls them through
 * size-guarded buffers, with gPluginTable as the shared state. kFamilies drives the work: each row
 * tells LoadPlugins which files to try and which entries a library must have. InitPluginsAndMenus
 * comes next, letting plug-ins refuse to run, fetching names and inserting menu items. At exit
 * CallPluginFreeEntries must run before UnloadPlugins, because unloading clears the entry pointers
 * and does not call FREE itself. Whenever the editor library is loaded or dropped,
 * PublishPluginHooks has to refresh the copies of its pointers held outside the table.
 */
#include "settings/plugins/plugin_host.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/profile.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"

namespace korvel {

PluginTable gPluginTable;

namespace {

// What the host knows of a family: the names it tries, the names of its
// entries in look-up order, which of them decide the name form (plain or with
// a leading "_") and which must exist for a library to be kept.
struct FamilySpec {
  // Joined directly to an operation name to form the symbol, so "KOREAD" and "PATH" give
  // KOREADPATH.
  const char* prefix;
  const char* libraries[kPluginNamesTried];
  int libraryCount;
  // The order must match the family's operation enum in the header, because the index of a name
  // here is also its index in a slot's entries array.
  const char* ops[kMaxPluginOps];
  int opCount;
  // One of these is enough to recognise a library. Only the first keyCount values are read; the
  // rest is padding.
  int keyOps[2];
  int keyCount;
  int required[3];
  int requiredCount;
  // The five multi-library families need real indices in initOp, nameOp and freeOp, because the
  // init and free loops index entries with them without testing for -1.
  int initOp;  // -1: none
  int nameOp;  // KIND or MENUITEM, -1: none
  int freeOp;  // -1: none
};

// Rows are indexed by PluginFamily, so their order must follow that enum, with the multi-library
// families first.
const FamilySpec kFamilies[kPluginFamilyCount] = {
    {"KOREAD",
     {"koread", "koread1", "koread2", "koread3"},
     4,
     {"SUFFIX", "INIT", "KIND", "PATHCOLOR", "TOTALBLOCK", "OPEN", "TOOL", "TOOLLEN", "ARBOR",
      "STARTPOINT", "PATH", "CLOSE", "FREE"},
     kReadOpCount,
     {kReadSuffix, 0},
     1,
     {kReadKind, kReadPath, 0},
     2,
     kReadInit,
     kReadKind,
     kReadFree},
    {"KOSIM",
     {"kosim", "kosim1", "kosim2", "kosim3"},
     4,
     {"MENUITEM", "INIT", "PARAMETER", "PATHTYPE", "GETWORK", "START", "GETTOOL", "GETTOOLLEN",
      "GETARBOR", "CUTWORK", "END", "FREE"},
     kSimOpCount,
     {kSimMenuItem, 0},
     1,
     {kSimGetWork, kSimCutWork, 0},
     2,
     kSimInit,
     kSimMenuItem,
     kSimFree},
    {"KOLOAD",
     {"koload", "koload1", "koload2", "koload3"},
     4,
     {"SUFFIX", "INIT", "KIND", "PARAMETER", "STARTPOINT", "GETWORKSIZE", "LOADWORK", "FREE"},
     kLoadOpCount,
     {kLoadSuffix, 0},
     1,
     {kLoadKind, kLoadGetWorkSize, kLoadLoadWork},
     3,
     kLoadInit,
     kLoadKind,
     kLoadFree},
    {"KOMOD",
     {"komod", "komod1", "komod2", "komod3"},
     4,
     {"MENUITEM", "INIT", "PARAMETER", "GETBASICMODEL", "MODWORK", "FREE"},
     kModOpCount,
     {kModMenuItem, 0},
     1,
     {kModModWork, 0, 0},
     1,
     kModInit,
     kModMenuItem,
     kModFree},
    {"KOSAVE",
     {"kosave", "kosave1", "kosave2", "kosave3"},
     4,
     {"SUFFIX", "INIT", "KIND", "PARAMETER", "GETBASICMODEL", "GETSAVELEVEL", "SAVEWORK", "FREE"},
     kSaveOpCount,
     {kSaveSuffix, 0},
     1,
     {kSaveKind, kSaveSaveWork, 0},
     2,
     kSaveInit,
     kSaveKind,
     kSaveFree},
    {"KONCCOM",
     {"konccom"},
     1,
     {"TOOL", "TOOLF", "INIT", "TOOLLEN", "TOOLLENF", "ARBOR", "ARBORF", "FREE"},
     kNcComOpCount,
     {kNcComTool, kNcComToolF},
     2,
     {0, 0, 0},
     0,
     kNcComInit,
     -1,
     kNcComFree},
    {"KOEDITOR",
     {"koeditor"},
     1,
     {"FINDWINDOW", "EXECPROGRAM", "EXECOPTION", "TOP", "DOWN", "DOWN2", "JUMP", "JUMP2", "EXIT"},
     kEditorOpCount,
     {kEditorFindWindow, 0},
     1,
     {0, 0, 0},
     0,
     -1,
     -1,
     -1},
    {"KOSYNC",
     {"kosync"},
     1,
     {"GET", "PUT", "INIT", "GETNAME", "FREE"},
     kSyncOpCount,
     {kSyncGet, kSyncPut},
     2,
     {0, 0, 0},
     0,
     kSyncInit,
     -1,
     kSyncFree},
};

// Room behind every buffer handed to a plug-in, for one that writes more than
// the size it was given; what lands there is never read.
constexpr int kPluginBufferMargin = 1024;

PluginProc LookUp(LibraryHandle library, const char* prefix, const char* op, bool underscore) {
  std::string name = underscore ? "_" : "";
  name += prefix;
  name += op;
  return reinterpret_cast<PluginProc>(FindLibrarySymbol(library, name.c_str()));
}

// Resolves the family's entries into entries[]; false when the library has
// none of the key entries (in either form) or misses a required one.
bool ResolveEntries(LibraryHandle library, const FamilySpec& spec, PluginProc* entries) {
  // Entries that are not found stay null, and callers take null to mean that the plug-in lacks the
  // operation.
  std::fill(entries, entries + kMaxPluginOps, nullptr);
  bool underscore = false;
  bool found = false;
  // The plain form is tried before the underscore form, and the first key entry found settles the
  // form for the whole library. A library exporting only _KOSYNCPUT fails both plain keys, matches
  // on the second pass, and then has its other entries looked up with the underscore too.
  for (bool form : {false, true}) {
    for (int k = 0; k < spec.keyCount && !found; ++k)
      found = LookUp(library, spec.prefix, spec.ops[spec.keyOps[k]], form) != nullptr;
    if (found) {
      underscore = form;
      break;
    }
  }
  if (!found) return false;
  for (int op = 0; op < spec.opCount; ++op)
    entries[op] = LookUp(library, spec.prefix, spec.ops[op], underscore);
  // A KOREAD library with SUFFIX and KIND but no PATH ends here. The array is cleared again so
  // that no pointer into the refused library is left behind.
  for (int r = 0; r < spec.requiredCount; ++r)
    if (!entries[spec.required[r]]) {
      std::fill(entries, entries + kMaxPluginOps, nullptr);
      return false;
    }
  return true;
}

// Unloads a library and forgets every entry of it, so that a caller that
// tests only an entry pointer can never jump into unloaded code.
void DropLibrary(LibraryHandle& handle, PluginProc* entries) {
  // The handle is taken by reference, so the caller's own slot becomes empty. The family's count
  // is left alone, which is why loops over the slots test the handle as well.
  UnloadDynamicLibrary(handle);
  handle = nullptr;
  std::fill(entries, entries + kMaxPluginOps, nullptr);
}

// INIT with a pointer to the acceptance flag; true when the plug-in accepts
// (also when it has no INIT).
bool AcceptedByInit(PluginProc init) {
  if (!init) return true;
  // Starts as accepted, so a plug-in that leaves the flag untouched is kept; only writing 0
  // refuses.
  std::int32_t accept = 1;
  PluginEntryAs<PluginInitFn>(init)(&accept);
  return accept != 0;
}

// Copies text into dest of the given capacity, cut and terminated.
void CopyBounded(char* dest, int capacity, const char* text) {
  // Capacity must be at least 1, as one byte is kept for the terminator. With capacity 10 and a
  // text of 12 bytes, 9 are copied and 1 zero follows; a shorter text has the whole remainder
  // zeroed.
  std::size_t n = strnlen(text, static_cast<std::size_t>(capacity - 1));
  std::memcpy(dest, text, n);
  std::memset(dest + n, 0, static_cast<std::size_t>(capacity) - n);
}

// The plug-in writes into a scratch buffer of 50 + 1024 bytes, and at most 49 bytes of text reach
// name. Without an entry, name keeps what it had.
void CallNameEntry(PluginProc entry, std::int32_t* language, char* name) {
  if (!entry) return;
  std::vector<char> buffer(kPluginNameSize + kPluginBufferMargin, '\0');
  PluginEntryAs<PluginNameFn>(entry)(language, buffer.data());
  buffer[kPluginNameSize - 1] = '\0';
  CopyBounded(name, kPluginNameSize, buffer.data());
}

// The margin here counts colours, not bytes. The reported count is clamped, so 12 becomes 10 and
// -3 becomes 0, but all ten colours are copied whatever the count; those the plug-in did not write
// are 0.
void CallPathColorEntry(PluginSlot& slot) {
  PluginProc entry = slot.entries[kReadPathColor];
  if (!entry) return;
  std::int32_t count = 0;
  std::vector<std::uint32_t> colours(kPluginPathColorCount + kPluginBufferMargin, 0);
  PluginEntryAs<PluginPathColorFn>(entry)(&count, colours.data());
  // The drawing code makes one pen per path kind from these ten slots.
  slot.pathColorCount = std::clamp<std::int32_t>(count, 0, kPluginPathColorCount);
  std::copy_n(colours.begin(), kPluginPathColorCount, slot.pathColors);
}

// Appends a suffix to a terminated text of the given capacity; when both do
// not fit, the text is cut first (never inside a UTF-8 character), so the
// suffix always shows whole.
void AppendBounded(char* text, int capacity, const char* suffix) {
  std::size_t len = std::strlen(text);
  std::size_t add = std::strlen(suffix);
  std::size_t room = static_cast<std::size_t>(capacity - 1);
  // A suffix longer than the whole room is itself cut, which keeps the subtraction below from
  // wrapping around.
  if (add > room) add = room;
  if (len + add > room) {
    // With capacity 50, a 47-byte name and the 6-byte " or F8", the room is 49, so the name is cut
    // to 43 bytes.
    len = room - add;
    // text[len] is the first byte to be dropped. If it is a continuation byte, its character began
    // earlier, so len moves back to the lead byte; UTF-8 has at most three continuation bytes per
    // character.
    for (int back = 0;
         back < 3 && len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80; ++back)
      --len;
  }
  std::memcpy(text + len, suffix, add);
  text[len + add] = '\0';
}

void InsertPluginItem(WindowHandle mainWindow, MenuHandle menu, PluginMenuItem& item,
                      int topMenuIndex, int position, int commandId, int grayed, const char* text) {
  item.inserted = 1;
  item.topMenuIndex = topMenuIndex;
  item.position = position;
  item.commandId = commandId;
  item.grayed = grayed;
  InsertMenuItemAt(mainWindow, menu, topMenuIndex, position, commandId, text, grayed);
}

// The entries other readers call, where they find them: the settings reader
// the editor plug-in's EXECPROGRAM and EXECOPTION.  None once a library is
// gone.
void PublishPluginHooks() {
  // These are copies of table entries, so this must run after each change to the editor library,
  // or the settings reader would keep pointers into unloaded code.
  const SinglePlugin& editor = gPluginTable.editor;
  gEditorPluginEntries.execProgram =
      editor.handle ? PluginEntryAs<PluginTextFn>(editor.entries[kEditorExecProgram]) : nullptr;
  gEditorPluginEntries.execOption =
      editor.handle ? PluginEntryAs<PluginTextFn>(editor.entries[kEditorExecOption]) : nullptr;
}

// Meant for the three single-library families only: whatever is not KONCCOM or KOEDITOR falls
// through to the synchronisation plug-in.
SinglePlugin& SingleOf(int family) {
  switch (family) {
    case kPluginNcCom:
      return gPluginTable.ncCom;
    case kPluginEditor:
      return gPluginTable.editor;
    default:
      return gPluginTable.sync;
  }
}

}  // namespace

std::string PluginFileName(std::string_view baseName) {
  std::string name = "lib";
  name += baseName;
  name += ".so";
  return name;
}

// The current text goes in and the plug-in's result replaces it. The caller's array must hold
// declaredSize bytes, because the copy back zero-fills up to that size.
void CallPluginTextEntry(PluginProc entry, char* text, int declaredSize) {
  if (!entry || !text || declaredSize < 1) return;
  std::vector<char> buffer(static_cast<std::size_t>(declaredSize) + kPluginBufferMargin, '\0');
  CopyBounded(buffer.data(), declaredSize, text);
  PluginEntryAs<PluginTextFn>(entry)(buffer.data());
  buffer[static_cast<std::size_t>(declaredSize) - 1] = '\0';
  CopyBounded(text, declaredSize, buffer.data());
}

int LoadPlugins(const std::string& folder) {
  // Libraries from an earlier load are unloaded first, since the table is about to be filled
  // afresh and their handles would be lost.
  ResetPluginHostState();
  int kept = 0;
  for (int family = 0; family < kPluginFamilyCount; ++family) {
    const FamilySpec& spec = kFamilies[family];
    if (family < kMultiPluginFamilies) {
      PluginFamilySlots& f = gPluginTable.families[family];
      f = PluginFamilySlots{};
      if (family == kPluginMod) std::fill_n(gPluginTable.modSlotByName, kPluginNamesTried, 0);
      // Stops after three libraries are kept, so the fourth name is tried only when one of the
      // first three was absent or refused.
      for (int n = 0; n < spec.libraryCount && f.count < kPluginSlots; ++n) {
        LibraryHandle h =
            LoadDynamicLibrary(JoinDirAndName(folder, PluginFileName(spec.libraries[n])));
        if (!h) continue;
        // The slot at f.count is provisional until the count goes up. A refused candidate leaves
        // the count as it was, so the next one reuses the slot and the kept libraries stay without
        // gaps.
        PluginSlot& slot = f.slots[f.count];
        slot = PluginSlot{};
        if (!ResolveEntries(h, spec, slot.entries)) {
          // Not a usable plug-in of this family: let it go at once.
          DropLibrary(h, slot.entries);
          continue;
        }
        slot.handle = h;
        ++f.count;
        ++kept;
        // The count has already gone up, which makes the number 1-based. If komod is absent and
        // komod1 is kept first, modSlotByName[1] is 1 and modSlotByName[0] stays 0.
        if (family == kPluginMod) gPluginTable.modSlotByName[n] = f.count;
      }
    } else {
      SinglePlugin& p = SingleOf(family);
      p = SinglePlugin{};
      LibraryHandle h =
          LoadDynamicLibrary(JoinDirAndName(folder, PluginFileName(spec.libraries[0])));
      if (!h) continue;
      if (!ResolveEntries(h, spec, p.entries)) {
        DropLibrary(h, p.entries);
        continue;
      }
      p.handle = h;
      ++kept;
    }
  }
  PublishPluginHooks();

  PluginFamilySlots& read = gPluginTable.families[kPluginRead];
  // SUFFIX and PATHCOLOR are called here, before INIT, which has to wait for the window and menu
  // given to InitPluginsAndMenus.
  for (int s = 0; s < read.count; ++s) {
    PluginSlot& slot = read.slots[s];
    CallPluginTextEntry(slot.entries[kReadSuffix], slot.suffix, kPluginSuffixSize);
    CallPathColorEntry(slot);
  }
  // SUFFIX is the first key operation of both families, so keyOps[0] finds it in either.
  for (int family : {kPluginLoad, kPluginSave}) {
    PluginFamilySlots& f = gPluginTable.families[family];
    for (int s = 0; s < f.count; ++s)
      CallPluginTextEntry(f.slots[s].entries[kFamilies[family].keyOps[0]], f.slots[s].suffix,
                          kPluginSuffixSize);
  }
  return kept;
}

void InitPluginsAndMenus(WindowHandle mainWindow, MenuHandle mainMenu, int language) {
  SetKeyboardFocus(mainWindow);
  // One language value for every naming call: what a plug-in writes into it
  // is what the later calls see.
  std::int32_t languageValue = language;
  for (int family = 0; family < kMultiPluginFamilies; ++family) {
    const FamilySpec& spec = kFamilies[family];
    PluginFamilySlots& f = gPluginTable.families[family];
    for (int s = 0; s < f.count; ++s) {
      PluginSlot& slot = f.slots[s];
      if (!slot.handle) continue;
      // INIT precedes the naming call and the menu insertion, so a plug-in that refuses gets no
      // menu item. Its slot stays in place with a null handle, and later slots keep their numbers.
      if (!AcceptedByInit(slot.entries[spec.initOp])) {
        DropLibrary(slot.handle, slot.entries);
        continue;
      }
      // The name has to be fetched before the item is inserted, because it is the menu text.
      CallNameEntry(slot.entries[spec.nameOp], &languageValue, slot.name);
      // Simulation items are inserted grayed in top-level menu 2. Slot 1 gets position 7 and
      // command 32952. The first two slots also show their function key; the third has none.
      if (family == kPluginSim) {
        if (s == 0)
          AppendBounded(slot.name, kPluginNameSize, languageValue ? " or F8" : " or F8キー");
        if (s == 1)
          AppendBounded(slot.name, kPluginNameSize, languageValue ? " or F9" : " or F9キー");
        InsertPluginItem(mainWindow, mainMenu, slot.menuItem, 2, 6 + s, kCmdPluginSimFirst + s, 1,
                         slot.name);
      } else if (family == kPluginMod) {
        // Modifier items are likewise inserted grayed, in top-level menu 1: slot 2 gets position
        // 15 and command 32913.
        InsertPluginItem(mainWindow, mainMenu, slot.menuItem, 1, 13 + s, kCmdPluginModFirst + s, 1,
                         slot.name);
      }
    }
  }

  SinglePlugin& ncCom = gPluginTable.ncCom;
  if (ncCom.handle) {
    if (!AcceptedByInit(ncCom.entries[kNcComInit])) {
      DropLibrary(ncCom.handle, ncCom.entries);
    } else {
      // Inserted enabled, unlike the simulation and modifier items. The label follows the caller's
      // language rather than languageValue, which a plug-in may have changed.
      InsertPluginItem(mainWindow, mainMenu, ncCom.menuItem, 3, 0, kCmdPluginNcComSwitch, 0,
                       language ? "Disable konccom.dll(&N)" : "konccom.dllの無効化(&N)");
    }
  }
  SinglePlugin& sync = gPluginTable.sync;
  if (sync.handle && !AcceptedByInit(sync.entries[kSyncInit]))
    DropLibrary(sync.handle, sync.entries);
  PublishPluginHooks();
}

// The libraries stay loaded and their entries stay set, so a second call would run FREE again. The
// editor family is left out because it has no FREE and its freeOp is -1.
void CallPluginFreeEntries() {
  for (int family = 0; family < kMultiPluginFamilies; ++family) {
    const FamilySpec& spec = kFamilies[family];
    PluginFamilySlots& f = gPluginTable.families[family];
    for (int s = 0; s < f.count; ++s) {
      PluginSlot& slot = f.slots[s];
      if (slot.handle && slot.entries[spec.freeOp])
        PluginEntryAs<PluginFreeFn>(slot.entries[spec.freeOp])();
    }
  }
  for (int family : {kPluginNcCom, kPluginSync}) {
    SinglePlugin& p = SingleOf(family);
    int freeOp = kFamilies[family].freeOp;
    if (p.handle && p.entries[freeOp]) PluginEntryAs<PluginFreeFn>(p.entries[freeOp])();
  }
}

// Only handles and entries are cleared; counts, names and menu records stay until
// ResetPluginHostState. A repeated call finds no handles and unloads nothing.
void UnloadPlugins() {
  for (int family = 0; family < kMultiPluginFamilies; ++family) {
    PluginFamilySlots& f = gPluginTable.families[family];
    for (int s = 0; s < f.count; ++s)
      if (f.slots[s].handle) DropLibrary(f.slots[s].handle, f.slots[s].entries);
  }
  for (SinglePlugin* p : {&gPluginTable.ncCom, &gPluginTable.editor, &gPluginTable.sync})
    if (p->handle) DropLibrary(p->handle, p->entries);
  PublishPluginHooks();
}

void ResetEditorPluginAndExecOption() {
  SinglePlugin& editor = gPluginTable.editor;
  if (editor.handle) DropLibrary(editor.handle, editor.entries);
  std::fill_n(editor.entries, kMaxPluginOps, nullptr);
  // Withdraws the published EXECPROGRAM and EXECOPTION pointers, which would otherwise still lead
  // into the library just unloaded.
  PublishPluginHooks();
  gEditorSettings.execOption =
      GetProfileString(gProgramPaths.settingsFilePath, "ExecEditor", "EXEC_OPTION", "%1", 256);
}

int MatchesPluginExtension(LibraryHandle library, std::string_view fileName,
                           std::string_view extensionList) {
  if (!library) return 0;
  // Compares the plain tail of the name and does not ask for a dot: "nc" matches "part.NC" but
  // also "func", while ".nc" matches only the first.
  auto endsWith = [fileName](std::string_view ext) {
    if (ext.empty() || ext.size() > fileName.size()) return false;
    std::string_view tail = fileName.substr(fileName.size() - ext.size());
    // The casts matter because std::tolower is undefined for negative values, which bytes of
    // non-ASCII names can be where char is signed.
    for (std::size_t i = 0; i < ext.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(tail[i])) !=
          std::tolower(static_cast<unsigned char>(ext[i])))
        return false;
    return true;
  };
  while (true) {
    // For the last entry semi is npos and substr takes the rest of the list. With "txt;.nc" and
    // "part.NC", the first pass fails and the second returns 1.
    std::size_t semi = extensionList.find(';');
    // An empty entry (";;" or a trailing ";") names no extension.
    if (endsWith(extensionList.substr(0, semi))) return 1;
    if (semi == std::string_view::npos) return 0;
    extensionList.remove_prefix(semi + 1);
  }
}

void ResetPluginHostState() {
  // Must come before the table is overwritten, as the table holds the only handles through which
  // the libraries can be unloaded.
  UnloadPlugins();
  gPluginTable = PluginTable{};
}

void SyncPluginGetName(const char* machineName, std::int32_t* getPutEnabled) {
  const SinglePlugin& sync = gPluginTable.sync;
  if (!sync.handle) return;
  using SyncGetNameFn = void (*)(const char*, std::int32_t*);
  // GETNAME is not among the entries a library must have, so it can be null even with a library
  // loaded; getPutEnabled then keeps the caller's value.
  if (auto entry = PluginEntryAs<SyncGetNameFn>(sync.entries[kSyncGetName]))
    entry(machineName, getPutEnabled);
}

}  // namespace korvel
