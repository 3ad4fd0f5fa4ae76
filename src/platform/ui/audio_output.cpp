// The audio output module over the toolkit's audio sink: the samples are
// handed to the sink straight from the caller's image, so a sound costs no
// disk access and no copy.
#include "platform/ui/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <memory>

namespace {

// The sink reads from buffer, and buffer points at samples, so samples must stay in place and
// unchanged while a sink exists.
struct Player {
  bool probed = false;
  bool available = false;
  QAudioDevice device;
  std::unique_ptr<QAudioSink> sink;
  std::unique_ptr<QBuffer> buffer;
  QByteArray samples;
  bool loop = false;
};

Player* gPlayer = nullptr;

Player& ThePlayer() {
  if (!gPlayer) gPlayer = new Player;
  return *gPlayer;
}

// Handlers are disconnected before stop so that stopping cannot re-enter the state handler, and
// the sink goes before the buffer it reads from. Harmless when nothing plays.
void Stop(Player& p) {
  p.loop = false;
  if (p.sink) {
    p.sink->disconnect();
    p.sink->stop();
  }
  p.sink.reset();
  p.buffer.reset();
}

bool Probe(Player& p) {
  // The flag is set whatever the outcome, so a missing device is not looked for again until
  // KorvelAudioClose discards the player.
  if (!p.probed) {
    p.probed = true;
    p.device = QMediaDevices::defaultAudioOutput();
    p.available = !p.device.isNull();
  }
  return p.available;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int KorvelAudioAvailable() {
  return gPlayer && gPlayer->available ? 1 : 0;
}

__attribute__((visibility("default"))) int KorvelAudioPlay(const std::uint8_t* samples,
                                                           std::size_t size, int sampleRate,
                                                           int channels, int bitsPerSample,
                                                           int loop) {
  Player& p = ThePlayer();
  // Comes before the checks, so a call that is then refused with 0 still ends the previous sound.
  Stop(p);
  if (!samples || size == 0 || !Probe(p)) return 0;
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channels);
  format.setSampleFormat(bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  if (!p.device.isFormatSupported(format)) return 0;
  // fromRawData wraps the caller's memory without copying it, which is why the samples must
  // outlive playback.
  p.samples =
      QByteArray::fromRawData(reinterpret_cast<const char*>(samples), static_cast<qsizetype>(size));
  p.buffer = std::make_unique<QBuffer>(&p.samples);
  p.buffer->open(QIODevice::ReadOnly);
  p.sink = std::make_unique<QAudioSink>(p.device, format);
  p.loop = loop != 0;
  QAudioSink* sink = p.sink.get();
  // The sink turns idle when the buffer runs out: a looping sound rewinds and starts again, any
  // other is stopped. The pointer comparison ignores a signal from a sink that is no longer the
  // current one.
  QObject::connect(sink, &QAudioSink::stateChanged, [sink](QAudio::State state) {
    Player& q = ThePlayer();
    if (q.sink.get() != sink || state != QAudio::IdleState) return;
    if (q.loop && q.buffer) {
      q.buffer->seek(0);
      sink->start(q.buffer.get());
    } else {
      sink->stop();
    }
  });
  sink->start(p.buffer.get());
  return sink->error() == QAudio::NoError ? 1 : 0;
}

__attribute__((visibility("default"))) void KorvelAudioStop() {
  if (gPlayer) Stop(*gPlayer);
}

// A later play creates a new player and probes the default device afresh.
__attribute__((visibility("default"))) void KorvelAudioClose() {
  if (!gPlayer) return;
  Stop(*gPlayer);
  delete gPlayer;
  gPlayer = nullptr;
}

}  // extern "C"
