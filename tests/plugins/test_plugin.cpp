// A plug-in for the host's tests.  One source makes every test library: the
// family and the misbehaviour are chosen when it is compiled.
//   PLUGIN_FAMILY_<READ|SIM|LOAD|MOD|SAVE|NCCOM|EDITOR|SYNC>
//   PLUGIN_UNDERSCORE  every entry exported with a leading "_"
//   PLUGIN_MIXED       only the key entry with "_", the rest plain
//   PLUGIN_LACK        a required entry missing (PATH for a reader)
//   PLUGIN_REFUSE      INIT refuses
//   PLUGIN_LONG_TEXT   writes texts and colours far past the sizes it was given
//   PLUGIN_LONG_UTF8   writes a name of 20 three-byte characters
//   PLUGIN_SET_JAPANESE  the naming entry switches the language value to 0
// Loading, unloading and every entry the host may call append a line
// "<file> <ENTRY> [value]" to the file named by KORVEL_TEST_PLUGIN_LOG, so a
// test sees the calls even after the library is gone.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(PLUGIN_UNDERSCORE)
#define FORM "_"
#define KEY_FORM "_"
#elif defined(PLUGIN_MIXED)
#define FORM ""
#define KEY_FORM "_"
#else
#define FORM ""
#define KEY_FORM ""
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

[[maybe_unused]] void Log(const char* entry, long value = -1) {
  const char* path = std::getenv("KORVEL_TEST_PLUGIN_LOG");
  if (!path || !*path) return;
  Dl_info info{};
  const char* file = "?";
  if (dladdr(reinterpret_cast<void*>(&Log), &info) && info.dli_fname) {
    file = std::strrchr(info.dli_fname, '/');
    file = file ? file + 1 : info.dli_fname;
  }
  std::FILE* f = std::fopen(path, "a");
  if (!f) return;
  if (value >= 0)
    std::fprintf(f, "%s %s %ld\n", file, entry, value);
  else
    std::fprintf(f, "%s %s\n", file, entry);
  std::fclose(f);
}

// Loading and unloading are logged too, so a test sees which files the host
// opened and whether it let them go.
__attribute__((constructor)) void OnLoad() {
  Log("LOAD");
}
__attribute__((destructor)) void OnUnload() {
  Log("UNLOAD");
}

[[maybe_unused]] void WriteText(char* buffer, const char* text) {
#if defined(PLUGIN_LONG_TEXT)
  (void)text;
  std::memset(buffer, 'x', 300);
  buffer[300] = '\0';
#elif defined(PLUGIN_LONG_UTF8)
  (void)text;
  buffer[0] = '\0';
  for (int i = 0; i < 20; ++i) std::strcat(buffer, "工");
#else
  std::strcpy(buffer, text);
#endif
}

[[maybe_unused]] void Init(std::int32_t* accept) {
  Log("INIT");
#ifdef PLUGIN_REFUSE
  *accept = 0;
#else
  *accept = 7;
#endif
}

[[maybe_unused]] void Name(std::int32_t* language, char* name, const char* en, const char* ja) {
  Log("NAME", *language);
  WriteText(name, *language ? en : ja);
#ifdef PLUGIN_SET_JAPANESE
  *language = 0;
#endif
}

}  // namespace

#if defined(PLUGIN_FAMILY_READ)
#define PREFIX "KOREAD"
EXPORT void ReadSuffix(char*) __asm__(KEY_FORM PREFIX "SUFFIX");
EXPORT void ReadInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void ReadKind(std::int32_t*, char*) __asm__(FORM PREFIX "KIND");
EXPORT void ReadPathColor(std::int32_t*, std::uint32_t*) __asm__(FORM PREFIX "PATHCOLOR");
EXPORT void ReadOpen() __asm__(FORM PREFIX "OPEN");
EXPORT void ReadFree() __asm__(FORM PREFIX "FREE");
void ReadSuffix(char* s) {
  Log("SUFFIX");
  WriteText(s, ".tnc;.TAP");
}
void ReadInit(std::int32_t* a) {
  Init(a);
}
void ReadKind(std::int32_t* l, char* n) {
  Name(l, n, "Test reader", "テスト読込");
}
void ReadPathColor(std::int32_t* count, std::uint32_t* colours) {
  Log("PATHCOLOR");
#ifdef PLUGIN_LONG_TEXT
  *count = 99;
  for (int i = 0; i < 99; ++i) colours[i] = 0x010101u * static_cast<std::uint32_t>(i);
#else
  *count = 3;
  colours[0] = 0x0000FF;
  colours[1] = 0x00FF00;
  colours[2] = 0xFF0000;
#endif
}
void ReadOpen() {
  Log("OPEN");
}
void ReadFree() {
  Log("FREE");
}
#ifndef PLUGIN_LACK
EXPORT void ReadPath() __asm__(FORM PREFIX "PATH");
void ReadPath() {
  Log("PATH");
}
#endif

#elif defined(PLUGIN_FAMILY_SIM)
#define PREFIX "KOSIM"
EXPORT void SimMenuItem(std::int32_t*, char*) __asm__(KEY_FORM PREFIX "MENUITEM");
EXPORT void SimInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void SimGetWork() __asm__(FORM PREFIX "GETWORK");
EXPORT void SimCutWork() __asm__(FORM PREFIX "CUTWORK");
EXPORT void SimFree() __asm__(FORM PREFIX "FREE");
void SimMenuItem(std::int32_t* l, char* n) {
  Name(l, n, "Test simulation", "テスト加工");
}
void SimInit(std::int32_t* a) {
  Init(a);
}
void SimGetWork() {
  Log("GETWORK");
}
void SimCutWork() {
  Log("CUTWORK");
}
void SimFree() {
  Log("FREE");
}

