#include "app/PictureMenu.h"

#include <QEvent>

#include "view/BoardPaint.h"
#include "view/FormKit.h"
#include "view/Image.h"

namespace {

constexpr std::array<std::string_view, kButtonSetCount> kButtonSetNames{
    "vytvorit_server", "pripojit_sa", "nastavenia_partie", "nastavenia", "o_hre",
    "odpojit_sa",      "koniec",      "spustit_hru",       "zrusit_hru", "vzdat_sa",
    "ponuknut_remizu", "ulozit_tahy", "nacitat_hru",       "ulozit_hru"};

// The menu: each image with its picture set, its top edge, whether it shows
// at start and what a click on it does. The game entry's set follows the
// game state. Every image shows its second picture while the pointer is over
// it.
struct TMenuEntry {
  TImage* TPictureMenu::*image;
  TButtonSet set;
  int top;
  bool visible;
  void (TMenuHost::*action)();
};

constexpr std::array<TMenuEntry, TPictureMenu::kEntries> kMenu{{
    {&TPictureMenu::createServer, TButtonSet::CreateServer, 16, true, &TMenuHost::CreateServerClick},
    {&TPictureMenu::game, TButtonSet::StartGame, 16, false, &TMenuHost::GameClick},
    {&TPictureMenu::join, TButtonSet::Join, 72, true, &TMenuHost::JoinClick},
    {&TPictureMenu::gameSettings, TButtonSet::GameSettings, 72, false, &TMenuHost::GameSettingsClick},
    {&TPictureMenu::draw, TButtonSet::OfferDraw, 72, false, &TMenuHost::DrawClick},
    {&TPictureMenu::exportMoves, TButtonSet::ExportMoves, 128, false, &TMenuHost::ExportClick},
    {&TPictureMenu::settings, TButtonSet::Settings, 194, true, &TMenuHost::SettingsClick},
    {&TPictureMenu::about, TButtonSet::About, 250, true, &TMenuHost::AboutClick},
    {&TPictureMenu::load, TButtonSet::LoadGame, 317, false, &TMenuHost::LoadClick},
    {&TPictureMenu::save, TButtonSet::SaveGame, 373, false, &TMenuHost::SaveClick},
    {&TPictureMenu::disconnect, TButtonSet::Disconnect, 429, false, &TMenuHost::DisconnectClick},
    {&TPictureMenu::quit, TButtonSet::Quit, 485, true, &TMenuHost::QuitClick},
}};
constexpr int kMenuLeft = 720;

// A double click on a picture button counts as one click: the second press
// of the pair and the release after it are taken away. Otherwise a double
// click on Start game would start and withdraw the request at once, and one
// on Offer draw would send two offers.
class TSingleClickFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonDblClick:
        doubleClicked_ = watched;
        return true;
      case QEvent::MouseButtonRelease:
        if (watched == doubleClicked_) {
          doubleClicked_ = nullptr;
          return true;
        }
        break;
      case QEvent::MouseButtonPress:
        doubleClicked_ = nullptr;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QObject* doubleClicked_ = nullptr;
};

}  // namespace

QString ButtonResourceName(std::string_view language, TButtonSet set) {
  return QString::fromUtf8(std::string(language) + "_tlacitko_" +
                           std::string(kButtonSetNames[static_cast<int>(set)]));
}

TPictureMenu::TPictureMenu(QWidget& window, TMenuHost& host) : host_(host) {
  auto* singleClicks = new TSingleClickFilter(&window);
  for (const TMenuEntry& entry : kMenu) {
    TImage* image =
        Place<TImage>(&window, kMenuLeft, entry.top, TPictureButton::kWidth, TPictureButton::kHeight);
    image->installEventFilter(singleClicks);
    image->setCursor(Qt::PointingHandCursor);
    image->setVisible(entry.visible);
    this->*entry.image = image;
  }
  // One click runs the entry's action; hovering shows the lit picture.
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    QObject::connect(image, &TImage::clicked, &window, [this, action = entry.action] { (host_.*action)(); });
    QObject::connect(image, &TImage::mouseEnter, &window, [this, image] { ShowPicture(image, 2); });
    QObject::connect(image, &TImage::mouseLeave, &window, [this, image] { ShowPicture(image, 1); });
  }
}

std::array<TImage*, TPictureMenu::kEntries> TPictureMenu::Images() const {
  std::array<TImage*, kEntries> images{};
  for (std::size_t i = 0; i < kMenu.size(); ++i) images[i] = this->*kMenu[i].image;
  return images;
}

const TPictureButton& TPictureMenu::ButtonOf(const TImage* image) const {
  if (image == game) return buttons[static_cast<int>(host_.GameButtonSet())];
  for (const TMenuEntry& entry : kMenu)
    if (this->*entry.image == image) return buttons[static_cast<int>(entry.set)];
  static const TPictureButton kNone;
  return kNone;
}

void TPictureMenu::ShowPicture(TImage* image, int index) {
  if (image->isHidden()) return;
  image->setPicture(ButtonOf(image).Picture(index));
}

void TPictureMenu::LoadPictures(const std::string& code) {
  for (int set = 0; set < kButtonSetCount; ++set)
    buttons[set].Load(ButtonResourceName(code, static_cast<TButtonSet>(set)));
  ShowPictures();
}

void TPictureMenu::ShowPictures() {
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    FitCanvas(*image);
    image->setPicture(ButtonOf(image).Picture(1));
  }
}

void TPictureMenu::ClearPictures() {
  for (TPictureButton& button : buttons) button = TPictureButton();
}
