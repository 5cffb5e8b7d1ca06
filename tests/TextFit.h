// Whether the texts of a window show whole: shared by the tests of the
// dialogs and of the main window in each language.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

// What of a control's text its window does not show, as "<control>: <why>";
// empty when everything shows whole.
inline std::vector<std::string> CutTexts(QWidget* window, bool shownOnly = false) {
  std::vector<std::string> cut;
  const auto report = [&cut](QWidget* widget, const QString& text, const char* why) {
    cut.push_back(std::string(widget->metaObject()->className()) + " \"" + text.toStdString() + "\": " + why);
  };
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window) continue;
    if (shownOnly && !widget->isVisible()) continue;
    QString text;
    int need = 0;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (label->wordWrap()) continue;
      text = label->text();
      for (const QString& line : text.split(QLatin1Char('\n')))
        need = std::max(need, label->fontMetrics().horizontalAdvance(line));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      // The indicator of a check box and the frame of a button need room too.
      text = button->text();
      need = button->sizeHint().width();
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      text = group->title();
      need = group->minimumSizeHint().width();
    } else {
      continue;
    }
    if (need > widget->width()) report(widget, text, "wider than its control");
    // Only across: the connection dialogs keep their status lines below
    // the window's edge until they grow to show them.
    const auto across = [widget](QWidget* parent) {
      const int left = widget->mapTo(parent, QPoint(0, 0)).x();
      return left >= 0 && left + widget->width() <= parent->width();
    };
    if (!across(window)) report(widget, text, "beyond the window's edge");
    for (QWidget* parent = widget->parentWidget(); parent != window; parent = parent->parentWidget())
      if (!across(parent)) report(widget, text, "beyond its group's edge");
  }
  return cut;
}
