// The program's resources: the golden-bishop icon, the 28 menu buttons, the
// menu background and the picture of an open chess box for the about box.
// All share one palette: aubergine and violet, ivory, and gold.
#include "assets/Assets.h"
#include "assets/PieceShapes.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace assets {

const ButtonSet kButtonSets[14] = {
    {"vytvorit_server", "Create server", "Vytvoriť server"},
    {"pripojit_sa", "Join game", "Pripojiť sa"},
    {"nastavenia_partie", "Game settings", "Nastavenia partie"},
    {"nastavenia", "Settings", "Nastavenia"},
    {"o_hre", "About", "O hre"},
    {"odpojit_sa", "Disconnect", "Odpojiť sa"},
    {"koniec", "Quit", "Koniec"},
    {"spustit_hru", "Start game", "Spustiť hru"},
    {"zrusit_hru", "Cancel game", "Zrušiť hru"},
    {"vzdat_sa", "Resign", "Vzdať sa"},
    {"ponuknut_remizu", "Offer draw", "Ponúknuť remízu"},
    {"ulozit_tahy", "Export moves", "Uložiť ťahy"},
    {"nacitat_hru", "Load game", "Načítať hru"},
    {"ulozit_hru", "Save game", "Uložiť hru"},
};

namespace {

using namespace palette;

constexpr int kButtonWidth = 165;
constexpr int kButtonHeight = 45;
constexpr int kBackgroundWidth = 1080;
constexpr int kBackgroundHeight = 665;
// Where the menu column lies in the background (in its own 1080 x 665
// pixels): the window shows the background at 896 x 544 with the buttons at
// x 720..885, which is x 868..1067 here.
constexpr double kPanelLeft = 842.0;
// The menu panel is one flat colour, so the buttons' rounded corners, painted
// in it, meet the background without a seam.
const QColor kPanel(0x1b, 0x11, 0x28);

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

PieceStyle GoldStyle(double outlineWidth) {
  PieceStyle style;
  style.fillTop = kGoldLight;
  style.fillBottom = QColor(0xc2, 0x8e, 0x2c);
  style.outline = QColor(0x4a, 0x2e, 0x0c);
  style.detail = style.outline;
  style.outlineWidth = outlineWidth;
  style.detailWidth = outlineWidth * 0.8;
  style.sheen = QColor(255, 250, 225, 170);
  return style;
}

PieceStyle IvoryStyle(double outlineWidth) {
  PieceStyle style;
  style.fillTop = QColor(0xff, 0xfb, 0xf0);
  style.fillBottom = QColor(0xd9, 0xcd, 0xb4);
  style.outline = QColor(0x2a, 0x1d, 0x33);
  style.detail = style.outline;
  style.outlineWidth = outlineWidth;
  style.detailWidth = outlineWidth * 0.8;
  style.sheen = QColor(255, 255, 255, 140);
  return style;
}

PieceStyle EbonyStyle(double outlineWidth) {
  PieceStyle style;
  style.fillTop = QColor(0x45, 0x3a, 0x52);
  style.fillBottom = QColor(0x15, 0x10, 0x1a);
  style.outline = QColor(0x08, 0x05, 0x0a);
  style.detail = QColor(0xc9, 0xbd, 0xdb);
  style.outlineWidth = outlineWidth;
  style.detailWidth = outlineWidth * 0.75;
  style.rim = QColor(0x8f, 0x80, 0xa8);
  style.rimWidth = outlineWidth * 0.45;
  style.sheen = QColor(255, 255, 255, 30);
  return style;
}

// Largest pixel size, up to `limit`, at which every text fits `width`.
int FittingSize(const QString& family, const QStringList& texts, double width, int limit) {
  for (int size = limit; size > 6; --size) {
    QFont font(family);
    font.setPixelSize(size);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    if (std::all_of(texts.begin(), texts.end(),
                    [&](const QString& t) { return metrics.horizontalAdvance(t) <= width; }))
      return size;
  }
  return 7;
}

int ButtonFontSize(const QString& family) {
  QStringList all;
  for (const ButtonSet& set : kButtonSets) {
    all << QString::fromUtf8(set.english) << QString::fromUtf8(set.slovak);
  }
  // At least 14 pixels of margin on either side of the lettering.
  const int size = FittingSize(family, all, kButtonWidth - 26.0, 17);
  return size;
}

void PaintButtonHalf(QPainter& p, const QRectF& area, const QString& family, const QString& text,
                     bool highlighted) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.fillRect(area, kPanel);

