#include "app/MainUnit.h"
#include "app/MainResume.h"
#include "view/Banner.h"
#include "view/OpponentPanel.h"

#include <chrono>
#include <cstdlib>
#include <initializer_list>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>

#include "app/BoardSettings.h"
#include "app/OhreUnit.h"
#include "app/Sounds.h"
#include "app/Resources.h"
#include "core/FileWrite.h"
#include "net/NetUnit.h"
#include "play/NastaveniaHryUnit.h"
#include "play/PripojitUnit.h"
#include "play/VytvoritUnit.h"
#include "rules/SachUnit.h"
#include "view/BoardPaint.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/NastaveniaUnit.h"

namespace {

constexpr std::array<std::string_view, kButtonSetCount> kButtonSetNames{
    "vytvorit_server", "pripojit_sa", "nastavenia_partie", "nastavenia", "o_hre",
    "odpojit_sa",      "koniec",      "spustit_hru",       "zrusit_hru", "vzdat_sa",
    "ponuknut_remizu", "ulozit_tahy", "nacitat_hru",       "ulozit_hru"};

// The menu: each image with its picture set, its top edge, whether it shows
// at start and what a click on it does. Image_hra's set follows the game
// state. Every image shows its second picture while the pointer is over it.
struct TMenuEntry {
  TImage* TForm1::*image;
  TButtonSet set;
  int top;
  bool visible;
  void (TForm1::*action)();
};

constexpr std::array<TMenuEntry, 12> kMenu{{
    {&TForm1::Image_vytvorit, TButtonSet::vytvorit_server, 16, true, &TForm1::Image_vytvoritClick},
    {&TForm1::Image_hra, TButtonSet::spustit_hru, 16, false, &TForm1::Image_hraClick},
    {&TForm1::Image_pripojit, TButtonSet::pripojit_sa, 72, true, &TForm1::Image_pripojitClick},
    {&TForm1::Image_nastavenia_partie, TButtonSet::nastavenia_partie, 72, false,
     &TForm1::Image_nastavenia_partieClick},
    {&TForm1::Image_remiza, TButtonSet::ponuknut_remizu, 72, false, &TForm1::Image_remizaClick},
    {&TForm1::Image_ulozit_tahy, TButtonSet::ulozit_tahy, 128, false, &TForm1::Image_ulozit_tahyClick},
    {&TForm1::Image_nastavenia, TButtonSet::nastavenia, 194, true, &TForm1::Image_nastaveniaClick},
    {&TForm1::Image_o_hre, TButtonSet::o_hre, 250, true, &TForm1::Image_o_hreClick},
    {&TForm1::Image_nacitat_hru, TButtonSet::nacitat_hru, 317, false, &TForm1::Image_nacitat_hruClick},
    {&TForm1::Image_ulozit_hru, TButtonSet::ulozit_hru, 373, false, &TForm1::Image_ulozit_hruClick},
    {&TForm1::Image_odpojit, TButtonSet::odpojit_sa, 429, false, &TForm1::Image_odpojitClick},
    {&TForm1::Image_koniec, TButtonSet::koniec, 485, true, &TForm1::Image_koniecClick},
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

QLabel* PlaceFormLabel(QWidget* parent, const char* text, int x, int y, int width, int height,
                       Qt::Alignment alignment, bool visible, int pixelHeight = 11, bool bold = false) {
  QLabel* label = PlaceLabel(parent, text, x, y, width, height, alignment);
  if (bold || pixelHeight != 11) label->setFont(ProgramFont(pixelHeight, bold));
  label->setVisible(visible);
  return label;
}

}  // namespace

QString ButtonResourceName(std::string_view language, TButtonSet set) {
  return QString::fromUtf8(std::string(language) + "_tlacitko_" +
                           std::string(kButtonSetNames[static_cast<int>(set)]));
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  InitResources();
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Morvane"));
  setFont(ProgramFont());
  setFixedSize(kWidth, kDesignedHeight);
  move(kDesignedLeft, kDesignedTop);

  Image1 = Place<TImage>(this, 0, 0, 896, 544);
  FitCanvas(*Image1);
  Image1->installEventFilter(this);
  Image2 = Place<TImage>(this, 536, 188, 175, 343);
  Image2->hide();

  Memo_kom = Place<TChatLog>(this, 8, 552, 700, 80);

  Memo_sprava = Place<QTextEdit>(this, 144, 640, 744, 42);
  Memo_sprava->setAcceptRichText(false);
  Memo_sprava->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo_sprava->setEnabled(false);
  // The message line holds at most kMessageLength characters: a longer text
  // (typed or pasted) is cut back before anyone else sees the change.
  connect(Memo_sprava, &QTextEdit::textChanged, this, [this] {
    const QString text = Memo_sprava->toPlainText();
    if (text.size() <= kMessageLength) return;
    const QSignalBlocker blocker(Memo_sprava);
    Memo_sprava->setPlainText(text.left(kMessageLength));
    Memo_sprava->moveCursor(QTextCursor::End);
  });

  Button_odoslat = Place<QPushButton>(this, 8, 658, 128, 24);
  Button_odoslat->setText(QString::fromUtf8("Odoslať"));

  const auto left = Qt::AlignLeft | Qt::AlignVCenter;
  const auto centre = Qt::AlignCenter;
  // As wide as the send button below it, for the nick in the notice.
  Label_pise = PlaceFormLabel(this, "Protihráč píše...", 8, 640, 128, 14, left, false);
  Label_skore = PlaceFormLabel(this, "0 : 0", 544, 27, 125, 36, centre, false, 27, true);
  Label_nick_moj = PlaceFormLabel(this, "", 560, 16, 90, 15, left, false);
  Label_nick_protihrac = PlaceFormLabel(this, "", 568, 59, 90, 14, Qt::AlignRight | Qt::AlignVCenter, false);
  Label_cas_lim_nick_moj = PlaceFormLabel(this, "", 562, 83, 96, 16, centre, true);
  Label_casovy_limit = PlaceFormLabel(this, "", 562, 99, 96, 26, centre, false, 19, true);
  Label_cas_lim_nick_protihrac = PlaceFormLabel(this, "", 560, 139, 98, 16, centre, true);
  Label_casovy_limit_protihrac = PlaceFormLabel(this, "", 562, 155, 96, 26, centre, false, 19, true);
  Label_tah = PlaceFormLabel(this, "Ste na ťahu", 216, 513, 98, 20, left, false, 16, true);
  // The check notice: no box, so that it never sits on the player's clock.
  // It stands left of the turn notice, where only the colour check box of
  // the time between games would be; the review notice takes the right.
  Label_sach = PlaceFormLabel(this, "", 10, 513, 202, 20, Qt::AlignRight | Qt::AlignVCenter, false, 16, true);
  {
    QPalette palette = Label_sach->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    Label_sach->setPalette(palette);
  }
  // Beside the turn notice, in the blue that marks the shown move in the
  // move list; two lines at most.
  Label_prehlad = PlaceFormLabel(this, "Staršia pozícia: kliknutím na šachovnicu sa vrátite", 322, 506, 212,
                                 32, left, false, 11, true);
  Label_prehlad->setWordWrap(true);
  {
    QPalette palette = Label_prehlad->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label_prehlad->setPalette(palette);
  }
  // Beside the chat log: who the opponent is and what the link is worth.
  opponentPanel_ = Place<TOpponentPanel>(this, 714, 552, 174, 80);
  connect(opponentPanel_, &TOpponentPanel::codesMatch, this, &TForm1::CodesMatchClick);
  // Beside the opponent's nick, where the chat cannot reach.
  opponentMark_ = PlaceFormLabel(this, "", 661, 58, 16, 16, centre, false);
  // Over the top of the board: a link that may not be who it says.
  trustBanner_ = new TBanner(this);
  connect(trustBanner_, &TBanner::clicked, trustBanner_, &QWidget::hide);
  // Over the board while a lost link is restored.
  Panel_spojenie = new TBanner(this);
  connect(Panel_spojenie, &TBanner::clicked, this, &TForm1::Panel_spojenieClick);

  CheckBox_farba_kamenov = Place<QCheckBox>(this, 10, 522, 149, 17);
  CheckBox_farba_kamenov->setText(QString::fromUtf8("Biele kamene budem mať ja"));
  // The box draws its own background, so its text reads alike on whatever
  // the board area shows beneath it.
  CheckBox_farba_kamenov->setAutoFillBackground(true);
  CheckBox_farba_kamenov->hide();

  auto* singleClicks = new TSingleClickFilter(this);
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = Place<TImage>(this, kMenuLeft, entry.top, TTlacitko::kWidth, TTlacitko::kHeight);
    image->installEventFilter(singleClicks);
    image->setCursor(Qt::PointingHandCursor);
    image->setVisible(entry.visible);
    this->*entry.image = image;
  }

  const auto makeTimer = [this](int interval) {
    auto* timer = new QTimer(this);
    timer->setInterval(interval);
    return timer;
  };
  Timer1 = makeTimer(100);
  Timer2 = makeTimer(30);
  Timer3 = makeTimer(1000);
  Timer4 = makeTimer(1500);

  // Menu events: one click runs the entry's action; hovering shows the lit
  // picture.
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    connect(image, &TImage::clicked, this, entry.action);
    connect(image, &TImage::mouseEnter, this, [this, image] { ShowButtonPicture(image, 2); });
    connect(image, &TImage::mouseLeave, this, [this, image] { ShowButtonPicture(image, 1); });
  }

