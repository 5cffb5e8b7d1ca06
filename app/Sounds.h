// The program's sounds: "snd/chat.wav", "snd/odoslat.wav" and "snd/move.wav"
// from the working folder, played without waiting. A new sound cuts the one
// still playing; a missing file, or a machine without a sound device, plays
// nothing and is no error. What was asked for is recorded, so that a test can
// tell which sound would play.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <QObject>

class QSoundEffect;

class TSoundPlayer : public QObject {
  Q_OBJECT

 public:
  explicit TSoundPlayer(QObject* parent = nullptr);
  ~TSoundPlayer() override;

  // Plays `file` (relative to the working folder).
  void Play(const std::string& file);

  // Every sound asked for, in order.
  std::vector<std::string> requested;

 private:
  std::map<std::string, QSoundEffect*> effects_;
  QSoundEffect* playing_ = nullptr;
};
