#include "app/Sounds.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "core/DataFolders.h"

TSoundPlayer::TSoundPlayer(QObject* parent) : QObject(parent) {}

TSoundPlayer::~TSoundPlayer() = default;

void TSoundPlayer::Play(const std::string& file) {
  requested.push_back(file);
  if (playing_ != nullptr) playing_->stop();
  playing_ = nullptr;
  const QFileInfo info(QString::fromStdString(DataFile(file)));
  if (!info.isFile()) return;
  // Each file is loaded once and kept; the effect decodes it ahead of time,
  // so that playing it does not wait.
  QSoundEffect*& effect = effects_[file];
  if (effect == nullptr) {
    effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  }
  effect->play();
  playing_ = effect;
}