  connect(Image2, &TImage::mouseDown, this,
          [this](Qt::MouseButton, Qt::MouseButtons, int x, int y) { Image2MouseDown(x, y); });
  connect(Image2, &TImage::mouseMove, this, &TForm1::Image2MouseMove);
  connect(Image2, &TImage::mouseLeave, this, &TForm1::Image2MouseLeave);

  connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
  ConnectChat();
  ConnectDispatcher();

  // The dialogs belong to this window and reach it through the interfaces it
  // implements, never through a global.
  Form2 = new TForm2(*this, this);
  Form3 = new TForm3(*this, this);
  Form4 = new TForm4(*this, this);
  Form5 = new TForm5(this);
  Form6 = new TForm6(this);
  // The connection texts and the game settings are taken when their dialog
  // closes.
  for (QDialog* dialog : std::initializer_list<QDialog*>{Form2, Form3, Form6})
    connect(dialog, &QDialog::finished, this, &TForm1::SettingsChanged);
  ConnectBoard();
  ConnectClocks();
  ConnectSaved();

  FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

std::array<TImage*, 12> TForm1::MenuImages() const {
  std::array<TImage*, 12> images{};
  for (std::size_t i = 0; i < kMenu.size(); ++i) images[i] = this->*kMenu[i].image;
  return images;
}

// ---- Start-up and exit ----

void TForm1::FormCreate() {
  // Only the board area and the menu show; the chat area stays out of view
  // until a connection opens it.
  setFixedSize(kWidth, kClosedHeight);
  std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The board area covers the window, so its first paint is the window's.
  if (watched == Image1 && event->type() == QEvent::Paint && !painted_ && shown_) {
    painted_ = true;
    Image1->removeEventFilter(this);
    // Let the painted picture reach the screen first.
    QTimer::singleShot(0, this, [this] { emit firstPainted(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::FormShow() {
  if (!ReadSettings()) return;
  Identity();
  ShowTrustState();
  moveList = std::make_unique<TMoveList>(*board, *Image2, [this](std::string_view key) { return Text(key); });
  moveList->SetCapacity(board->showCaptured);
  DrawMenuBackground();
}

bool TForm1::ReadSettings() {
  const std::optional<std::string> joined = ReadJoinedFile(kSettingsFileName);
  if (joined) {
    ReadShellSettings(*joined, settings);
    // The window still stands at its designed place; the file may move
    // either edge. (While the window is being shown its frame position is
    // not settled yet, so it is not read back here.)
    if (settings.windowX || settings.windowY)
      move(settings.windowX.value_or(kDesignedLeft), settings.windowY.value_or(kDesignedTop));
  }
  // The language comes before the board: the board's picture checks report
  // in translated texts.
  fallbackFlag = false;
  const bool loaded = LoadLanguage(joined ? settings.language : std::string("en"));
  startupFlag = false;
  if (!loaded) return false;  // no translation at all: the window is closing

  boardView = std::make_unique<TBoardView>(Image1, [this](std::string_view key) { return Text(key); });
  boardView->checkNoticeShown = [this](std::string_view text) { ShowCheckNotice(text); };
  board = new TSachovnica(boardView.get());
  CreateMatch();
  match->SetClocks(this);
  if (joined && !joined->empty()) {
    TBoardSettings boardSettings = BoardSettingsOf(*board);
    ReadBoardSettings(*joined, boardSettings);
    ApplyBoardSettings(boardSettings, *board);
  }
  boardView->painted = [this](int32_t ply) { BoardPainted(ply); };
  // Nothing is written at start: the first change writes the file.
  settings.language = language;
  writtenSettings_ = FormatSettings(settings, BoardSettingsOf(*board), x(), y());
  return true;
}

bool TForm1::WriteSettings() {
  settings.language = language;
  const std::string text = FormatSettings(settings, BoardSettingsOf(*board), x(), y());
  if (!WriteFileAtomically(kSettingsFileName, text, false)) return false;
  writtenSettings_ = text;
  return true;
}

void TForm1::SettingsChanged() {
  // Not before start-up has read the file, nor after it was cut short.
  if (board == nullptr || !board->ready || writtenSettings_.empty()) return;
  settings.language = language;
  if (FormatSettings(settings, BoardSettingsOf(*board), x(), y()) == writtenSettings_) return;
  // A file that cannot be written now is tried again at the next change
  // and when the program closes.
  WriteSettings();
}

void TForm1::FormDestroy() {
  Timer1->stop();
  Timer2->stop();
  Timer3->stop();
  Timer4->stop();
  if (board != nullptr && board->ready) {
    // A settings file that cannot be written must not keep the program from
    // ending; the settings of this run are lost then.
    WriteSettings();
  }
  // A standing connection is closed the way the user closes it, so the peer
  // is told.
  StopWatching();
  if (connection) connection->Disconnect();
  for (TTlacitko& button : buttons) button = TTlacitko();
  moveList.reset();
  match.reset();
  delete board;
  board = nullptr;
  boardView.reset();
}

// ---- Menu ----

TButtonSet TForm1::GameButtonSet() const {
  if (board == nullptr || !board->localStarted) return TButtonSet::spustit_hru;
  return board->opponentStarted ? TButtonSet::vzdat_sa : TButtonSet::zrusit_hru;
}

const TTlacitko& TForm1::ButtonOf(const TImage* image) const {
  if (image == Image_hra) return buttons[static_cast<int>(GameButtonSet())];
  for (const TMenuEntry& entry : kMenu)
    if (this->*entry.image == image) return buttons[static_cast<int>(entry.set)];
  static const TTlacitko kNone;
  return kNone;
}

void TForm1::ShowButtonPicture(TImage* image, int index) {
  if (image->isHidden()) return;
  image->setPicture(ButtonOf(image).Picture(index));
}

void TForm1::LoadButtonPictures(const std::string& code) {
  for (int set = 0; set < kButtonSetCount; ++set)
    buttons[set].Load(ButtonResourceName(code, static_cast<TButtonSet>(set)));
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    FitCanvas(*image);
    image->setPicture(ButtonOf(image).Picture(1));
  }
}

void TForm1::DrawMenuBackground() {
  const QImage background(ResourcePath(QStringLiteral("pozadie")));
  FitCanvas(*Image1);
  QPainter painter(&Image1->picture());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, Image1->width(), Image1->height()), background);
  painter.end();
  Image1->update();
}

void TForm1::Image2MouseDown(int x, int y) {
  if (!moveList || board == nullptr) return;
  moveList->Image2MouseDown(x, y);
  // An earlier half-move than the last one is on the board now, or still.
  if (board->reviewing && moveList->ViewedPly() < board->LastPly()) Label_prehlad->show();
}

void TForm1::Image2MouseMove(int x, int y) {
  if (moveList) moveList->Image2MouseMove(x, y);
}

void TForm1::Image2MouseLeave() {
  if (moveList) moveList->Image2MouseLeave();
}

void TForm1::Image_vytvoritClick() {
  if (!Image_vytvorit->isHidden()) OpenDialog(Form2);
}

void TForm1::Image_pripojitClick() {
  if (!Image_pripojit->isHidden()) OpenDialog(Form3);
}

void TForm1::Image_nastaveniaClick() {
  if (!Image_nastavenia->isHidden()) OpenDialog(Form4);
}

void TForm1::Image_o_hreClick() {
  if (!Image_o_hre->isHidden()) OpenDialog(Form5);
}

void TForm1::Image_koniecClick() {
  if (!Image_koniec->isHidden()) close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (leaving_ || !match || match->State() != TMatchState::Running) {
    QWidget::closeEvent(event);
    return;
  }
  // A running game: asked first, and kept in a file as the other side keeps it.
  event->ignore();
  ConfirmLeavingGame([this] {
    SaveInterruptedGame();
    leaving_ = true;
    close();
  });
}

// ---- Chat area ----

void TForm1::Timer2Timer() {
  // Opens in steps of 10 from 542 to 692, shuts from 692 to 542; changing the
  // flag midway turns the slide round at the current height.
  const int h = height();
  if (chatArea && h <= kDesignedHeight - 10)
    setFixedSize(kWidth, h + 10);
  else if (!chatArea && h >= kClosedHeight + 10)
    setFixedSize(kWidth, h - 10);
  else
    Timer2->stop();
  repaint();
}
