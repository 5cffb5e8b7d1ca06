#include "view/QtTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

// Qt 6 asks for the texts of its standard buttons (OK, Yes, No, Open, Save,
// Cancel, ...) under the context QPlatformTheme, while translation files
// made for Qt 5 (Debian's Slovak one among them) have them under
// QDialogButtonBox, where Qt 5 asked: a text missing under the new context is
// looked up under the old one.
class TQtTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
      text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
    return text;
  }
};

// The application's translator of Qt's texts, made on first use; it belongs
// to the application and goes with it.
QTranslator* ApplicationTranslator() {
  static QPointer<QTranslator> translator;
  if (translator.isNull()) translator = new TQtTranslator(QCoreApplication::instance());
  return translator;
}

}  // namespace

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool UseQtTranslations(std::string_view code) {
  if (QCoreApplication::instance() == nullptr) return false;
  QTranslator* translator = ApplicationTranslator();
  QCoreApplication::removeTranslator(translator);
  if (code == "en") return true;
  // Only the language's own file: the translator's search would otherwise
  // fall back to a file of no language.
  const QString file = QtTranslationsFolder() + QStringLiteral("/qtbase_") +
                       QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())) +
                       QStringLiteral(".qm");
  if (!QFile::exists(file) || !translator->load(file)) return false;
  QCoreApplication::installTranslator(translator);
  return true;
}
