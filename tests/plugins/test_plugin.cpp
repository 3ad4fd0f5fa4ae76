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
//   PLUGIN_PROGRAM     a reader that hands out the program of the file it
//                      opens, with its tool, length, holder and start point
//   PLUGIN_ANSWERS     an NC-communication plug-in that answers tool, length
//                      and holder queries from the comments it is given
//   PLUGIN_WORK        a work loader or saver with the entries' real
//                      arguments: it reads and writes the small text files
//                      described at its entries
//   PLUGIN_EDITOR_LINK an editor plug-in with the entries the editor link
//                      calls, logging their arguments
// Loading, unloading and every entry the host may call append a line
// "<file> <ENTRY> [value]" to the file named by KORVEL_TEST_PLUGIN_LOG, so a
// test sees the calls even after the library is gone.
#include <dlfcn.h>

#include <cmath>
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

#if defined(PLUGIN_PROGRAM) || defined(PLUGIN_ANSWERS)
// The words of a tool, a length or a holder as the test files and comments
// write them:
//   TOOL code D A1 A2 e f alpha C1 C2 D1 D2 h shift pen name
//   LEN flag L L2 L2A X0 X1 X2
//   ARBOR defined form steps d1 h1 d2 h2 ...
// A name of "@LONG" is written as 300 characters without a terminator.
struct ToolAnswer {
  std::int32_t code = -1;
  float D = 0, a[2] = {0, 0}, e = 0, f = 0, alpha = 0, c[2] = {0, 0}, d[2] = {0, 0}, h = 0;
  float shift = 0;
  std::int32_t pen = 0;
  char name[64] = {};
};
struct LengthAnswer {
  std::int32_t flag = 0;
  float L[3] = {0, 0, 0};
  float extra[3] = {0, 0, 0};
};
struct ArborAnswer {
  std::int32_t defined = 0, form = 0, steps = 0;
  float diameters[10] = {}, heights[10] = {};
};

[[maybe_unused]] bool ParseTool(const char* p, ToolAnswer* t) {
  return std::sscanf(p, "%d %f %f %f %f %f %f %f %f %f %f %f %f %d %63s", &t->code, &t->D, &t->a[0],
                     &t->a[1], &t->e, &t->f, &t->alpha, &t->c[0], &t->c[1], &t->d[0], &t->d[1],
                     &t->h, &t->shift, &t->pen, t->name) >= 14;
}
[[maybe_unused]] bool ParseLength(const char* p, LengthAnswer* l) {
  return std::sscanf(p, "%d %f %f %f %f %f %f", &l->flag, &l->L[0], &l->L[1], &l->L[2],
                     &l->extra[0], &l->extra[1], &l->extra[2]) == 7;
}
[[maybe_unused]] bool ParseArbor(const char* p, ArborAnswer* a) {
  int used = 0;
  if (std::sscanf(p, "%d %d %d%n", &a->defined, &a->form, &a->steps, &used) != 3) return false;
  p += used;
  for (int k = 0; k < a->steps && k < 10; ++k) {
    if (std::sscanf(p, "%f %f%n", &a->diameters[k], &a->heights[k], &used) != 2) return false;
    p += used;
  }
  return true;
}

[[maybe_unused]] void GiveTool(const ToolAnswer& t, std::int32_t* type, float* diameter, float* a,
                               float* flatRadius, float* ballRadius, float* firstAngle, float* c,
                               float* d, float* length, char* name, float* shift,
                               std::int32_t* pen) {
  // Only the words given: the pairs and the plain arguments.
  *type = t.code;
  *diameter = t.D;
  a[0] = t.a[0];
  a[1] = t.a[1];
  *flatRadius = t.e;
  *ballRadius = t.f;
  *firstAngle = t.alpha;
  c[0] = t.c[0];
  c[1] = t.c[1];
  d[0] = t.d[0];
  d[1] = t.d[1];
  *length = t.h;
  *shift = t.shift;
  *pen = t.pen;
  if (std::strcmp(t.name, "@LONG") == 0) {
    std::memset(name, 'n', 300);
  } else if (std::strcmp(t.name, "-") != 0) {
    std::strcpy(name, t.name);
  }
}
[[maybe_unused]] void GiveLength(const LengthAnswer& l, std::int32_t* flag, float* length,
                                 float* length2, float* length2a, float* extra) {
  *flag = l.flag;
  *length = l.L[0];
  *length2 = l.L[1];
  *length2a = l.L[2];
  for (int k = 0; k < 3; ++k) extra[k] = l.extra[k];
}
[[maybe_unused]] void GiveArbor(const ArborAnswer& a, std::int32_t* defined, std::int32_t* form,
                                std::int32_t* steps, float* diameters, float* heights) {
  *defined = a.defined;
  *form = a.form;
  *steps = a.steps;
  for (int k = 0; k < 10; ++k) {
    diameters[k] = a.diameters[k];
    heights[k] = a.heights[k];
  }
}
#endif