  const QRectF body = area.adjusted(2.5, 2.5, -2.5, -2.5);
  const double radius = 9.0;
  QPainterPath shape;
  shape.addRoundedRect(body, radius, radius);

  if (highlighted) {
    // A soft golden glow around the button.
    for (int i = 3; i >= 1; --i) {
      QColor glow = kGold;
      glow.setAlpha(28 * (4 - i));
      p.setPen(QPen(glow, i * 1.6));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(body, radius, radius);
    }
  }

  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  if (highlighted) {
    fill.setColorAt(0.0, QColor(0x8f, 0x76, 0xc4));
    fill.setColorAt(0.5, QColor(0x6b, 0x50, 0xa3));
    fill.setColorAt(1.0, QColor(0x4e, 0x36, 0x7e));
  } else {
    fill.setColorAt(0.0, QColor(0x57, 0x40, 0x7d));
    fill.setColorAt(0.5, QColor(0x3f, 0x2b, 0x5e));
    fill.setColorAt(1.0, QColor(0x2e, 0x1e, 0x46));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(shape);

  // A glassy upper half.
  QPainterPath gloss;
  gloss.addRoundedRect(body.adjusted(1.5, 1.5, -1.5, -body.height() * 0.52), radius - 1.5, radius - 1.5);
  QLinearGradient shine(body.topLeft(), QPointF(body.left(), body.center().y()));
  shine.setColorAt(0.0, QColor(255, 255, 255, highlighted ? 70 : 44));
  shine.setColorAt(1.0, QColor(255, 255, 255, 4));
  p.setBrush(shine);
  p.drawPath(gloss);

  // Border: gold, brighter and wider when highlighted.
  p.setBrush(Qt::NoBrush);
  QLinearGradient border(body.topLeft(), body.bottomLeft());
  border.setColorAt(0.0, highlighted ? kGoldLight : kGold);
  border.setColorAt(1.0, highlighted ? kGold : kGoldDark);
  p.setPen(QPen(QBrush(border), highlighted ? 2.0 : 1.3));
  p.drawPath(shape);

  // The lettering, with a dark shadow under it.
  QFont font(family);
  font.setPixelSize(ButtonFontSize(family));
  font.setBold(true);
  font.setHintingPreference(QFont::PreferFullHinting);
  p.setFont(font);
  const QRectF textBox = body.adjusted(0, 0, 0, -1.0);
  p.setPen(QColor(0x12, 0x08, 0x1c, 200));
  p.drawText(textBox.translated(0.0, 1.2), Qt::AlignCenter, text);
  p.setPen(highlighted ? QColor(0xff, 0xf6, 0xd6) : kCream);
  p.drawText(textBox, Qt::AlignCenter, text);
  p.restore();
}

// The design box of a piece mapped onto a rectangle of the given height, the
// base's bottom at `bottom`, centred on `centreX`.
void PlacePiece(QPainter& p, double centreX, double bottom, double height) {
  const double scale = height / 94.0;
  p.translate(centreX - 50.0 * scale, bottom - 96.0 * scale);
  p.scale(scale, scale);
}

}  // namespace

