#include "app/dialogs/dialog_templates.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "app/shell/embedded_resources.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

// Parsed once; the language is applied per call, as the interface may
// change language after start-up.
const DialogTemplate* Parsed(int id) {
  static std::mutex mutex;
  static std::map<int, DialogTemplate> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(id);
  if (it != cache.end()) return it->second.id ? &it->second : nullptr;
  DialogTemplate t;
  const EmbeddedResource* r = FindEmbeddedResource("dlg" + std::to_string(id));
  std::string error;
  if (r && !ParseDialogTemplate(r->Text(), &t, &error)) {
    std::fprintf(stderr, "korvel: dialog template %d: %s\n", id, error.c_str());
    t = DialogTemplate{};
  }
  if (r && t.id != id) t = DialogTemplate{};
  if (!r) t.id = 0;
  auto& slot = cache[id] = std::move(t);
  return slot.id ? &slot : nullptr;
}

}  // namespace

DialogTemplate LoadDialogTemplate(int id) {
  const DialogTemplate* t = Parsed(id);
  DialogTemplate out = t ? *t : DialogTemplate{};
  if (!t) out.id = 0;
  out.englishUi = gShellShared.englishUi != 0;
  return out;
}

bool HaveDialogTemplate(int id) {
  return Parsed(id) != nullptr;
}

LResult AppDialogBox(int id, WindowHandle owner, DialogProc proc, LParam param) {
  if (!HaveDialogTemplate(id)) return -1;
  // A run without display never waits on a dialog nobody answers.
  if (gShellShared.noDisplayMode.Load() && !ScriptedDialogResponder::Current()) {
    std::fprintf(stderr, "korvel: dialog %d not shown in a run without display\n", id);
    return -1;
  }
  return DialogBoxParam(LoadDialogTemplate(id), owner, std::move(proc), param);
}

WindowHandle AppCreateDialog(int id, WindowHandle owner, DialogProc proc, LParam param) {
  if (!HaveDialogTemplate(id)) return nullptr;
  return CreateDialogParam(LoadDialogTemplate(id), owner, std::move(proc), param);
}

}  // namespace korvel
