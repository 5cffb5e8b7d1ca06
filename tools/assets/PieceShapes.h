// The drawings of the six chess pieces, Staunton-like, in a 100 x 100 design
// box (x to the right, y downwards, the base standing on y = 96). The piece
// pictures, the icon's bishop, the pieces in the about-box picture and the
// silhouettes of the menu background are all painted from these shapes.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace assets {

struct PieceShape {
  // Closed parts, painted in this order, each filled and outlined, so a later
  // part lies over the earlier ones and its outline shows where they meet.
  std::vector<QPainterPath> parts;
  // Open lines inside the piece (the bishop's slit, the knight's mane).
  std::vector<QPainterPath> details;
  // Small filled marks (the knight's eye and nostril).
  std::vector<QPainterPath> marks;
  // Everything together: the outline of the whole piece.
  QPainterPath Silhouette() const;
};

// kind 0..5: pawn, knight, bishop, rook, queen, king.
const PieceShape& ShapeOf(int kind);

struct PieceStyle {
  QColor fillTop, fillBottom;  // vertical gradient of the body
  QColor outline;              // the outer edge of every part
  QColor detail;               // the inner lines and marks
  double outlineWidth = 3.6;   // in design units
  double detailWidth = 2.6;
  // A light line just inside each part's edge (0: none), for dark pieces.
  QColor rim;
  double rimWidth = 0.0;
  // A soft highlight along the left of each part (alpha 0: none).
  QColor sheen = QColor(255, 255, 255, 0);
};

// Paints the piece into the painter's current coordinate system, where the
// design box is 0..100 in both directions.
void PaintPiece(QPainter& painter, int kind, const PieceStyle& style);

}  // namespace assets
