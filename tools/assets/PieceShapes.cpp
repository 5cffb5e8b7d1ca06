#include "assets/PieceShapes.h"

#include <QLinearGradient>
#include <QPainterPathStroker>

#include <array>

namespace assets {
namespace {

constexpr double kMid = 50.0;

QPainterPath Box(double x0, double y0, double x1, double y1, double radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), radius, radius);
  return path;
}

QPainterPath CentredBox(double halfWidth, double y0, double y1, double radius) {
  return Box(kMid - halfWidth, y0, kMid + halfWidth, y1, radius);
}

QPainterPath Disc(double cx, double cy, double r) {
  QPainterPath path;
  path.addEllipse(QPointF(cx, cy), r, r);
  return path;
}

// A symmetric body whose sides curve inwards between a narrow top and a wider
// bottom: the turned stem of a Staunton piece. `waist` pulls the sides in.
QPainterPath Stem(double topHalf, double topY, double bottomHalf, double bottomY, double waist) {
  QPainterPath path;
  const double h = bottomY - topY;
  path.moveTo(kMid - topHalf, topY);
  path.lineTo(kMid + topHalf, topY);
  path.cubicTo(kMid + topHalf - waist, topY + h * 0.45, kMid + bottomHalf - waist * 0.2, bottomY - h * 0.25,
               kMid + bottomHalf, bottomY);
  path.lineTo(kMid - bottomHalf, bottomY);
  path.cubicTo(kMid - bottomHalf + waist * 0.2, bottomY - h * 0.25, kMid - topHalf + waist, topY + h * 0.45,
               kMid - topHalf, topY);
  path.closeSubpath();
  return path;
}

// The two-tier foot every piece stands on: a ring over a wider plinth.
void AddBase(PieceShape& shape, double halfWidth, double ringTop) {
  shape.parts.push_back(CentredBox(halfWidth - 5.5, ringTop, 89.0, 3.0));
  shape.parts.push_back(CentredBox(halfWidth, 86.5, 96.0, 3.5));
}

// A flat collar (the ring under the head of pawn, bishop, queen and king).
QPainterPath Collar(double halfWidth, double y0, double y1) {
  return CentredBox(halfWidth, y0, y1, (y1 - y0) / 2.0);
}

PieceShape Pawn() {
  PieceShape shape;
  shape.parts.push_back(Disc(kMid, 36.5, 13.0));
  shape.parts.push_back(Stem(9.0, 52.0, 21.0, 81.0, 6.0));
  shape.parts.push_back(Collar(15.5, 49.0, 56.0));
  AddBase(shape, 27.0, 79.0);
  return shape;
}

PieceShape Rook() {
  PieceShape shape;
  // Body, widening slightly towards the foot.
  shape.parts.push_back(Stem(16.0, 36.0, 20.5, 80.0, 2.0));
  // The top with three merlons.
  QPainterPath top;
  const double y0 = 13.0, notch = 22.5, y1 = 34.0;
  top.moveTo(27.0, y1);
  top.lineTo(27.0, y0);
  top.lineTo(38.0, y0);
  top.lineTo(38.0, notch);
  top.lineTo(44.5, notch);
  top.lineTo(44.5, y0);
  top.lineTo(55.5, y0);
  top.lineTo(55.5, notch);
  top.lineTo(62.0, notch);
  top.lineTo(62.0, y0);
  top.lineTo(73.0, y0);
  top.lineTo(73.0, y1);
  top.closeSubpath();
  shape.parts.push_back(top);
  shape.parts.push_back(Collar(22.0, 32.5, 39.5));
  AddBase(shape, 31.0, 77.0);
  return shape;
}

