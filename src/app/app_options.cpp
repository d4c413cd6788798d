/*
 * Turns the process arguments into AppOptions with QCommandLineParser. Help, version and parse
 * errors are handled here by printing and exiting before any options are returned.
 */
#include "app/app_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace maintix {

AppOptions parseAppOptions(const QCoreApplication& application) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate("AppOptions", "Outil de maintenance Zelbus"));
  // Help is declared as an ordinary option instead of through addHelpOption, so both -h and --help
  // carry a translated description; it is acted on by hand below.
  const QCommandLineOption help({"h", "help"},
                                QCoreApplication::translate("AppOptions", "Affiche cette aide."));
  const QCommandLineOption version(
      "version", QCoreApplication::translate("AppOptions", "Affiche la version du programme."));
  const QCommandLineOption port(
      "port",
      QCoreApplication::translate("AppOptions",
                                  "Port du bus pour cette exécution (sans l'enregistrer)."),
      QCoreApplication::translate("AppOptions", "PORT"));
  const QCommandLineOption connect(
      "connect",
      QCoreApplication::translate("AppOptions", "Se connecter au réseau dès le départ."));
  parser.addOptions({help, version, port, connect});
  parser.addPositionalArgument(
      QCoreApplication::translate("AppOptions", "FICHIER"),
      QCoreApplication::translate(
          "AppOptions",
          "Fichiers à ouvrir : trace (.ctz, .ctc, .ctb), base (.tdb), instantané (.tss), "
          "micrologiciel (.ozm)."),
      QCoreApplication::translate("AppOptions", "[FICHIER...]"));
  // parse() is used rather than process(), so the error text goes to stderr and the exit status is
  // 2.
  if (!parser.parse(application.arguments())) {
    std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
    std::exit(2);
  }
  if (parser.isSet(help)) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    std::exit(0);
  }
  if (parser.isSet(version)) {
    std::printf("maintix %s\n", qPrintable(QCoreApplication::applicationVersion()));
    std::exit(0);
  }
  AppOptions options;
  // The port stays empty when the option is absent, which tells "not given" apart from a given
  // value.
  if (parser.isSet(port)) options.port = parser.value(port);
  options.connect = parser.isSet(connect);
  // Relative paths are resolved against the current directory at this moment, e.g. "trace.ctz" run
  // from /data becomes /data/trace.ctz.
  for (const QString& file : parser.positionalArguments())
    options.files << QFileInfo(file).absoluteFilePath();
  return options;
}

}  // namespace maintix
