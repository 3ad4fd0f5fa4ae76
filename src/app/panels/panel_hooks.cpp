/*
 * Holds the hook slots of the panels, the replaceable pause and the playing of a shell sound from
 * memory.
 */
#include "app/panels/panel_hooks.h"

#include <chrono>
#include <thread>

#include "app/shell/sounds.h"
#include "platform/ui/sound.h"
#include "settings/ini/define_settings.h"

namespace korvel {

PanelHooks gPanelHooks;

namespace {

void SleepPause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void (*gPause)(int) = &SleepPause;

}  // namespace

void PanelPause(int ms) {
  gPause(ms);
}

void SetPanelPause(void (*pause)(int ms)) {
  // Null brings the sleeping pause back, so gPause can be called without a test.
  gPause = pause ? pause : &SleepPause;
}

void PlayShellSoundToEnd(const char* name) {
  if (!gDefineSettings.soundEnabled) return;
  const int i = SoundIndex(name);
  if (i < 0) return;
  const auto& image = gSoundBuffers.images[i];
  // An unknown name or an empty image stays silent.
  if (image.empty()) return;
  PlaySoundImage(image.data(), image.size(), kSndMemory);
}

void ResetPanelHooks() {
  SetPanelPause(nullptr);
}

}  // namespace korvel
