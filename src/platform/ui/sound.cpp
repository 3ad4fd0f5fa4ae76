// Playing from memory: the samples are handed to an audio sink straight from
// the image, so a sound costs no disk access and no copy.
#include "platform/ui/sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <memory>

namespace korvel {

namespace {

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

void Stop(Player& p) {
  p.loop = false;
  if (p.sink) {
    p.sink->disconnect();
    p.sink->stop();
  }
  p.sink.reset();
  p.buffer.reset();
}

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool PlaySoundImage(const std::uint8_t* image, std::size_t size, unsigned flags) {
  if (!OnUiThread()) return false;
  Player& p = ThePlayer();
  Stop(p);
  if (!image) return false;
  WaveFormat wave;
  if (!DecodeWave(image, size, &wave) || wave.dataSize == 0) return false;
  if (!p.probed) {
    p.probed = true;
    p.device = QMediaDevices::defaultAudioOutput();
    p.available = !p.device.isNull();
  }
  if (!p.available) return false;
  QAudioFormat format;
  format.setSampleRate(wave.sampleRate);
  format.setChannelCount(wave.channels);
  format.setSampleFormat(wave.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  if (!p.device.isFormatSupported(format)) return false;
  p.samples = QByteArray::fromRawData(reinterpret_cast<const char*>(image + wave.dataOffset),
                                      static_cast<qsizetype>(wave.dataSize));
  p.buffer = std::make_unique<QBuffer>(&p.samples);
  p.buffer->open(QIODevice::ReadOnly);
  p.sink = std::make_unique<QAudioSink>(p.device, format);
  p.loop = (flags & kSndLoop) != 0;
  QAudioSink* sink = p.sink.get();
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
  return sink->error() == QAudio::NoError;
}

bool SoundDeviceAvailable() {
  return gPlayer && gPlayer->available;
}

void CloseSoundOutput() {
  if (!gPlayer) return;
  Stop(*gPlayer);
  delete gPlayer;
  gPlayer = nullptr;
}

}  // namespace korvel