PieceShape Bishop() {
  PieceShape shape;
  shape.parts.push_back(Disc(kMid, 11.5, 5.0));
  // The mitre: a pointed oval.
  QPainterPath mitre;
  mitre.moveTo(kMid, 15.0);
  mitre.cubicTo(kMid + 9.0, 21.0, kMid + 16.5, 31.0, kMid + 15.0, 40.0);
  mitre.cubicTo(kMid + 14.0, 46.5, kMid + 9.0, 50.0, kMid, 50.0);
  mitre.cubicTo(kMid - 9.0, 50.0, kMid - 14.0, 46.5, kMid - 15.0, 40.0);
  mitre.cubicTo(kMid - 16.5, 31.0, kMid - 9.0, 21.0, kMid, 15.0);
  mitre.closeSubpath();
  shape.parts.push_back(mitre);
  shape.parts.push_back(Stem(8.5, 55.0, 20.5, 80.0, 5.0));
  shape.parts.push_back(Collar(16.5, 48.0, 55.0));
  shape.parts.push_back(Collar(13.0, 54.0, 59.0));
  AddBase(shape, 30.0, 78.0);
  // The slit of the mitre.
  QPainterPath slit;
  slit.moveTo(kMid + 8.5, 24.5);
  slit.lineTo(kMid - 2.0, 36.0);
  shape.details.push_back(slit);
  return shape;
}

// A crown body shared by queen and king: a cup that flares from a narrow
// band up to its rim.
QPainterPath Cup(double rimHalf, double rimY, double footHalf, double footY) {
  QPainterPath path;
  path.moveTo(kMid - footHalf, footY);
  path.cubicTo(kMid - footHalf - 1.0, footY - 10.0, kMid - rimHalf + 3.0, rimY + 10.0, kMid - rimHalf, rimY);
  path.lineTo(kMid + rimHalf, rimY);
  path.cubicTo(kMid + rimHalf - 3.0, rimY + 10.0, kMid + footHalf + 1.0, footY - 10.0, kMid + footHalf,
               footY);
  path.closeSubpath();
  return path;
}

PieceShape Queen() {
  PieceShape shape;
  // The coronet: five points, each tipped with a ball, dipping between them.
  const std::array<QPointF, 5> tips = {QPointF(19.0, 20.0), QPointF(33.5, 13.0), QPointF(kMid, 9.5),
                                       QPointF(66.5, 13.0), QPointF(81.0, 20.0)};
  QPainterPath crown;
  crown.moveTo(37.5, 47.0);
  crown.lineTo(tips[0]);
  for (size_t i = 1; i < tips.size(); ++i) {
    const QPointF a = tips[i - 1], b = tips[i];
    const QPointF dip((a.x() + b.x()) / 2.0, std::max(a.y(), b.y()) + 15.0);
    crown.quadTo(dip, b);
  }
  crown.lineTo(62.5, 47.0);
  crown.closeSubpath();
  shape.parts.push_back(crown);
  for (const QPointF& tip : tips) shape.parts.push_back(Disc(tip.x(), tip.y(), 4.6));
  shape.parts.push_back(Stem(9.0, 54.0, 21.0, 80.0, 5.5));
  shape.parts.push_back(Collar(17.5, 44.0, 51.0));
  shape.parts.push_back(Collar(13.5, 50.0, 56.0));
  AddBase(shape, 31.0, 78.0);
  return shape;
}

PieceShape King() {
  PieceShape shape;
  // The cross.
  QPainterPath cross;
  cross.addRect(QRectF(QPointF(46.8, 1.5), QPointF(53.2, 19.0)));
  cross.addRect(QRectF(QPointF(41.5, 6.0), QPointF(58.5, 12.0)));
  cross.setFillRule(Qt::WindingFill);
  shape.parts.push_back(cross.simplified());
  // The crown: a cup with a domed top.
  QPainterPath crown = Cup(20.5, 27.0, 12.5, 47.0);
  QPainterPath dome;
  dome.moveTo(kMid - 20.5, 27.5);
  dome.cubicTo(kMid - 18.0, 14.5, kMid + 18.0, 14.5, kMid + 20.5, 27.5);
  dome.closeSubpath();
  shape.parts.push_back(crown.united(dome).simplified());
  shape.parts.push_back(Stem(9.0, 54.0, 21.0, 80.0, 5.5));
  shape.parts.push_back(Collar(17.5, 44.0, 51.0));
  shape.parts.push_back(Collar(13.5, 50.0, 56.0));
  AddBase(shape, 31.0, 78.0);
  // The band across the crown.
  QPainterPath band;
  band.moveTo(kMid - 19.0, 28.5);
  band.cubicTo(kMid - 8.0, 32.5, kMid + 8.0, 32.5, kMid + 19.0, 28.5);
  shape.details.push_back(band);
  return shape;
}