#elif defined(PLUGIN_FAMILY_LOAD)
#define PREFIX "KOLOAD"
EXPORT void LoadSuffix(char*) __asm__(KEY_FORM PREFIX "SUFFIX");
EXPORT void LoadInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void LoadKind(std::int32_t*, char*) __asm__(FORM PREFIX "KIND");
EXPORT void LoadGetWorkSize() __asm__(FORM PREFIX "GETWORKSIZE");
EXPORT void LoadLoadWork() __asm__(FORM PREFIX "LOADWORK");
EXPORT void LoadFree() __asm__(FORM PREFIX "FREE");
void LoadSuffix(char* s) {
  Log("SUFFIX");
  WriteText(s, ".tlw");
}
void LoadInit(std::int32_t* a) {
  Init(a);
}
void LoadKind(std::int32_t* l, char* n) {
  Name(l, n, "Test work", "テスト被削材");
}
void LoadGetWorkSize() {
  Log("GETWORKSIZE");
}
void LoadLoadWork() {
  Log("LOADWORK");
}
void LoadFree() {
  Log("FREE");
}

#elif defined(PLUGIN_FAMILY_MOD)
#define PREFIX "KOMOD"
EXPORT void ModMenuItem(std::int32_t*, char*) __asm__(KEY_FORM PREFIX "MENUITEM");
EXPORT void ModInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void ModModWork() __asm__(FORM PREFIX "MODWORK");
EXPORT void ModFree() __asm__(FORM PREFIX "FREE");
void ModMenuItem(std::int32_t* l, char* n) {
  Name(l, n, "Test modify", "テスト修正");
}
void ModInit(std::int32_t* a) {
  Init(a);
}
void ModModWork() {
  Log("MODWORK");
}
void ModFree() {
  Log("FREE");
}

#elif defined(PLUGIN_FAMILY_SAVE)
#define PREFIX "KOSAVE"
EXPORT void SaveSuffix(char*) __asm__(KEY_FORM PREFIX "SUFFIX");
EXPORT void SaveInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void SaveKind(std::int32_t*, char*) __asm__(FORM PREFIX "KIND");
EXPORT void SaveSaveWork() __asm__(FORM PREFIX "SAVEWORK");
EXPORT void SaveFree() __asm__(FORM PREFIX "FREE");
void SaveSuffix(char* s) {
  Log("SUFFIX");
  WriteText(s, ".tsw");
}
void SaveInit(std::int32_t* a) {
  Init(a);
}
void SaveKind(std::int32_t* l, char* n) {
  Name(l, n, "Test save", "テスト保存");
}
void SaveSaveWork() {
  Log("SAVEWORK");
}
void SaveFree() {
  Log("FREE");
}

#elif defined(PLUGIN_FAMILY_NCCOM)
// Only the float form of the tool entry: that alone keeps the library.
#define PREFIX "KONCCOM"
EXPORT void NcComToolF() __asm__(KEY_FORM PREFIX "TOOLF");
EXPORT void NcComInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void NcComFree() __asm__(FORM PREFIX "FREE");
void NcComToolF() {
  Log("TOOLF");
}
void NcComInit(std::int32_t* a) {
  Init(a);
}
void NcComFree() {
  Log("FREE");
}

#elif defined(PLUGIN_FAMILY_EDITOR)
#define PREFIX "KOEDITOR"
EXPORT void EditorFindWindow() __asm__(KEY_FORM PREFIX "FINDWINDOW");
EXPORT void EditorExecProgram(char*) __asm__(FORM PREFIX "EXECPROGRAM");
EXPORT void EditorExecOption(char*) __asm__(FORM PREFIX "EXECOPTION");
EXPORT void EditorJump() __asm__(FORM PREFIX "JUMP");
void EditorFindWindow() {
  Log("FINDWINDOW");
}
void EditorExecProgram(char* s) {
  Log("EXECPROGRAM");
  WriteText(s, "/opt/editor/bin/edit");
}
void EditorExecOption(char* s) {
  Log("EXECOPTION");
  // Keeps what the settings file said and adds to it.
  std::strcat(s, " -line %2");
}
void EditorJump() {
  Log("JUMP");
}

#elif defined(PLUGIN_FAMILY_SYNC)
// Only PUT among the key entries.
#define PREFIX "KOSYNC"
EXPORT void SyncPut() __asm__(KEY_FORM PREFIX "PUT");
EXPORT void SyncInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void SyncGetName(const char*, std::int32_t*) __asm__(FORM PREFIX "GETNAME");
EXPORT void SyncFree() __asm__(FORM PREFIX "FREE");
void SyncPut() {
  Log("PUT");
}
void SyncInit(std::int32_t* a) {
  Init(a);
}
void SyncGetName(const char* machineName, std::int32_t* getPutEnabled) {
  Log("GETNAME", static_cast<long>(std::strlen(machineName)));
  *getPutEnabled = 1;
}
void SyncFree() {
  Log("FREE");
}

#else
// No family: a shared library that is no plug-in at all.
EXPORT int NotAPlugin() {
  return 1;
}
#endif
