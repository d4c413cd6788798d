#include "app/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/texts.h"
#include "session/app_settings.h"

namespace maintix {

void installTranslations(int lcid) {
  auto* application = QCoreApplication::instance();
  const bool english = lcid == zelbus::session::ApplicationSettings::kEnglish;
  auto* qtTexts = new QTranslator(application);
  if (qtTexts->load(QLocale(english ? "en" : "fr"), "qtbase", "_",
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts);
  if (!english) return;
  auto* ownTexts = new QTranslator(application);
  if (!ownTexts->load(":/translations/maintix_en.qm")) return;
  QCoreApplication::installTranslator(ownTexts);
  // The core's texts are ids in the same file: their French text.
  zelbus::setTextTranslator([](const char* french) { return qtTrId(french).toStdString(); });
}

}  // namespace maintix
