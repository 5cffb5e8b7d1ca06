// The board view's set-up: binding the surface, the piece pictures, texts and
// message boxes. The painting itself is in BoardPaint.cpp.
#include "view/BoardView.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <utility>

#include "core/DataFolders.h"
#include "core/Utf8.h"
#include "view/BoardAnimator.h"
#include "view/BoardPaint.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace {

constexpr const char* kColourNames[2] = {"black", "white"};
constexpr const char* kKindNames[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

// A stored text with its first "%s" replaced by `value`, cut to 255 bytes.
std::string WithValue(const std::string& text, const std::string& value) {
  std::string result = text;
  if (const auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, value);
  return CutUtf8(result, 255);
}

// The picture with every pixel of its bottom-left pixel's colour made
// transparent, the way piece pictures mark their background.
QImage WithTransparentBackground(const QImage& loaded) {
  QImage image = loaded.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  // Premultiplied pictures are the ones the painter draws fastest.
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TBoardView::TBoardView(TImage* surface, TextLookup text)
    : surface_(surface), text_(std::move(text)), animator_(std::make_unique<TBoardAnimator>()) {}

TBoardView::~TBoardView() = default;

TPictureSizes TBoardView::PictureSizes() const {
  TPictureSizes sizes{};
  for (int kind = 0; kind < 6; ++kind)
    for (int colour = 0; colour < 2; ++colour)
      sizes[kind][colour] = {pictures_[kind][colour].width(), pictures_[kind][colour].height()};
  return sizes;
}

bool TBoardView::Busy() const { return animator_->Busy(); }

void TBoardView::AnimateMove(TBoard& board, uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn,
                             uint8_t toRow, int32_t back, uint8_t castling, std::function<void()> done) {
  const std::optional<TAnimation> animation =
      surface_ == nullptr ? std::nullopt
                          : PlanAnimation(geometry, display, board, fromColumn, fromRow, toColumn, toRow,
                                          back, castling, PictureSizes());
  if (!animation) {
    if (done) done();
    return;
  }
  // The board as it stood before the move, with the moving pieces taken off
  // their squares, is the background of every frame.
  DrawPly(board, animation->sourcePly);
  {
    QPainter painter(&surface_->picture());
    const int s = animation->squareSize;
    for (const TPlainSquare& square : animation->plainSquares)
      painter.fillRect(square.corner.x, square.corner.y, s, s, BoardColour(square.colour));
  }
  const QImage background = surface_->picture().copy();
  const auto picture = [this](const TPiece& piece) -> const QImage& {
    return DrawnPicture(piece.kind, piece.colour == kWhite ? 1 : 0);
  };
  const QImage rook = animation->rook ? picture(animation->rook->piece) : QImage();
  animator_->Run(*surface_, background, *animation, picture(animation->piece.piece), rook, std::move(done));
}

void TBoardView::AttachSurface() {
  if (attached_) return;
  if (surface_ == nullptr) {
    // No image given: use the first image control of the program's first window.
    QWidget* form = QApplication::activeWindow();
    if (form == nullptr) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow()) {
          form = widget;
          break;
        }
      }
    }
    if (form == nullptr) {
      ReportFatal("Morvane", "Chybná aplikácia - nebol nájdený formulár!");
      HaltProgram(0);
    }
    surface_ = form->findChild<TImage*>();
    if (surface_ == nullptr) {
      ReportFatal("Morvane", "Chybná aplikácia - nebola nájdená grafická plocha!");
      HaltProgram(0);
    }
  }
  attached_ = true;
  ClearSurface();
}

void TBoardView::ClearSurface() {
  if (surface_ == nullptr) return;
  FitCanvas(*surface_);
  surface_->picture().fill(surface_->palette().color(QPalette::Button));
  surface_->update();
}

void TBoardView::LoadPieces() {
  // The pictures are checked in this order, so the first bad one is reported.
  for (int kind = 0; kind < 6; ++kind) {
    for (int colour = 0; colour < 2; ++colour) {
      const std::string path = std::string("gfx/") + kColourNames[colour] + "_" + kKindNames[kind] + ".bmp";
      // Read from the data folders; a problem names the picture as asked for.
      const QString file = QString::fromStdString(DataFile(path));
      const char* problem = nullptr;
      QImage loaded;
      if (!QFileInfo(file).isFile()) {
        problem = "FCHESS_MSG_NO_BITMAP";
      } else if (!loaded.load(file) || loaded.isNull() || loaded.width() > geometry.squareSize ||
                 loaded.height() > geometry.squareSize) {
        // A file that is not a readable picture cannot be drawn either.
        problem = "FCHESS_MSG_BAD_BITMAP";
      }
      if (problem != nullptr) {
        ReportFatal(Text("GLOBAL_MSG_TITLE_ERROR"), WithValue(Text(problem), path));
        // Start-up is aborted: the settings file must be left as it is.
        ready = false;
        HaltProgram(0);
      }
      pictures_[kind][colour] = WithTransparentBackground(loaded);
      // The sharp picture is optional; one not of twice the size is left out.
      const std::string sharpPath = path.substr(0, path.size() - 4) + "@2x.bmp";
      QImage sharp;
      if (sharp.load(QString::fromStdString(DataFile(sharpPath))) && sharp.size() == 2 * loaded.size()) {
        sharpPictures_[kind][colour] = WithTransparentBackground(sharp);
        sharpPictures_[kind][colour].setDevicePixelRatio(2);
      }
    }
  }
}

const QImage& TBoardView::DrawnPicture(int kind, int colour) const {
  const QImage& sharp = sharpPictures_[kind][colour];
  const bool finer = surface_ != nullptr && surface_->picture().devicePixelRatio() > 1;
  return finer && !sharp.isNull() ? sharp : pictures_[kind][colour];
}

std::string TBoardView::Text(std::string_view key) const { return text_ ? text_(key) : std::string(); }

void TBoardView::ReportFatal(std::string_view title, std::string_view text) {
  KeepStartupMessage(TMessageBox{surface_ != nullptr ? surface_->window() : nullptr, FromUtf8(title),
                                 FromUtf8(text), TMsgIcon::Error});
}

void TBoardView::Checked() {
  if (!display.checkNotice) return;
  const std::string text = Text("FCHESS_MSG_CHESS");
  if (!text.empty() && checkNoticeShown) checkNoticeShown(text);
}

void TBoardView::DrawBoard(const TBoard& board) {
  reviewing = false;
  PaintBoard(board, -1);
}

bool TBoardView::DrawPly(const TBoard& board, int32_t ply) {
  const int32_t last = board.LastPly();
  if (ply > last) return false;
  if (ply >= 0 && ply < last) {
    reviewing = true;
  } else if (GameFacts().running || ply < 0) {
    DrawBoard(board);
    return true;
  }
  // A past position, or the last one of a finished game.
  PaintBoard(board, ply);
  return true;
}

void TBoardView::DrawCaptured(const TBoard& board) {
  // Only once a game has been set up.
  if (display.showCaptured && !board.History().Empty()) PaintCaptured(board);
}
