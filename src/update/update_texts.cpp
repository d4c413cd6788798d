/*
 * Builds the update check's texts that carry numbers: sizes scaled to Octets, Ko or Mo, the
 * question asked per folder kind, the speed line, the download caption and the percentage behind
 * it. Every text goes through ZT at call time, so it follows the language in force, and the
 * question and the caption pick a singular or plural form from the count.
 */
#include "update/update_texts.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>

#include "platform/texts.h"

namespace zelbus::update {

namespace {

// The question after the count: two line breaks and sixteen blanks, as the message box shows it.
constexpr std::string_view kQuestionBreak = "\n\n                ";

}  // namespace

// Both limits are inclusive: 1024 bytes stays 1024 Octets, 1025 gives 1.00 Ko, and 1048576 is
// still 1024 Ko. There is no unit past Mo, so 5 GiB shows as 5120 Mo.
ScaledSize scaledSize(std::uint64_t bytes) {
  double value = static_cast<double>(bytes);
  if (value <= 1024) return {value, ZT("Octets")};
  value /= 1024;
  if (value <= 1024) return {value, ZT("Ko")};
  return {value / 1024, ZT("Mo")};
}

std::string countingQuestion(const std::string& kind, unsigned count, std::uint64_t totalBytes) {
  struct KindTexts {
    std::string_view kind;
    const char* several;
    const char* one;
    const char* oneQuestion;
  };
  // Built at each call: the texts are those of the language in force.
  const KindTexts kinds[] = {
      {"tdb",
       ZT("{} mises à jour de la base de données disponibles, d'une capacité totale de {:.2f} {}"),
       ZT("{} mise à jour de la base de données disponible, d'une capacité de {:.2f} {}"),
       ZT("Voulez-vous la télécharger ?")},
      {"OZM", ZT("{} firmwares disponibles, d'une capacité totale de {:.2f} {}"),
       ZT("{} firmware disponible, d'une capacité de {:.2f} {}"),
       ZT("Voulez-vous le télécharger ?")},
      {"PDF", ZT("{} notices disponibles, d'une capacité totale de {:.2f} {}"),
       ZT("{} notice disponible, d'une capacité de {:.2f} {}"), ZT("Voulez-vous la télécharger ?")},
      {"EXE", ZT("{} applications disponibles, d'une capacité totale de {:.2f} {}"),
       ZT("{} application disponible, d'une capacité de {:.2f} {}"),
       ZT("Voulez-vous la télécharger ?")},
  };
  // Example: "OZM", 3 files, 2621440 bytes → 2560 Ko, which is above 1024, so 2.50 Mo → "3
  // firmwares disponibles, d'une capacité totale de 2.50 Mo", the break, then the plural question.
  const ScaledSize size = scaledSize(totalBytes);
  for (const KindTexts& texts : kinds) {
    if (texts.kind != kind) continue;
    // Only a count of exactly 1 takes the singular form and the kind's own question; 0 falls to
    // the plural.
    if (count == 1)
      return fmt::format(fmt::runtime(texts.one), count, size.value, size.unit) +
             std::string(kQuestionBreak) + texts.oneQuestion;
    return fmt::format(fmt::runtime(texts.several), count, size.value, size.unit) +
           std::string(kQuestionBreak) + ZT("Voulez-vous les télécharger ?");
  }
  // A kind outside the table gives an empty string.
  return {};
}

// The limits are strict here: 1024 o/s stays o/s. 12300 o/s → 12.01 Ko/s, printed with no decimals
// as "12 Ko/s".
std::string speedText(double bytesPerSecond) {
  double speed = bytesPerSecond;
  const char* unit = ZT("o/s");
  if (speed > 1024) {
    speed /= 1024;
    unit = ZT("Ko/s");
    if (speed > 1024) {
      speed /= 1024;
      unit = ZT("Mo/s");
    }
  }
  return fmt::format("{} : {:.0f} {}", ZT("Vitesse de téléchargement"), speed, unit);
}

std::string downloadCaption(unsigned fileCount, int percent) {
  // Zero or a negative percentage gives the bare word without a count.
  if (percent <= 0) return ZT("Téléchargement");
  if (fileCount == 1)
    return fmt::format(fmt::runtime(ZT("Téléchargement de 1 fichier ({}%)")), percent);
  // A count of 0 with a positive percentage also lands here, in the plural form.
  return fmt::format(fmt::runtime(ZT("Téléchargement de {} fichiers ({}%)")), fileCount, percent);
}

int percentOf(std::uint64_t position, std::uint64_t maximum) {
  // A zero maximum gives 0, which keeps the caption at "Téléchargement" instead of dividing by
  // zero.
  if (maximum == 0) return 0;
  // Rounds to the nearest whole number: 1 of 3 → 33, 2 of 3 → 67. A position past the maximum
  // gives more than 100.
  return static_cast<int>(
      std::lround(static_cast<double>(position) / static_cast<double>(maximum) * 100.0));
}

}  // namespace zelbus::update