QImage IconPicture(const Fonts&, int size) {
  // Drawn large and reduced, which keeps small sizes crisp but smooth.
  const int factor = size >= 64 ? 2 : 8;
  const int big = size * factor;
  QImage canvas(big, big, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The bishop spans y 6.5..96 and x 19..81 of its design box: fit its
    // height to the picture with a small margin.
    const double margin = size <= 16 ? 0.3 : size * 0.03;
    const double scale = (big - 2.0 * margin * factor) / 90.5;
    // The smallest icons get a sturdier, slightly wider bishop.
    const double widen = size <= 24 ? 1.2 : 1.0;
    p.translate(big / 2.0 - 50.0 * scale * widen, margin * factor - 6.0 * scale);
    p.scale(scale * widen, scale);
    // Small icons: thicker outline, so the shape still reads at 16 pixels.
    const double outlinePixels = size <= 24 ? 1.05 : size <= 48 ? 1.5 : size * 0.022;
    const double outline = outlinePixels * factor / scale;
    if (size <= 32) {
      const PieceShape& bishop = ShapeOf(2);
      QLinearGradient fill(QPointF(0, 0), QPointF(0, 100));
      fill.setColorAt(0.0, kGoldLight);
      fill.setColorAt(1.0, QColor(0xb8, 0x84, 0x24));
      p.setPen(QPen(QColor(0x4a, 0x2e, 0x0c), outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(fill);
      p.drawPath(bishop.Silhouette());
      p.setBrush(Qt::NoBrush);
      for (const QPainterPath& line : bishop.details) p.drawPath(line);
    } else {
      PaintPiece(p, 2, GoldStyle(outline));
    }
  }
  return canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

QImage ButtonPicture(const Fonts& fonts, const QString& lettering) {
  QImage image(kButtonWidth, 2 * kButtonHeight, QImage::Format_RGB32);
  QPainter p(&image);
  const QString& family = fonts.dejavuSansBold;
  PaintButtonHalf(p, QRectF(0, 0, kButtonWidth, kButtonHeight), family, lettering, false);
  PaintButtonHalf(p, QRectF(0, kButtonHeight, kButtonWidth, kButtonHeight), family, lettering, true);
  return image;
}

QImage MenuBackground(const Fonts& fonts) {
  const int w = kBackgroundWidth, h = kBackgroundHeight;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);

  const double sceneWidth = kPanelLeft;
  const double cx = sceneWidth / 2.0;

  // Night sky: deep aubergine with a violet glow behind the title.
  QRadialGradient sky(QPointF(cx, 250.0), 620.0);
  sky.setColorAt(0.0, QColor(0x4a, 0x32, 0x6e));
  sky.setColorAt(0.45, QColor(0x2c, 0x1b, 0x43));
  sky.setColorAt(1.0, kNight);
  p.fillRect(QRectF(0, 0, sceneWidth, h), sky);

  // The board in perspective, its front edge below the picture's bottom and
  // its far edge fading into the dark. Board units: one square; x across
  // (0 at the board's centre), z into the depth from the front edge.
  const double horizon = 322.0;
  const double nearest = 2.4;           // the front edge's depth
  const double lift = 370.0 * nearest;  // camera height, in pixels x depth
  const double lens = 330.0;            // pixels per square at depth 1
  auto project = [&](double x, double z) {
    const double depth = nearest + z;
    return QPointF(cx + x * lens / depth, horizon + lift / depth);
  };
  for (int row = 0; row < 8; ++row) {
    for (int col = -6; col < 14; ++col) {
      QPolygonF quad;
      const double x0 = col - 4.0, x1 = x0 + 1.0;
      quad << project(x0, row) << project(x1, row) << project(x1, row + 1.0) << project(x0, row + 1.0);
      // a1 is dark, seen from white's side.
      const bool light = (row + col) % 2 != 0;
      QColor colour = light ? kIvory : kViolet;
      // Squares fade into the night with depth and away from the board,
      // and squares off the board are only a faint echo.
      const double fade = row / 8.0;
      const double off =
          (col < 0 || col > 7) ? 0.55 + 0.08 * std::min(std::abs(col < 0 ? col : col - 7), 5) : 0.0;
      colour = Mix(colour, kNight, std::clamp(0.18 + 0.62 * fade * fade + 0.3 * fade + off, 0.0, 0.96));
      p.setPen(QPen(colour, 0.8));
      p.setBrush(colour);
      p.drawPolygon(quad);
    }
  }
  // The far edge melts into the sky.
  const double farEdge = project(0, 8.0).y();
  QLinearGradient mist(QPointF(0, farEdge - 2.0), QPointF(0, farEdge + 70.0));
  mist.setColorAt(0.0, QColor(0x2a, 0x1a, 0x40, 255));
  mist.setColorAt(1.0, QColor(0x2a, 0x1a, 0x40, 0));
  p.fillRect(QRectF(0, farEdge - 2.0, sceneWidth, 72.0), mist);
  // Dusk over the nearest squares, so the bottom edge stays quiet.
  QLinearGradient dusk(QPointF(0, h - 170.0), QPointF(0, h));
  dusk.setColorAt(0.0, QColor(0x1d, 0x12, 0x2b, 0));
  dusk.setColorAt(1.0, QColor(0x1d, 0x12, 0x2b, 170));
  p.fillRect(QRectF(0, h - 170.0, sceneWidth, 170.0), dusk);

  // Two large pieces facing each other: the white king and the black knight.
  auto paintStanding = [&](int kind, const PieceStyle& style, double x, double z, double squaresHigh) {
    const QPointF foot = project(x, z);
    const double pieceHeight = squaresHigh * lens / (nearest + z);
    // A soft shadow on the board.
    QRadialGradient shade(foot, pieceHeight * 0.36);
    shade.setColorAt(0.0, QColor(0x0c, 0x06, 0x12, 160));
    shade.setColorAt(1.0, QColor(0x0c, 0x06, 0x12, 0));
    p.save();
    p.translate(foot);
    p.scale(1.0, 0.3);
    p.translate(-foot);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(foot, pieceHeight * 0.4, pieceHeight * 0.4);
    p.restore();
    p.save();
    PlacePiece(p, foot.x(), foot.y() + pieceHeight * 0.03, pieceHeight);
    PaintPiece(p, kind, style);
    p.restore();
  };
  paintStanding(1, EbonyStyle(2.0), 1.35, 2.2, 2.75);
  paintStanding(5, IvoryStyle(2.0), -1.45, 1.5, 3.1);

  // The name, in gold, with a fine rule under it.
  QFont title(fonts.dejavuSerifBold);
  title.setPixelSize(96);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 6.0);
  QPainterPath name;
  const QString text = "Morvane";
  const double textWidth = QFontMetricsF(title).horizontalAdvance(text);
  name.addText(QPointF(cx - textWidth / 2.0 + 3.0, 128.0), title, text);
  p.save();
  p.translate(0.0, 4.0);
  p.fillPath(name, QColor(0x0c, 0x06, 0x12, 170));
  p.restore();
  QLinearGradient gold(QPointF(0, 50.0), QPointF(0, 132.0));
  gold.setColorAt(0.0, QColor(0xff, 0xf0, 0xb8));
  gold.setColorAt(0.45, kGoldLight);
  gold.setColorAt(0.55, kGold);
  gold.setColorAt(1.0, QColor(0xa8, 0x78, 0x22));
  p.fillPath(name, gold);
  p.setPen(QPen(QColor(0x5a, 0x3a, 0x10), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(name);

  const double ruleY = 158.0;
  QLinearGradient rule(QPointF(cx - 210.0, 0), QPointF(cx + 210.0, 0));
  rule.setColorAt(0.0, QColor(0xd8, 0xb0, 0x4c, 0));
  rule.setColorAt(0.5, kGold);
  rule.setColorAt(1.0, QColor(0xd8, 0xb0, 0x4c, 0));
  p.setPen(QPen(QBrush(rule), 1.6));
  p.drawLine(QPointF(cx - 210.0, ruleY), QPointF(cx + 210.0, ruleY));
  QPolygonF diamond;
  diamond << QPointF(cx, ruleY - 6.0) << QPointF(cx + 6.0, ruleY) << QPointF(cx, ruleY + 6.0)
          << QPointF(cx - 6.0, ruleY);
  p.setPen(Qt::NoPen);
  p.setBrush(kGold);
  p.drawPolygon(diamond);

  // A gentle vignette over the scene.
  QRadialGradient vignette(QPointF(cx, h * 0.45), 640.0);
  vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
  vignette.setColorAt(1.0, QColor(0x0a, 0x05, 0x10, 150));
  p.fillRect(QRectF(0, 0, sceneWidth, h), vignette);

  // The calm menu panel on the right, set off by a golden line.
  p.fillRect(QRectF(kPanelLeft, 0, w - kPanelLeft, h), kPanel);
  QLinearGradient edge(QPointF(0, 0), QPointF(0, h));
  edge.setColorAt(0.0, QColor(0xd8, 0xb0, 0x4c, 0));
  edge.setColorAt(0.2, kGoldDark);
  edge.setColorAt(0.8, kGoldDark);
  edge.setColorAt(1.0, QColor(0xd8, 0xb0, 0x4c, 0));
  p.setPen(QPen(QBrush(edge), 2.0));
  p.drawLine(QPointF(kPanelLeft + 1.0, 0), QPointF(kPanelLeft + 1.0, h));
  QLinearGradient shadow(QPointF(kPanelLeft - 24.0, 0), QPointF(kPanelLeft, 0));
  shadow.setColorAt(0.0, QColor(0x0a, 0x05, 0x10, 0));
  shadow.setColorAt(1.0, QColor(0x0a, 0x05, 0x10, 120));
  p.fillRect(QRectF(kPanelLeft - 24.0, 0, 24.0, h), shadow);
  return image;
}

QImage AboutBoxPicture(const Fonts&) {
  const int factor = 4;
  const int big = 128 * factor;
  QImage canvas(big, big, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(factor, factor);
    const QColor woodLight(0xb8, 0x72, 0x38), woodMid(0x86, 0x4a, 0x1f), woodDark(0x52, 0x2c, 0x12);
    const QColor edgeLine(0x35, 0x1c, 0x0b);
    const QPen edge(edgeLine, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // The lid, open and leaning back: its inside is a small chessboard.
    const QPointF lidBL(13, 56), lidBR(115, 56), lidTR(105, 5), lidTL(23, 5);
    QPolygonF lid;
    lid << lidBL << lidBR << lidTR << lidTL;
    p.setPen(edge);
    p.setBrush(woodMid);
    p.drawPolygon(lid);
    // The board inset inside the lid.
    auto lerp = [](QPointF a, QPointF b, double t) { return a + (b - a) * t; };
    const double inset = 0.07;
    const QPointF bl = lerp(lerp(lidBL, lidBR, inset), lerp(lidTL, lidTR, inset), inset);
    const QPointF br = lerp(lerp(lidBL, lidBR, 1 - inset), lerp(lidTL, lidTR, 1 - inset), inset);
    const QPointF tr = lerp(lerp(lidBL, lidBR, 1 - inset), lerp(lidTL, lidTR, 1 - inset), 1 - inset);
    const QPointF tl = lerp(lerp(lidBL, lidBR, inset), lerp(lidTL, lidTR, inset), 1 - inset);
    auto at = [&](double u, double v) {  // u across, v from bottom to top
      return lerp(lerp(bl, br, u), lerp(tl, tr, u), v);
    };
    p.setPen(Qt::NoPen);
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        QPolygonF sq;
        sq << at(c / 8.0, r / 8.0) << at((c + 1) / 8.0, r / 8.0) << at((c + 1) / 8.0, (r + 1) / 8.0)
           << at(c / 8.0, (r + 1) / 8.0);
        const bool light = (r + c) % 2 == 0;
        p.setBrush(light ? QColor(0xee, 0xe6, 0xd6) : kViolet);
        p.drawPolygon(sq);
      }
    }
    p.setPen(QPen(edgeLine, 0.8));
    p.setBrush(Qt::NoBrush);
    QPolygonF boardOutline;
    boardOutline << bl << br << tr << tl;
    p.drawPolygon(boardOutline);
    // A little shade falling on the lid from the box's back edge.
    QLinearGradient lidShade(QPointF(0, 56), QPointF(0, 42));
    lidShade.setColorAt(0.0, QColor(0x20, 0x10, 0x05, 110));
    lidShade.setColorAt(1.0, QColor(0x20, 0x10, 0x05, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(lidShade);
    p.drawPolygon(lid);

    // The open box: the inner back wall, the lining, the pieces, the front.
    const double left = 7, right = 121, top = 54, rimFront = 86, bottom = 121;
    QPolygonF inner;
    inner << QPointF(left + 4, top + 2) << QPointF(right - 4, top + 2) << QPointF(right - 4, rimFront)
          << QPointF(left + 4, rimFront);
    QPolygonF rim;
    rim << QPointF(left, top) << QPointF(right, top) << QPointF(right, rimFront) << QPointF(left, rimFront);
    p.setPen(edge);
    p.setBrush(woodDark);
    p.drawPolygon(rim);
    QLinearGradient lining(QPointF(0, top), QPointF(0, rimFront));
    lining.setColorAt(0.0, QColor(0x3a, 0x22, 0x58));
    lining.setColorAt(1.0, QColor(0x5d, 0x3f, 0x86));
    p.setPen(Qt::NoPen);
    p.setBrush(lining);
    p.drawPolygon(inner);

    // Pieces lying in the box, their heads showing above the front wall.
    struct Lying {
      int kind;
      bool white;
      double x, bottom, height;
    };
    const Lying pieces[] = {
        {5, true, 24, 104, 54},  {4, false, 43, 103, 50}, {2, true, 61, 102, 44},
        {1, false, 79, 102, 40}, {3, true, 97, 101, 36},  {0, false, 112, 100, 29},
    };
    p.save();
    QPainterPath inside;
    inside.addRect(QRectF(left + 3, 0, right - left - 6, rimFront + 1));
    p.setClipPath(inside);
    for (const Lying& piece : pieces) {
      p.save();
      PlacePiece(p, piece.x, piece.bottom, piece.height);
      PaintPiece(p, piece.kind, piece.white ? IvoryStyle(4.0) : EbonyStyle(4.0));
      p.restore();
    }
    p.restore();

    // The front wall of the box.
    QPolygonF front;
    front << QPointF(left, rimFront) << QPointF(right, rimFront) << QPointF(right, bottom)
          << QPointF(left, bottom);
    QLinearGradient wood(QPointF(0, rimFront), QPointF(0, bottom));
    wood.setColorAt(0.0, woodLight);
    wood.setColorAt(1.0, woodMid);
    p.setPen(edge);
    p.setBrush(wood);
    p.drawPolygon(front);
    // Grain lines and a brass clasp.
    p.setPen(QPen(QColor(0x7a, 0x48, 0x22, 120), 0.7));
    for (int i = 0; i < 4; ++i) {
      const double y = rimFront + 9 + i * 7.0;
      QPainterPath grain;
      grain.moveTo(left + 3, y);
      grain.cubicTo(left + 40, y - 2.5, right - 50, y + 2.5, right - 3, y - 1);
      p.drawPath(grain);
    }
    p.setPen(QPen(QColor(0x5a, 0x3a, 0x10), 0.9));
    QLinearGradient brass(QPointF(0, rimFront), QPointF(0, rimFront + 12));
    brass.setColorAt(0.0, kGoldLight);
    brass.setColorAt(1.0, kGoldDark);
    p.setBrush(brass);
    p.drawRoundedRect(QRectF((left + right) / 2 - 6, rimFront - 1, 12, 12), 2, 2);
    // The top edge of the front wall catches the light.
    p.setPen(QPen(QColor(0xe0, 0xaa, 0x70), 1.0));
    p.drawLine(QPointF(left + 1, rimFront + 1), QPointF(right - 1, rimFront + 1));
  }
  return canvas.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

bool WriteArtwork(const Fonts& fonts, const QString& root) {
  const QString res = root + "/app/res";
  for (int size : kIconSizes)
    if (!SaveImage(IconPicture(fonts, size), QString("%1/icon/MAINICON_%2.png").arg(res).arg(size), "png"))
      return false;
  for (const ButtonSet& set : kButtonSets) {
    if (!SaveImage(ButtonPicture(fonts, QString::fromUtf8(set.slovak)),
                   QString("%1/buttons/sk_tlacitko_%2.png").arg(res, set.name), "png") ||
        !SaveImage(ButtonPicture(fonts, QString::fromUtf8(set.english)),
                   QString("%1/buttons/en_tlacitko_%2.png").arg(res, set.name), "png"))
      return false;
  }
  return SaveImage(MenuBackground(fonts), res + "/pozadie.jpg", "jpeg", 90) &&
         SaveImage(AboutBoxPicture(fonts), res + "/about_box.png", "png");
}

}  // namespace assets