PieceShape Knight() {
  PieceShape shape;
  // The horse's head, facing left.
  QPainterPath head;
  head.moveTo(27.0, 80.0);                           // front of the chest
  head.cubicTo(29.0, 70.0, 36.0, 63.0, 42.0, 55.0);  // neck up to the throat
  head.cubicTo(37.0, 56.0, 30.5, 58.5, 25.0, 60.0);  // under the jaw
  head.cubicTo(21.0, 61.0, 16.5, 60.5, 15.5, 57.0);  // chin
  head.cubicTo(13.0, 54.0, 12.5, 49.0, 16.0, 46.0);  // muzzle
  head.cubicTo(21.0, 40.0, 27.0, 30.0, 34.0, 22.0);  // nose up the forehead
  head.cubicTo(37.0, 18.5, 40.0, 16.0, 43.0, 14.0);  // brow
  head.lineTo(45.0, 6.0);                            // ear
  head.cubicTo(48.0, 7.5, 51.0, 10.0, 52.5, 13.0);   // back of the ear
  head.cubicTo(66.0, 15.0, 77.0, 27.0, 79.0, 45.0);  // crest of the mane
  head.cubicTo(80.5, 58.0, 78.0, 70.0, 75.5, 80.0);  // back of the neck
  head.closeSubpath();
  shape.parts.push_back(head);
  AddBase(shape, 31.0, 78.0);
  // The mane's edge and the cheek.
  QPainterPath mane;
  mane.moveTo(53.0, 17.0);
  mane.cubicTo(63.0, 24.0, 68.0, 38.0, 67.5, 52.0);
  mane.cubicTo(67.0, 62.0, 65.0, 70.0, 63.0, 77.0);
  shape.details.push_back(mane);
  QPainterPath mouth;
  mouth.moveTo(16.0, 54.0);
  mouth.lineTo(23.0, 54.5);
  shape.details.push_back(mouth);
  shape.marks.push_back(Disc(37.0, 28.0, 3.0));  // eye
  shape.marks.push_back(Disc(20.5, 46.5, 1.9));  // nostril
  return shape;
}

}  // namespace

QPainterPath PieceShape::Silhouette() const {
  QPainterPath all;
  for (const QPainterPath& part : parts) all = all.united(part);
  return all.simplified();
}

const PieceShape& ShapeOf(int kind) {
  static const std::array<PieceShape, 6> shapes = {Pawn(), Knight(), Bishop(), Rook(), Queen(), King()};
  return shapes.at(static_cast<size_t>(kind));
}

void PaintPiece(QPainter& painter, int kind, const PieceStyle& style) {
  const PieceShape& shape = ShapeOf(kind);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);

  QLinearGradient fill(QPointF(0.0, 0.0), QPointF(0.0, 100.0));
  fill.setColorAt(0.0, style.fillTop);
  fill.setColorAt(1.0, style.fillBottom);

  QPen outline(style.outline, style.outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  for (const QPainterPath& part : shape.parts) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(part);
    if (style.sheen.alpha() > 0) {
      // A highlight on the left of the part, as if lit from the upper left.
      const QRectF box = part.boundingRect();
      QLinearGradient sheen(box.topLeft(), box.topRight());
      QColor clear = style.sheen;
      clear.setAlpha(0);
      sheen.setColorAt(0.0, clear);
      sheen.setColorAt(0.22, style.sheen);
      sheen.setColorAt(0.5, clear);
      painter.setBrush(sheen);
      painter.drawPath(part);
    }
    if (style.rimWidth > 0.0) {
      // Light band just inside the dark edge: clip to the part and stroke
      // its border twice, wide in the rim colour, narrower in the outline.
      painter.save();
      painter.setClipPath(part, Qt::IntersectClip);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(style.rim, style.outlineWidth + 2.0 * style.rimWidth, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
      painter.drawPath(part);
      painter.setPen(outline);
      painter.drawPath(part);
      painter.restore();
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outline);
    painter.drawPath(part);
  }

  painter.setPen(QPen(style.detail, style.detailWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  for (const QPainterPath& line : shape.details) painter.drawPath(line);
  painter.setPen(Qt::NoPen);
  painter.setBrush(style.detail);
  for (const QPainterPath& mark : shape.marks) painter.drawPath(mark);
  painter.restore();
}

}  // namespace assets