#if defined(PLUGIN_FAMILY_READ)
#define PREFIX "KOREAD"
EXPORT void ReadSuffix(char*) __asm__(KEY_FORM PREFIX "SUFFIX");
EXPORT void ReadInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void ReadKind(std::int32_t*, char*) __asm__(FORM PREFIX "KIND");
EXPORT void ReadPathColor(std::int32_t*, std::uint32_t*) __asm__(FORM PREFIX "PATHCOLOR");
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

#ifdef PLUGIN_PROGRAM
// The program file: "START x y z", "TOOL ...", "LEN ...", "ARBOR ..." lines
// read at the open, then one "B line code x y z cx cy cz plane feed colour
// text" line per block.
namespace {
std::FILE* gProgram = nullptr;
ToolAnswer gTool;
LengthAnswer gLength;
ArborAnswer gArbor;
double gStart[3] = {0, 0, 0};
bool gHasStart = false;
}  // namespace
EXPORT void ReadTool(std::int32_t*, float*, float*, float*, float*, float*, float*, float*, float*,
                     char*, float*, std::int32_t*) __asm__(FORM PREFIX "TOOL");
EXPORT void ReadToolLen(std::int32_t*, float*, float*, float*,
                        float*) __asm__(FORM PREFIX "TOOLLEN");
EXPORT void ReadArbor(std::int32_t*, std::int32_t*, std::int32_t*, float*, float*,
                      std::int32_t*) __asm__(FORM PREFIX "ARBOR");
EXPORT void ReadStartPoint(double*) __asm__(FORM PREFIX "STARTPOINT");
EXPORT void ReadTotalBlock() __asm__(FORM PREFIX "TOTALBLOCK");
EXPORT void ReadClose() __asm__(FORM PREFIX "CLOSE");
EXPORT void ReadProgramOpen(char*) __asm__(FORM PREFIX "OPEN");
EXPORT void ReadPath(std::int32_t*, std::int32_t*, char*, double*, double*, std::int32_t*, double*,
                     void*, std::int32_t*, std::int32_t*) __asm__(FORM PREFIX "PATH");
void ReadProgramOpen(char* path) {
  Log("OPEN");
  if (gProgram) std::fclose(gProgram);
  gProgram = std::fopen(path, "r");
  gTool = ToolAnswer{};
  gLength = LengthAnswer{};
  gArbor = ArborAnswer{};
  gHasStart = false;
  if (!gProgram) return;
  char line[512];
  long blocks = std::ftell(gProgram);
  while (std::fgets(line, sizeof line, gProgram)) {
    if (std::strncmp(line, "B ", 2) == 0) break;
    blocks = std::ftell(gProgram);
    if (std::strncmp(line, "START ", 6) == 0) {
      gHasStart = std::sscanf(line + 6, "%lf %lf %lf", &gStart[0], &gStart[1], &gStart[2]) == 3;
    } else if (std::strncmp(line, "TOOL ", 5) == 0) {
      ParseTool(line + 5, &gTool);
    } else if (std::strncmp(line, "LEN ", 4) == 0) {
      ParseLength(line + 4, &gLength);
    } else if (std::strncmp(line, "ARBOR ", 6) == 0) {
      ParseArbor(line + 6, &gArbor);
    }
  }
  std::fseek(gProgram, blocks, SEEK_SET);
}
void ReadTool(std::int32_t* type, float* diameter, float* a, float* flatRadius, float* ballRadius,
              float* firstAngle, float* c, float* d, float* length, char* name, float* shift,
              std::int32_t* pen) {
  Log("TOOL");
  GiveTool(gTool, type, diameter, a, flatRadius, ballRadius, firstAngle, c, d, length, name, shift,
           pen);
}
void ReadToolLen(std::int32_t* flag, float* length, float* length2, float* length2a, float* extra) {
  Log("TOOLLEN");
  GiveLength(gLength, flag, length, length2, length2a, extra);
}
void ReadArbor(std::int32_t* defined, std::int32_t* form, std::int32_t* steps, float* diameters,
               float* heights, std::int32_t*) {
  Log("ARBOR");
  GiveArbor(gArbor, defined, form, steps, diameters, heights);
}
void ReadStartPoint(double* point) {
  Log("STARTPOINT");
  if (!gHasStart) return;
  for (int k = 0; k < 3; ++k) point[k] = gStart[k];
}
void ReadTotalBlock() {
  Log("TOTALBLOCK");
}
void ReadClose() {
  Log("CLOSE");
  if (gProgram) std::fclose(gProgram);
  gProgram = nullptr;
}
void ReadPath(std::int32_t* line, std::int32_t* code, char* text, double* end, double* centre,
              std::int32_t* plane, double* feed, void* workArea, std::int32_t* colour,
              std::int32_t* result) {
  *result = 0;
  char buffer[512];
  if (!gProgram || !std::fgets(buffer, sizeof buffer, gProgram)) return;
  char word[24] = {};
  if (std::sscanf(buffer, "B %d %d %lf %lf %lf %lf %lf %lf %d %lf %d %23s", line, code, &end[0],
                  &end[1], &end[2], &centre[0], &centre[1], &centre[2], plane, feed, colour,
                  word) < 11)
    return;
  std::strcpy(text, word);
  // The work area is the plug-in's own: it counts the blocks there.
  ++*static_cast<long*>(workArea);
  *result = 1;
}
#else
EXPORT void ReadOpen() __asm__(FORM PREFIX "OPEN");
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
#endif  // PLUGIN_PROGRAM

