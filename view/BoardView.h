// TBoardView: the windows' side of the board object. It paints the board, the
// pieces and the captured pieces onto the main window's board image (Image1),
// owns the twelve piece pictures, and shows the board's message boxes with
// translated texts.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <QImage>

#include "rules/SachUnit.h"

class TImage;

class TBoardView : public TSachovnicaHost {
 public:
  // Looks up a translated text by its key in the current language.
  using TextLookup = std::function<std::string(std::string_view key)>;

  // `surface` is the image drawn on; with none, AttachSurface looks for the
  // main window's first image control.
  TBoardView(TImage* surface, TextLookup text);

  void AttachSurface(TSachovnica& board) override;
  void ClearSurface(TSachovnica& board) override;
  void LoadPieces(TSachovnica& board) override;
  void PaintBoard(TSachovnica& board, int32_t ply) override;
  void PaintCaptured(TSachovnica& board) override;
  std::string Text(std::string_view key) const override;
  void ShowMessage(std::string_view title, std::string_view text, TMsgIcon icon) override;

  TImage* surface() const { return surface_; }
  // The picture of a piece (kind 0..5, colour 0 black / 1 white), with its
  // transparent colour already made transparent.
  const QImage& Picture(int kind, int colour) const { return pictures_[kind][colour]; }

 private:
  TImage* surface_;
  TextLookup text_;
  std::array<std::array<QImage, 2>, 6> pictures_;
};
