// Small helpers the program's windows share to build their designed layouts:
// the program font, controls placed at fixed positions, and captions set from
// translation texts.
#pragma once

#include <functional>
#include <string_view>

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QString>
#include <Qt>

class QAbstractButton;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

// Tahoma at a pixel height (11 is the window text size), so the layout does
// not depend on the screen's resolution.
QFont ProgramFont(int pixelHeight = 11, bool bold = false);

// Creates a control of type W as a child of `parent` at (x, y) with the given
// size.
template <typename W>
W* Place(QWidget* parent, int x, int y, int width, int height) {
  auto* widget = new W(parent);
  widget->setGeometry(x, y, width, height);
  return widget;
}

// A control of a designed layout shown larger or smaller: placed at its
// designed place (the place it had at the first call) times `scale`, moved by
// `offset`, with its font's pixel size scaled along and, for an image
// control, its canvas drawn at the scale.
void ShowAtScale(QWidget* control, double scale, QPoint offset);
// A new designed size for a control (its designed top-left corner stays),
// shown at the scale and offset ShowAtScale last gave it.
void ResizeDesigned(QWidget* control, QSize size);

// A label at a fixed place showing `text` (UTF-8) as plain text.
QLabel* PlaceLabel(QWidget* parent, const char* text, int x, int y, int width, int height,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The same in the program's font of `pixelHeight`, bold or not, shown or
// hidden.
QLabel* PlaceLabel(QWidget* parent, const char* text, int x, int y, int width, int height,
                   Qt::Alignment alignment, bool visible, int pixelHeight = 11, bool bold = false);

// Captions from translation texts. Button and group-box captions show an
// ampersand as it is, not as a keyboard mnemonic; labels show plain text.
void SetCaption(QAbstractButton* button, const QString& text);
void SetCaption(QGroupBox* box, const QString& text);
void SetCaption(QLabel* label, const QString& text);
// The translated text of a key, for a window that sets its own captions.
using TCaptionText = std::function<QString(std::string_view key)>;
// Refills a drop-down list with translated items, keeping its selected
// index and without running its change handlers.
void SetListItems(QComboBox* box, const QStringList& items);

// A fixed-size dialog window with a client area of width x height, the
// program font and the designed caption.
void SetUpDialog(QDialog* dialog, const char* caption, int width, int height);

// Makes room for the texts of a window with a designed layout (`window` a
// dialog set up by SetUpDialog): every label, button and check box whose
// text is wider than its place is widened to its text (a word-wrapped label
// wraps instead), pushing the controls after it on its row to the right; a
// group box grows around its controls, group boxes placed in one column keep
// one width, and the window grows around its children, its controls at the
// right edge going along with it. Each call starts again from the designed
// places, so a language with shorter texts gets the designed look back. Call
// after the texts are set.
void FitToTexts(QWidget* window);
// The same for one control in a designed window: widened to its text, or
// back to its designed width when that is enough (at the scale it is shown
// at, from then on).
void FitToText(QWidget* control);

// Shows a group box's caption in bold while its controls keep the regular
// program font. Call after the controls have been created.
void BoldGroupCaption(QGroupBox* box);

// Lets `edit` take only texts of at most `maxBytes` bytes in UTF-8, the
// measure of what goes on the wire and into the settings file: a key or a
// paste that would make the text longer is refused, so the field never shows
// more than is kept.
void LimitUtf8Bytes(QLineEdit* edit, int maxBytes);
