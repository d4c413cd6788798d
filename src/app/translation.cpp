/*
 * Installs Qt translators for this run: Qt's own texts in English or French, then, for English
 * only, the program's and the core's compiled translations, and it routes the core's text lookups
 * through qtTrId.
 */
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
  // If a translator fails to load, it is not installed and stays owned by the application.
  if (qtTexts->load(QLocale(english ? "en" : "fr"), "qtbase", "_",
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts);
  // French needs no more, since the window's and the core's texts are already French.
  if (!english) return;
  for (const char* file : {":/translations/maintix_en.qm", ":/translations/zelbus_core_en.qm"}) {
    auto* texts = new QTranslator(application);
    if (texts->load(file)) QCoreApplication::installTranslator(texts);
  }
  // The core's texts are ids: their French text.
  zelbus::setTextTranslator([](const char* french) { return qtTrId(french).toStdString(); });
}

}  // namespace maintix
