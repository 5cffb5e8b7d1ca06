// morvane-assets: writes Morvane's pictures, sounds and translation files.
//
//   morvane-assets generate <repository>   write every file, then check them
//   morvane-assets check <repository>      check the files as committed
//   morvane-assets preview <repository> <sheet.png>
//                                          a contact sheet of the files
#include "assets/Assets.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: morvane-assets generate <repository>\n"
               "       morvane-assets check <repository>\n"
               "       morvane-assets preview <repository> <sheet.png>\n");
  return 2;
}

int Report(const std::vector<std::string>& faults) {
  for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
  if (!faults.empty()) {
    std::fprintf(stderr, "%zu fault(s)\n", faults.size());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing needs no screen: run on the offscreen platform unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) return Usage();
  const char* command = argv[1];
  const QString root = QString::fromLocal8Bit(argv[2]);

  if (std::strcmp(command, "check") == 0) return Report(assets::CheckRepository(root));

  assets::Fonts fonts;
  if (!assets::LoadFonts(fonts)) return 1;

  if (std::strcmp(command, "generate") == 0) {
    if (!assets::WriteTranslations(root) || !assets::WritePieces(root) || !assets::WriteSounds(root) ||
        !assets::WriteArtwork(fonts, root))
      return 1;
    return Report(assets::CheckRepository(root));
  }
  if (std::strcmp(command, "preview") == 0 && argc == 4)
    return assets::SaveImage(assets::ContactSheet(fonts, root), QString::fromLocal8Bit(argv[3]), "png") ? 0
                                                                                                        : 1;
  return Usage();
}
