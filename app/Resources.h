// The pictures the program carries inside itself: the icon in six sizes, the
// 28 menu-button pictures, the menu background and the about picture.
#pragma once

#include <QIcon>
#include <QString>

// Makes the embedded pictures available. Call once before the first window.
void InitResources();

// The path under which the embedded picture `name` is found ("pozadie",
// "about_box", "en_tlacitko_koniec", "MAINICON_32").
QString ResourcePath(const QString& name);

// The program icon with all its sizes.
QIcon ProgramIcon();