#elif defined(PLUGIN_FAMILY_SIM) && defined(PLUGIN_SIM_RECORD)
// A simulation that records every call with its arguments and answers from
// the script in KORVEL_TEST_SIM_SCRIPT: words "parameter=R", "work=R",
// "start=R" and "cut=R1,R2,..." (the cut results in turn, the last one
// repeated; default 1 for all).  It cuts the work itself: the node under the
// end of every call is lowered to the end's height.
#define PREFIX "KOSIM"
namespace {
struct SimWork {
  double origin[3] = {0, 0, 0};
  double pitch = 1;
  std::int32_t nx = 0, ny = 0;
  float* heights = nullptr;
};
SimWork gSimWork;
long gCutCalls = 0;

long ScriptValue(const char* key, long index, long fallback) {
  const char* script = std::getenv("KORVEL_TEST_SIM_SCRIPT");
  if (!script) return fallback;
  const char* at = std::strstr(script, key);
  if (!at || at[std::strlen(key)] != '=') return fallback;
  const char* p = at + std::strlen(key) + 1;
  long value = std::strtol(p, const_cast<char**>(&p), 10);
  for (long k = 0; k < index && *p == ','; ++k)
    value = std::strtol(p + 1, const_cast<char**>(&p), 10);
  return value;
}

void LogText(const char* text) {
  const char* path = std::getenv("KORVEL_TEST_PLUGIN_LOG");
  if (!path || !*path) return;
  std::FILE* f = std::fopen(path, "a");
  if (!f) return;
  std::fprintf(f, "%s\n", text);
  std::fclose(f);
}
}  // namespace

EXPORT void SimMenuItem(std::int32_t*, char*) __asm__(PREFIX "MENUITEM");
EXPORT void SimInit(std::int32_t*) __asm__(PREFIX "INIT");
EXPORT void SimParameter(std::int32_t*) __asm__(PREFIX "PARAMETER");
#ifndef PLUGIN_NO_PATHTYPE
EXPORT void SimPathType(std::int32_t*, std::int32_t*, std::int32_t*) __asm__(PREFIX "PATHTYPE");
#endif
EXPORT void SimGetWork(double*, double*, double*, std::int32_t*, std::int32_t*, float*,
                       std::uint8_t*, std::int32_t*, std::int32_t*) __asm__(PREFIX "GETWORK");
EXPORT void SimStart(std::int32_t*) __asm__(PREFIX "START");
EXPORT void SimGetTool(std::int32_t*, float*, float*, float*, float*, float*, float*, float*,
                       float*, float*, std::int32_t*) __asm__(PREFIX "GETTOOL");
EXPORT void SimGetToolLen(std::int32_t*, float*, float*, float*,
                          float*) __asm__(PREFIX "GETTOOLLEN");
EXPORT void SimGetArbor(std::int32_t*, std::int32_t*, std::int32_t*, float*, float*,
                        std::int32_t*) __asm__(PREFIX "GETARBOR");
