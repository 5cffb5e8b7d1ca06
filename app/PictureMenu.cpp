#include "app/PictureMenu.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>

#include "view/BoardPaint.h"
#include "view/FormKit.h"
#include "view/Image.h"

namespace {

// The translation keys of the sets' names, in the order of TButtonSet.
constexpr std::array<std::string_view, kButtonSetCount> kButtonSetTextKeys{
    "FMAIN_MENU_CREATE_SERVER", "FMAIN_MENU_JOIN",       "FMAIN_MENU_GAME_SETTINGS",
    "FMAIN_MENU_SETTINGS",      "FMAIN_MENU_ABOUT",      "FMAIN_MENU_DISCONNECT",
    "FMAIN_MENU_QUIT",          "FMAIN_MENU_START_GAME", "FMAIN_MENU_CANCEL_GAME",
    "FMAIN_MENU_RESIGN",        "FMAIN_MENU_OFFER_DRAW", "FMAIN_MENU_EXPORT_MOVES",
    "FMAIN_MENU_LOAD_GAME",     "FMAIN_MENU_SAVE_GAME"};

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
  const char* key;  // the window's key for the entry
};

constexpr std::array<TMenuEntry, TPictureMenu::kEntries> kMenu{{
    {&TPictureMenu::createServer, TButtonSet::CreateServer, 16, true, &TMenuHost::CreateServerClick,
     "Ctrl+N"},
    {&TPictureMenu::game, TButtonSet::StartGame, 16, false, &TMenuHost::GameClick, "Ctrl+G"},
    {&TPictureMenu::join, TButtonSet::Join, 72, true, &TMenuHost::JoinClick, "Ctrl+J"},
    {&TPictureMenu::gameSettings, TButtonSet::GameSettings, 72, false, &TMenuHost::GameSettingsClick,
     "Ctrl+T"},
    {&TPictureMenu::draw, TButtonSet::OfferDraw, 72, false, &TMenuHost::DrawClick, "Ctrl+D"},
    {&TPictureMenu::exportMoves, TButtonSet::ExportMoves, 128, false, &TMenuHost::ExportClick, "Ctrl+E"},
    {&TPictureMenu::settings, TButtonSet::Settings, 194, true, &TMenuHost::SettingsClick, "Ctrl+P"},
    {&TPictureMenu::about, TButtonSet::About, 250, true, &TMenuHost::AboutClick, "F1"},
    {&TPictureMenu::load, TButtonSet::LoadGame, 317, false, &TMenuHost::LoadClick, "Ctrl+O"},
    {&TPictureMenu::save, TButtonSet::SaveGame, 373, false, &TMenuHost::SaveClick, "Ctrl+S"},
    {&TPictureMenu::disconnect, TButtonSet::Disconnect, 429, false, &TMenuHost::DisconnectClick, "Ctrl+W"},
    {&TPictureMenu::quit, TButtonSet::Quit, 485, true, &TMenuHost::QuitClick, "Ctrl+Q"},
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
  // One click runs the entry's action; hovering shows the lit picture. The
  // entry's key runs it too, and so do Enter and Space while it has the
  // keyboard (Tab gives it, with a frame; a click leaves the keyboard where
  // it is).
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    QObject::connect(image, &TImage::clicked, &window, [this, action = entry.action] { (host_.*action)(); });
    QObject::connect(image, &TImage::mouseEnter, &window, [this, image] { ShowPicture(image, 2); });
    QObject::connect(image, &TImage::mouseLeave, &window, [this, image] { ShowPicture(image, 1); });
    image->setFocusPolicy(Qt::TabFocus);
    image->setFocusFrame(true);
    QObject::connect(image, &TImage::keyPressed, &window,
                     [this, image, action = entry.action](QKeyEvent* event) {
                       if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
                         return;
                       if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter &&
                           event->key() != Qt::Key_Space)
                         return;
                       event->accept();
                       Run(image, action);
                     });
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.key)), &window);
    QObject::connect(shortcut, &QShortcut::activated, &window,
                     [this, image, action = entry.action] { Run(image, action); });
  }
}

void TPictureMenu::Run(TImage* image, void (TMenuHost::*action)()) {
  // Each action looks at whether its entry shows; a hidden one does nothing.
  if (!image->isHidden()) (host_.*action)();
}

void TPictureMenu::NameEntries() {
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    const TButtonSet set = image == game ? host_.GameButtonSet() : entry.set;
    const QString name = QString::fromStdString(host_.Text(kButtonSetTextKeys[static_cast<int>(set)]));
    const QString key = QKeySequence(QString::fromLatin1(entry.key)).toString(QKeySequence::NativeText);
    image->setAccessibleName(name);
    image->setToolTip(name.isEmpty() ? key : name + QStringLiteral(" (") + key + QStringLiteral(")"));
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
