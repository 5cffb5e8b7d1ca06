// The three sounds, synthesised: a two-note chime for an incoming chat line,
// a soft rising blip for a sent message, and a wooden knock for a piece set
// down. Each starts and ends at silence (short fades) and stays well below
// full scale.
#include "assets/Assets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assets {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A small fixed-seed generator, so the files come out the same every run.
class Noise {
 public:
  double Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
  }

 private:
  uint64_t state_ = 0x4d6f7276616e65ULL;
};

std::vector<double> Silence(double seconds) {
  return std::vector<double>(static_cast<size_t>(seconds * kSampleRate), 0.0);
}

// Raised-cosine fades at both ends, then scaled so the peak is `peak`.
void Finish(std::vector<double>& samples, double fadeIn, double fadeOut, double peak) {
  const size_t in = static_cast<size_t>(fadeIn * kSampleRate);
  const size_t out = static_cast<size_t>(fadeOut * kSampleRate);
  for (size_t i = 0; i < in && i < samples.size(); ++i)
    samples[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(in));
  for (size_t i = 0; i < out && i < samples.size(); ++i)
    samples[samples.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(out));
  double high = 0.0;
  for (double s : samples) high = std::max(high, std::abs(s));
  if (high > 0.0)
    for (double& s : samples) s *= peak / high;
}

// A soft bell tone: a sine with two quieter overtones that die away faster.
void AddBell(std::vector<double>& samples, double start, double frequency, double decay, double level) {
  const size_t first = static_cast<size_t>(start * kSampleRate);
  const struct {
    double ratio, gain, speed;
  } partials[] = {{1.0, 1.0, 1.0}, {2.0, 0.28, 1.9}, {3.01, 0.09, 3.2}};
  for (size_t i = first; i < samples.size(); ++i) {
    const double t = double(i - first) / kSampleRate;
    const double attack = std::min(1.0, t / 0.004);
    double v = 0.0;
    for (const auto& p : partials)
      v += p.gain * std::sin(2.0 * kPi * frequency * p.ratio * t) * std::exp(-t * p.speed / decay);
    samples[i] += level * attack * v;
  }
}

std::vector<double> Chime() {
  std::vector<double> samples = Silence(0.55);
  AddBell(samples, 0.000, 987.77, 0.16, 0.8);   // B5
  AddBell(samples, 0.115, 1318.51, 0.20, 0.7);  // E6, a fourth above
  Finish(samples, 0.002, 0.06, 0.42);
  return samples;
}

std::vector<double> Blip() {
  std::vector<double> samples = Silence(0.2);
  Noise noise;
  double phase = 0.0, smooth = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / kSampleRate;
    const double u = t / 0.2;
    // A pitch gliding up from 520 Hz to 1040 Hz, with an airy breath of
    // filtered noise under it.
    const double frequency = 520.0 * std::pow(2.0, std::min(1.0, u * 1.6));
    phase += 2.0 * kPi * frequency / kSampleRate;
    smooth += 0.08 * (noise.Next() - smooth);
    const double envelope = std::sin(kPi * std::min(1.0, u)) * std::exp(-u * 1.5);
    samples[i] = envelope * (std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.6 * smooth);
  }
  Finish(samples, 0.004, 0.03, 0.36);
  return samples;
}

std::vector<double> Knock() {
  std::vector<double> samples = Silence(0.16);
  Noise noise;
  // The resonances of a wooden piece on a wooden board: low body, a hollow
  // middle and a short bright tick, each dying away quickly.
  const struct {
    double frequency, decay, gain;
  } modes[] = {{190.0, 0.030, 0.55},
               {410.0, 0.022, 0.85},
               {880.0, 0.012, 0.45},
               {1720.0, 0.006, 0.30},
               {3100.0, 0.003, 0.18}};
  double low = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / kSampleRate;
    double v = 0.0;
    for (const auto& m : modes) v += m.gain * std::sin(2.0 * kPi * m.frequency * t) * std::exp(-t / m.decay);
    // The impact itself: a few milliseconds of softened noise.
    low += 0.35 * (noise.Next() - low);
    v += 0.9 * low * std::exp(-t / 0.0025);
    samples[i] = v;
  }
  Finish(samples, 0.0008, 0.04, 0.62);
  return samples;
}

}  // namespace

std::string WavBytes(const std::vector<double>& samples) {
  std::string bytes;
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  bytes += "RIFF";
  PutLittleEndian32(bytes, 36 + dataSize);
  bytes += "WAVEfmt ";
  PutLittleEndian32(bytes, 16);
  PutLittleEndian16(bytes, 1);  // PCM
  PutLittleEndian16(bytes, 1);  // mono
  PutLittleEndian32(bytes, kSampleRate);
  PutLittleEndian32(bytes, kSampleRate * 2);
  PutLittleEndian16(bytes, 2);
  PutLittleEndian16(bytes, 16);
  bytes += "data";
  PutLittleEndian32(bytes, dataSize);
  for (double s : samples) {
    const double clamped = std::clamp(s, -1.0, 1.0);
    PutLittleEndian16(bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0))));
  }
  return bytes;
}

std::vector<Sound> SynthesiseSounds() {
  return {{"snd/chat.wav", Chime()}, {"snd/odoslat.wav", Blip()}, {"snd/move.wav", Knock()}};
}

bool WriteSounds(const QString& root) {
  for (const Sound& sound : SynthesiseSounds())
    if (!WriteFile(root + "/" + sound.file, WavBytes(sound.samples))) return false;
  return true;
}

}  // namespace assets