EXPORT void SimCutWork(std::int32_t*, std::int32_t*, double*, double*, double*, std::int32_t*,
                       double*, void*, std::int32_t*) __asm__(PREFIX "CUTWORK");
EXPORT void SimEnd() __asm__(PREFIX "END");
EXPORT void SimFree() __asm__(PREFIX "FREE");
void SimMenuItem(std::int32_t* l, char* n) {
  Name(l, n, "Recording simulation", "記録加工");
}
void SimInit(std::int32_t* a) {
  Init(a);
}
void SimParameter(std::int32_t* r) {
  *r = static_cast<std::int32_t>(ScriptValue("parameter", 0, 1));
  Log("PARAMETER", *r);
}
#ifndef PLUGIN_NO_PATHTYPE
void SimPathType(std::int32_t* any, std::int32_t* outside, std::int32_t* helix) {
  *any = static_cast<std::int32_t>(ScriptValue("arcs", 0, 1));
  *outside = static_cast<std::int32_t>(ScriptValue("arcs", 1, 1));
  *helix = static_cast<std::int32_t>(ScriptValue("arcs", 2, 1));
  Log("PATHTYPE");
}
#endif
void SimGetWork(double* max, double* origin, double* pitch, std::int32_t* nx, std::int32_t* ny,
                float* heights, std::uint8_t*, std::int32_t*, std::int32_t* r) {
  char text[200];
  std::snprintf(text, sizeof text, "GETWORK %g %g %g %g %g %g %g %d %d", max[0], max[1], max[2],
                origin[0], origin[1], origin[2], *pitch, *nx, *ny);
  LogText(text);
  gSimWork = {{origin[0], origin[1], origin[2]}, *pitch, *nx, *ny, heights};
  gCutCalls = 0;
  *r = static_cast<std::int32_t>(ScriptValue("work", 0, 1));
}
void SimStart(std::int32_t* r) {
  *r = static_cast<std::int32_t>(ScriptValue("start", 0, 1));
  Log("START", *r);
}
void SimGetTool(std::int32_t* code, float* d, float* a, float*, float*, float*, float*, float*,
                float* h, float*, std::int32_t* pen) {
  char text[120];
  std::snprintf(text, sizeof text, "GETTOOL %d %g %g %g %d", *code, *d, a[0], *h, *pen);
  LogText(text);
#ifdef PLUGIN_SIM_GARBAGE
  // A tool of no known type and no size, and the pairs written on and on.
  *code = 12345;
  *d = std::nanf("");
  for (int k = 0; k < 24; ++k) a[k] = 7;
  *pen = 999;
#endif
}
void SimGetToolLen(std::int32_t* flag, float* l, float*, float*, float*) {
  char text[80];
  std::snprintf(text, sizeof text, "GETTOOLLEN %d %g", *flag, *l);
  LogText(text);
}
void SimGetArbor(std::int32_t* defined, std::int32_t* form, std::int32_t* steps, float* d, float* h,
                 std::int32_t* kinds) {
  char text[80];
  std::snprintf(text, sizeof text, "GETARBOR %d %d", *defined, *steps);
  LogText(text);
#ifdef PLUGIN_SIM_GARBAGE
  // More steps than a holder has, written into every array past its end.
  *defined = 1;
  *form = 77;
  *steps = 1000;
  for (int k = 0; k < 40; ++k) d[k] = h[k] = 1, kinds[k] = 1;
#else
  (void)form, (void)d, (void)h, (void)kinds;
#endif
}
void SimCutWork(std::int32_t* line, std::int32_t* motion, double* from, double* to, double*,
                std::int32_t* plane, double*, void*, std::int32_t* r) {
  char text[200];
  std::snprintf(text, sizeof text, "CUTWORK %d %d %.3f %.3f %.3f %.3f %.3f %.3f %d", *line, *motion,
                from[0], from[1], from[2], to[0], to[1], to[2], *plane);
  LogText(text);
  const SimWork& w = gSimWork;
  const long ix = std::lround((to[0] - w.origin[0]) / w.pitch);
  const long iy = std::lround((to[1] - w.origin[1]) / w.pitch);
  if (w.heights && ix >= 0 && iy >= 0 && ix < w.nx && iy < w.ny) {
    float& z = w.heights[iy * w.nx + ix];
    if (to[2] < z) z = static_cast<float>(to[2]);
  }
  *r = static_cast<std::int32_t>(ScriptValue("cut", gCutCalls++, 1));
}
void SimEnd() {
  Log("END");
}
void SimFree() {
  Log("FREE");
}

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

