// Playing from memory through the audio output module beside the program.
// The module (and the audio libraries under it) is loaded at the first sound
// that is played: a run that plays none never maps them.
#include "platform/ui/sound.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/ui/audio_output.h"

namespace korvel {

namespace {

struct AudioModule {
  bool tried = false;
  LibraryHandle library = nullptr;
  KorvelAudioAvailableFn available = nullptr;
  KorvelAudioPlayFn play = nullptr;
  KorvelAudioStopFn stop = nullptr;
  KorvelAudioCloseFn close = nullptr;
};

AudioModule gAudio;

std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// Loads the module once; without it (or any entry of it) there is no sound,
// as without a device.  It stays loaded: the toolkit keeps objects of it.
bool AudioModuleLoaded() {
  AudioModule& a = gAudio;
  if (a.tried) return a.library != nullptr;
  a.tried = true;
  const std::string folder = ProgramFolder();
  if (folder.empty()) return false;
  LibraryHandle library = LoadDynamicLibrary(folder + "/" + kAudioModuleName);
  if (!library) return false;
  a.available =
      reinterpret_cast<KorvelAudioAvailableFn>(FindLibrarySymbol(library, kAudioAvailableEntry));
  a.play = reinterpret_cast<KorvelAudioPlayFn>(FindLibrarySymbol(library, kAudioPlayEntry));
  a.stop = reinterpret_cast<KorvelAudioStopFn>(FindLibrarySymbol(library, kAudioStopEntry));
  a.close = reinterpret_cast<KorvelAudioCloseFn>(FindLibrarySymbol(library, kAudioCloseEntry));
  if (!a.available || !a.play || !a.stop || !a.close) {
    UnloadDynamicLibrary(library);
    a = AudioModule{};
    a.tried = true;
    return false;
  }
  a.library = library;
  return true;
}

// The sink lives on the thread of the toolkit's event loop; a windowless
// run has one too and sounds as a window does.
bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool PlaySoundImage(const std::uint8_t* image, std::size_t size, unsigned flags) {
  if (!OnUiThread()) return false;
  if (gAudio.library) gAudio.stop();
  if (!image) return false;
  WaveFormat wave;
  if (!DecodeWave(image, size, &wave) || wave.dataSize == 0) return false;
  if (!AudioModuleLoaded()) return false;
  return gAudio.play(image + wave.dataOffset, wave.dataSize, wave.sampleRate, wave.channels,
                     wave.bitsPerSample, (flags & kSndLoop) != 0 ? 1 : 0) == 1;
}

bool SoundDeviceAvailable() {
  return gAudio.library && gAudio.available() == 1;
}

void CloseSoundOutput() {
  if (gAudio.library) gAudio.close();
}

bool SoundOutputLoaded() {
  return gAudio.library != nullptr;
}

}  // namespace korvel
