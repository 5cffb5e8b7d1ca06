// Contact sheets of the files as the program shows them: read back from disk,
// pieces made transparent by their bottom-left pixel and set on the board
// colour presets, the background stretched to the window's board area with
// the menu buttons at their places.
#include "assets/Assets.h"

#include <QPainter>

namespace assets {
namespace {

// A file that cannot be read gives a null image, which drawImage skips, so its place on the sheet
// stays without a picture.
QImage Load(const QString& root, const QString& file) {
  QImage image(root + "/" + file);
  return image.convertToFormat(QImage::Format_ARGB32);
}

QImage Keyed(const QImage& loaded) {
  QImage image = loaded.convertToFormat(QImage::Format_ARGB32);
  // Setting the alpha bits on both sides makes the comparison depend on red, green and blue alone.
  // The key is read before the loop, because the loop clears the bottom-left pixel as well.
  const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) == key) image.setPixel(x, y, 0);
  return image;
}

// One menu button: `set` completes its file name and `top` is its y position in the scene.
struct Placed {
  const char* set;
  int top;
};

// `hovered` is an index into `buttons`, not a position; a value that matches no index leaves every
// button in its normal state.
QImage MenuScene(const QString& root, const char* code, const std::vector<Placed>& buttons, int hovered) {
  QImage scene(896, 544, QImage::Format_RGB32);
  QPainter p(&scene);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(QRect(0, 0, 896, 544), Load(root, "app/res/pozadie.jpg"));
  for (size_t i = 0; i < buttons.size(); ++i) {
    const QImage sheet = Load(root, QString("app/res/buttons/%1_tlacitko_%2.png").arg(code, buttons[i].set));
    // Each button file holds two states, one above the other, 45 pixels high. With hovered = 1 the
    // second button is cut from row 45 and the others from row 0.
    const int half = static_cast<int>(i) == hovered ? 45 : 0;
    p.drawImage(QPoint(720, buttons[i].top), sheet.copy(0, half, 165, 45));
  }
  return scene;
}

}  // namespace