#elif defined(PLUGIN_FAMILY_LOAD) && defined(PLUGIN_WORK)
// The work file, one word and its numbers a line:
//   BOX minx miny minz maxx maxy maxz   the box GETWORKSIZE answers
//   PITCH p                            its pitch (0: the host chooses)
//   DIP ix iy z                        a node lower than the box top
//   PAINT ix iy                        a painted node (attribute byte 1)
//   LIE columns rows                   LOADWORK claims this grid
//   LOADPITCH p                        LOADWORK answers this pitch
// KORVEL_TEST_LOAD_PARAMETER is the settings dialog's result (default 1);
// KORVEL_TEST_LOAD_START "mode x y z" the start point rule (default 0).
#define PREFIX "KOLOAD"
namespace {
struct WorkFile {
  double box[6] = {0, 0, 0, 10, 10, 5};
  double pitch = 0;
  int lie[2] = {0, 0};
  double loadPitch = 0;
};
WorkFile ReadWorkFile(const char* path) {
  WorkFile w;
  std::FILE* f = std::fopen(path, "r");
  if (!f) return w;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "BOX ", 4) == 0)
      std::sscanf(line + 4, "%lf %lf %lf %lf %lf %lf", &w.box[0], &w.box[1], &w.box[2], &w.box[3],
                  &w.box[4], &w.box[5]);
    else if (std::strncmp(line, "PITCH ", 6) == 0)
      std::sscanf(line + 6, "%lf", &w.pitch);
    else if (std::strncmp(line, "LIE ", 4) == 0)
      std::sscanf(line + 4, "%d %d", &w.lie[0], &w.lie[1]);
    else if (std::strncmp(line, "LOADPITCH ", 10) == 0)
      std::sscanf(line + 10, "%lf", &w.loadPitch);
  }
  std::fclose(f);
  return w;
}
}  // namespace
EXPORT void LoadSuffix(char*) __asm__(KEY_FORM PREFIX "SUFFIX");
EXPORT void LoadInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void LoadKind(std::int32_t*, char*) __asm__(FORM PREFIX "KIND");
EXPORT void LoadParameter(std::int32_t*) __asm__(FORM PREFIX "PARAMETER");
EXPORT void LoadStartPoint(std::int32_t*, double*) __asm__(FORM PREFIX "STARTPOINT");
EXPORT void LoadGetWorkSize(char*, double*, double*, double*) __asm__(FORM PREFIX "GETWORKSIZE");
EXPORT void LoadLoadWork(char*, double*, std::int32_t*, std::int32_t*, float*, std::uint8_t*,
                         std::int32_t*) __asm__(FORM PREFIX "LOADWORK");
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
void LoadParameter(std::int32_t* result) {
  const char* v = std::getenv("KORVEL_TEST_LOAD_PARAMETER");
  *result = v && *v ? std::atoi(v) : 1;
  Log("PARAMETER", *result < 0 ? 0 : *result);
}
void LoadStartPoint(std::int32_t* mode, double* point) {
  Log("STARTPOINT");
  const char* v = std::getenv("KORVEL_TEST_LOAD_START");
  int m = 0;
  if (v && std::sscanf(v, "%d %lf %lf %lf", &m, &point[0], &point[1], &point[2]) >= 1) *mode = m;
}
void LoadGetWorkSize(char* path, double* maximum, double* minimum, double* pitch) {
  Log("GETWORKSIZE");
  WorkFile w = ReadWorkFile(path);
  for (int k = 0; k < 3; ++k) {
    minimum[k] = w.box[k];
    maximum[k] = w.box[3 + k];
  }
  *pitch = w.pitch;
}
void LoadLoadWork(char* path, double* pitch, std::int32_t* columns, std::int32_t* rows,
                  float* heights, std::uint8_t* attributes, std::int32_t* lines) {
  Log("LOADWORK", static_cast<long>(*columns) * *rows);
  WorkFile w = ReadWorkFile(path);
  const int nx = *columns, ny = *rows;
  for (int i = 0; i < nx * ny; ++i) {
    heights[i] = static_cast<float>(w.box[5]);
    attributes[i] = 0;
    lines[i] = 0;
  }
  std::FILE* f = std::fopen(path, "r");
  char line[256];
  while (f && std::fgets(line, sizeof line, f)) {
    int ix = 0, iy = 0;
    float z = 0;
    if (std::sscanf(line, "DIP %d %d %f", &ix, &iy, &z) == 3 && ix < nx && iy < ny) {
      heights[iy * nx + ix] = z;
      lines[iy * nx + ix] = 7;
    } else if (std::sscanf(line, "PAINT %d %d", &ix, &iy) == 2 && ix < nx && iy < ny) {
      attributes[iy * nx + ix] = 1;
    }
  }
  if (f) std::fclose(f);
  if (w.lie[0] > 0) {
    *columns = w.lie[0];
    *rows = w.lie[1];
  }
  if (w.loadPitch != 0) *pitch = w.loadPitch;
}
void LoadFree() {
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
#if defined(PLUGIN_MODWORK)
// A modifier that works on the work: one column and one row fewer, every
// height one higher; PLUGIN_OVERSIZE answers a grid twice as wide instead.
EXPORT void ModParameter(std::int32_t*) __asm__(FORM PREFIX "PARAMETER");
EXPORT void ModModWork(double*, double*, double*, std::int32_t*, std::int32_t*, float*,
                       std::uint8_t*, std::int32_t*) __asm__(FORM PREFIX "MODWORK");
void ModParameter(std::int32_t* result) {
  Log("PARAMETER");
  *result = 1;
}
void ModModWork(double* maximum, double*, double* pitch, std::int32_t* columns, std::int32_t* rows,
                float* heights, std::uint8_t*, std::int32_t*) {
  Log("MODWORK");
#if defined(PLUGIN_OVERSIZE)
  *columns *= 2;
  (void)rows;
  (void)maximum;
  (void)pitch;
  (void)heights;
#else
  const std::int32_t nx = *columns - 1, ny = *rows - 1;
  for (std::int32_t y = 0; y < ny; ++y)
    for (std::int32_t x = 0; x < nx; ++x) heights[y * nx + x] = heights[y * *columns + x] + 1.0f;
  *columns = nx;
  *rows = ny;
  maximum[0] -= *pitch;
  maximum[1] -= *pitch;
#endif
}
#else
EXPORT void ModModWork() __asm__(FORM PREFIX "MODWORK");
void ModModWork() {
  Log("MODWORK");
}
#endif
EXPORT void ModFree() __asm__(FORM PREFIX "FREE");
void ModMenuItem(std::int32_t* l, char* n) {
  Name(l, n, "Test modify", "テスト修正");
}
void ModInit(std::int32_t* a) {
  Init(a);
}
void ModFree() {
  Log("FREE");
}

#elif defined(PLUGIN_FAMILY_SAVE) && defined(PLUGIN_WORK)
// Writes "columns rows pitch", "minx miny minz maxx maxy maxz", the lowest
// and highest height and the count of painted nodes, a line each, to the
// path it is given, then scribbles on the grid values it was handed.
// KORVEL_TEST_SAVE_PARAMETER is the settings dialog's result (default 1);
// KORVEL_TEST_SAVE_LEVEL the save level it answers (default: unchanged).
// With PLUGIN_BASIC it also takes the basic model and writes the height of
// its first node on a fourth line.
#define PREFIX "KOSAVE"
#ifdef PLUGIN_BASIC
namespace {
float gBasicFirst = 0;
}  // namespace
EXPORT void SaveGetBasicModel(float*) __asm__(FORM PREFIX "GETBASICMODEL");
void SaveGetBasicModel(float* heights) {
  Log("GETBASICMODEL");
  gBasicFirst = heights[0];
}
#endif
EXPORT void SaveSuffix(char*) __asm__(KEY_FORM PREFIX "SUFFIX");
EXPORT void SaveInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void SaveKind(std::int32_t*, char*) __asm__(FORM PREFIX "KIND");
EXPORT void SaveParameter(std::int32_t*) __asm__(FORM PREFIX "PARAMETER");
EXPORT void SaveGetSaveLevel(std::int32_t*) __asm__(FORM PREFIX "GETSAVELEVEL");
EXPORT void SaveSaveWork(char*, double*, double*, double*, std::int32_t*, std::int32_t*, float*,
                         std::uint8_t*, std::int32_t*) __asm__(FORM PREFIX "SAVEWORK");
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
void SaveParameter(std::int32_t* result) {
  const char* v = std::getenv("KORVEL_TEST_SAVE_PARAMETER");
  *result = v && *v ? std::atoi(v) : 1;
  Log("PARAMETER", *result < 0 ? 0 : *result);
}
void SaveGetSaveLevel(std::int32_t* level) {
  Log("GETSAVELEVEL", *level);
  const char* v = std::getenv("KORVEL_TEST_SAVE_LEVEL");
  if (v && *v) *level = std::atoi(v);
}
void SaveSaveWork(char* path, double* maximum, double* minimum, double* pitch,
                  std::int32_t* columns, std::int32_t* rows, float* heights,
                  std::uint8_t* attributes, std::int32_t*) {
  Log("SAVEWORK");
  std::FILE* f = std::fopen(path, "w");
  if (!f) return;
  const long n = static_cast<long>(*columns) * *rows;
  float low = heights[0], high = heights[0];
  long painted = 0;
  for (long i = 0; i < n; ++i) {
    if (heights[i] < low) low = heights[i];
    if (heights[i] > high) high = heights[i];
    if (attributes[i] & 1) ++painted;
  }
  std::fprintf(f, "%d %d %g\n%g %g %g %g %g %g\n%g %g %ld\n", *columns, *rows, *pitch, minimum[0],
               minimum[1], minimum[2], maximum[0], maximum[1], maximum[2], low, high, painted);
#ifdef PLUGIN_BASIC
  std::fprintf(f, "%g\n", gBasicFirst);
#endif
  std::fclose(f);
  *columns = *rows = 1;
  *pitch = -1;
  maximum[0] = minimum[0] = 0;
}
void SaveFree() {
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

#elif defined(PLUGIN_FAMILY_NCCOM) && defined(PLUGIN_ANSWERS)
// Answers from "(KOTOOL answer ...)", "(KOLEN answer ...)" and
// "(KOARBOR answer ...)" in the text (the whole-file entries look for them
// in the file the text names); without one the answer is 0 and nothing is
// written.  Every call is logged with the answer it gave.
#define PREFIX "KONCCOM"
namespace {
const char* Find(const char* text, const char* tag, int* answer) {
  const char* p = text ? std::strstr(text, tag) : nullptr;
  if (!p) return nullptr;
  p += std::strlen(tag);
  int used = 0;
  if (std::sscanf(p, "%d%n", answer, &used) != 1) return nullptr;
  return p + used;
}
// The first line of the file that holds the tag, into line.
const char* FindInFile(const char* path, const char* tag, char* line, int size) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return nullptr;
  const char* found = nullptr;
  while (std::fgets(line, size, f)) {
    if (std::strstr(line, tag)) {
      found = line;
      break;
    }
  }
  std::fclose(f);
  return found;
}
void AnswerTool(const char* text, std::int32_t* type, float* diameter, float* a, float* flatRadius,
                float* ballRadius, float* firstAngle, float* c, float* d, float* length, char* name,
                float* shift, std::int32_t* pen, std::int32_t* answer, const char* log) {
  int given = 0;
  ToolAnswer t;
  const char* p = Find(text, "(KOTOOL ", &given);
  *answer = 0;
  if (p && ParseTool(p, &t)) {
    GiveTool(t, type, diameter, a, flatRadius, ballRadius, firstAngle, c, d, length, name, shift,
             pen);
    *answer = given;
  }
  Log(log, *answer < 0 ? 0 : *answer);
}
void AnswerLength(const char* text, std::int32_t* flag, float* length, float* length2,
                  float* length2a, float* extra, std::int32_t* answer, const char* log) {
  int given = 0;
  LengthAnswer l;
  const char* p = Find(text, "(KOLEN ", &given);
  *answer = 0;
  if (p && ParseLength(p, &l)) {
    GiveLength(l, flag, length, length2, length2a, extra);
    *answer = given;
  }
  Log(log, *answer < 0 ? 0 : *answer);
}
void AnswerArbor(const char* text, std::int32_t* defined, std::int32_t* form, std::int32_t* steps,
                 float* diameters, float* heights, std::int32_t* answer, const char* log) {
  int given = 0;
  ArborAnswer x;
  const char* p = Find(text, "(KOARBOR ", &given);
  *answer = 0;
  if (p && ParseArbor(p, &x)) {
    GiveArbor(x, defined, form, steps, diameters, heights);
    *answer = given;
  }
  Log(log, *answer < 0 ? 0 : *answer);
}
}  // namespace
EXPORT void NcComTool(char*, std::int32_t*, float*, float*, float*, float*, float*, float*, float*,
                      float*, char*, float*, std::int32_t*,
                      std::int32_t*) __asm__(KEY_FORM PREFIX "TOOL");
EXPORT void NcComToolF(char*, std::int32_t*, float*, float*, float*, float*, float*, float*, float*,
                       float*, char*, float*, std::int32_t*,
                       std::int32_t*) __asm__(FORM PREFIX "TOOLF");
EXPORT void NcComToolLen(char*, std::int32_t*, float*, float*, float*, float*,
                         std::int32_t*) __asm__(FORM PREFIX "TOOLLEN");
EXPORT void NcComToolLenF(char*, std::int32_t*, float*, float*, float*, float*,
                          std::int32_t*) __asm__(FORM PREFIX "TOOLLENF");
EXPORT void NcComArbor(char*, std::int32_t*, std::int32_t*, std::int32_t*, float*, float*,
                       std::int32_t*, std::int32_t*) __asm__(FORM PREFIX "ARBOR");
EXPORT void NcComArborF(char*, std::int32_t*, std::int32_t*, std::int32_t*, float*, float*,
                        std::int32_t*, std::int32_t*) __asm__(FORM PREFIX "ARBORF");
EXPORT void NcComInit(std::int32_t*) __asm__(FORM PREFIX "INIT");
EXPORT void NcComFree() __asm__(FORM PREFIX "FREE");
void NcComTool(char* text, std::int32_t* type, float* diameter, float* a, float* flatRadius,
               float* ballRadius, float* firstAngle, float* c, float* d, float* length, char* name,
               float* shift, std::int32_t* pen, std::int32_t* answer) {
  AnswerTool(text, type, diameter, a, flatRadius, ballRadius, firstAngle, c, d, length, name, shift,
             pen, answer, "TOOL");
}
void NcComToolF(char* path, std::int32_t* type, float* diameter, float* a, float* flatRadius,
                float* ballRadius, float* firstAngle, float* c, float* d, float* length, char* name,
                float* shift, std::int32_t* pen, std::int32_t* answer) {
  char line[512];
  AnswerTool(FindInFile(path, "(KOTOOL ", line, sizeof line), type, diameter, a, flatRadius,
             ballRadius, firstAngle, c, d, length, name, shift, pen, answer, "TOOLF");
}
void NcComToolLen(char* text, std::int32_t* flag, float* length, float* length2, float* length2a,
                  float* extra, std::int32_t* answer) {
  AnswerLength(text, flag, length, length2, length2a, extra, answer, "TOOLLEN");
}
void NcComToolLenF(char* path, std::int32_t* flag, float* length, float* length2, float* length2a,
                   float* extra, std::int32_t* answer) {
  char line[512];
  AnswerLength(FindInFile(path, "(KOLEN ", line, sizeof line), flag, length, length2, length2a,
               extra, answer, "TOOLLENF");
}
void NcComArbor(char* text, std::int32_t* defined, std::int32_t* form, std::int32_t* steps,
                float* diameters, float* heights, std::int32_t*, std::int32_t* answer) {
  AnswerArbor(text, defined, form, steps, diameters, heights, answer, "ARBOR");
}
void NcComArborF(char* path, std::int32_t* defined, std::int32_t* form, std::int32_t* steps,
                 float* diameters, float* heights, std::int32_t*, std::int32_t* answer) {
  char line[512];
  AnswerArbor(FindInFile(path, "(KOARBOR ", line, sizeof line), defined, form, steps, diameters,
              heights, answer, "ARBORF");
}
void NcComInit(std::int32_t* a) {
  Init(a);
}
void NcComFree() {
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

#elif defined(PLUGIN_FAMILY_EDITOR) && defined(PLUGIN_EDITOR_LINK)
// An editor that finds its window, jumps, moves and closes: every entry the
// link calls, each logging what it was given.
#define PREFIX "KOEDITOR"
EXPORT void EditorFindWindow(const char*, std::int32_t*) __asm__(FORM PREFIX "FINDWINDOW");
EXPORT void EditorTop(std::int32_t, std::int32_t) __asm__(FORM PREFIX "TOP");
EXPORT void EditorDown(std::int32_t*) __asm__(FORM PREFIX "DOWN");
EXPORT void EditorJump(std::int32_t*) __asm__(FORM PREFIX "JUMP");
EXPORT void EditorExit(std::int32_t) __asm__(FORM PREFIX "EXIT");
void EditorFindWindow(const char* path, std::int32_t* linked) {
  Log("FINDWINDOW", static_cast<long>(std::strlen(path)));
  *linked = 1;
}
void EditorTop(std::int32_t kind, std::int32_t line) {
  Log("TOP", kind * 1000L + line);
}
void EditorDown(std::int32_t* line) {
  Log("DOWN", *line);
}
void EditorJump(std::int32_t* line) {
  Log("JUMP", *line);
}
void EditorExit(std::int32_t kind) {
  Log("EXIT", kind);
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