// Works only from files under `root`, so they must be written before this is called. The sections
// sit at fixed coordinates, so making one larger means moving those below or beside it.
QImage ContactSheet(const Fonts&, const QString& root) {
  const int width = 1840;
  QImage sheet(width, 2140, QImage::Format_RGB32);
  sheet.fill(QColor(0x60, 0x60, 0x66));
  QPainter p(&sheet);

  // The window's board area before and after connecting.
  p.drawImage(QPoint(16, 16), MenuScene(root, "sk",
                                        {{"vytvorit_server", 16},
                                         {"pripojit_sa", 72},
                                         {"nastavenia", 194},
                                         {"o_hre", 250},
                                         {"koniec", 485}},
                                        1));
  p.drawImage(QPoint(928, 16), MenuScene(root, "en",
                                         {{"spustit_hru", 16},
                                          {"nastavenia_partie", 72},
                                          {"ulozit_tahy", 128},
                                          {"nastavenia", 194},
                                          {"o_hre", 250},
                                          {"nacitat_hru", 317},
                                          {"ulozit_hru", 373},
                                          {"odpojit_sa", 429},
                                          {"koniec", 485}},
                                         2));

  // Every button, both halves, both languages.
  int y = 580;
  // Seven buttons to a row: i = 8 lands at x = 188, one row of 96 down. Two rows take 192 pixels,
  // so the step of 196 keeps the languages apart, and the second ends above the pieces at 980.
  for (const char* code : {"sk", "en"}) {
    for (int i = 0; i < 14; ++i) {
      const QImage button =
          Load(root, QString("app/res/buttons/%1_tlacitko_%2.png").arg(code, kButtonSets[i].name));
      p.drawImage(QPoint(16 + (i % 7) * 172, y + (i / 7) * 96), button);
    }
    y += 196;
  }

  // Pieces on the board presets, life size and doubled.
  const QColor squares[][2] = {
      {QColor(136, 117, 183), QColor(239, 239, 239)}, {QColor(0, 0, 0), QColor(255, 255, 255)},
      {QColor(186, 85, 70), QColor(240, 216, 191)},   {QColor(181, 136, 99), QColor(240, 217, 181)},
      {QColor(77, 109, 146), QColor(236, 236, 215)},  {QColor(203, 115, 21), QColor(250, 235, 210)},
      {QColor(209, 139, 71), QColor(255, 206, 158)},  {QColor(136, 136, 136), QColor(246, 246, 246)},
      {QColor(80, 33, 38), QColor(231, 231, 213)},    {QColor(52, 109, 94), QColor(222, 255, 241)},
  };
  // Indexed by colour, then kind, in the order of kColourNames and kKindNames. The pictures are
  // loaded and keyed once, then reused by the three piece sections below.
  QImage pieces[2][6];
  for (int colour = 0; colour < 2; ++colour)
    for (int kind = 0; kind < 6; ++kind)
      pieces[colour][kind] =
          Keyed(QImage(QString("%1/gfx/%2_%3.bmp").arg(root, kColourNames[colour], kKindNames[kind])));
  y = 980;
  for (int preset = 0; preset < 10; ++preset) {
    // Two columns of five presets, each 600 wide and 100 high; preset 3 starts at x = 636, y =
    // 1080.
    const int x0 = 16 + (preset % 2) * 620, y0 = y + (preset / 2) * 100;
    for (int i = 0; i < 12; ++i) {
      const QRect square(x0 + i * 50, y0 + (i % 2 == 0 ? 0 : 50) * 0, 50, 50);
      p.fillRect(square, squares[preset][i % 2]);
      // The lower row swaps the two colours, so each piece is seen on both the dark and the light
      // square.
      p.fillRect(square.translated(0, 50), squares[preset][(i + 1) % 2]);
      // The twelve columns run through one colour and then the other: i = 8 is colour 1, kind 2,
      // the white bishop.
      const QImage& piece = pieces[i / 6][i % 6];
      p.drawImage(QPoint(square.x() + (50 - piece.width()) / 2, square.y() + (50 - piece.height()) / 2),
                  piece);
      p.drawImage(QPoint(square.x() + (50 - piece.width()) / 2, square.y() + 50 + (50 - piece.height()) / 2),
                  piece);
    }
  }
  // Doubled, on the default colours, to look at edges.
  const int bx = 1260, by = 980;
  for (int i = 0; i < 12; ++i) {
    const QRect square(bx + (i % 6) * 96, by + (i / 6) * 96, 96, 96);
    // Adding the row number shifts the pattern by one in the second row, so squares above each
    // other differ too: i = 0 is light and i = 6, just below it, is dark.
    p.fillRect(square, (i + i / 6) % 2 ? squares[0][0] : squares[0][1]);
    const QImage& piece = pieces[i / 6][i % 6];
    // This painter has no smooth scaling set, unlike the one in MenuScene, so doubled pixels keep
    // hard edges and stray key-coloured ones stand out.
    p.drawImage(QRect(square.x() + 2, square.y() + 2, piece.width() * 2, piece.height() * 2), piece);
  }
  // Captured pieces, drawn scaled to 30 x 30 and stacked as the program does.
  for (int colour = 0; colour < 2; ++colour)
    for (int kind = 0; kind < 5; ++kind)
      for (int m = 1; m <= 3; ++m)
        p.drawImage(QRect(bx + 60 + colour * 120 - 10 * m, by + 200 + 30 * kind, 30, 30),
                    pieces[1 - colour][kind]);

  // Icons on light and dark, the about picture.
  y = 1500;
  int x = 16;
  // The same row is drawn on two strips, at y = 1500 and 1800, to show how the transparent edges
  // look on either background.
  for (const QColor& back : {QColor(0xf0, 0xf0, 0xf0), QColor(0x1b, 0x11, 0x28)}) {
    p.fillRect(QRect(x, y, 900, 290), back);
    int ix = x + 10;
    for (int size : kIconSizes) {
      const QImage icon = Load(root, QString("app/res/icon/MAINICON_%1.png").arg(size));
      p.drawImage(QPoint(ix, y + 10), icon);
      // Moves on by the icon's nominal size plus a gap; after the loop `ix` is where the about
      // picture goes.
      ix += size + 12;
    }
    p.drawImage(QPoint(ix, y + 10), Load(root, "app/res/about_box.png"));
    p.drawImage(QRect(ix, y + 145, 128, 128), Load(root, "app/res/icon/MAINICON_16.png"));
    y += 300;
  }
  // The about picture doubled, and the small icons enlarged.
  p.drawImage(QRect(940, 1500, 256, 256), Load(root, "app/res/about_box.png"));
  int ex = 1210;
  // Six times enlarged, so the squares are 96, 144 and 192 wide and start at x = 1210, 1316 and
  // 1470, which ends inside the sheet's 1840.
  for (int size : {16, 24, 32}) {
    p.fillRect(QRect(ex, 1500, size * 6, size * 6), QColor(0xf0, 0xf0, 0xf0));
    p.drawImage(QRect(ex, 1500, size * 6, size * 6),
                Load(root, QString("app/res/icon/MAINICON_%1.png").arg(size)));
    ex += size * 6 + 10;
  }
  return sheet;
}

}  // namespace assets
