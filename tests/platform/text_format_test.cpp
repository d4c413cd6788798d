/*
 * Checks formatText, which fills printf-style directives from a list of integer and string
 * arguments: widths, zero padding, hex digits in either case, left alignment and %%. It also
 * checks that a text with too few or mismatched arguments, or with unknown directives, still
 * yields a result and reads nothing past its arguments.
 */
#include "platform/text_format.h"

#include <gtest/gtest.h>

namespace zelbus {
namespace {

TEST(TextFormat, Directives) {
  const std::pair<std::string, std::string> cases[] = {
      {formatText("Enumération des afficheurs programmables %2.2d%%", {std::int64_t{5}}),
       "Enumération des afficheurs programmables 05%"},
      {formatText("Echec de la trame ECR à l'adresse %4.4xh!", {std::int64_t{0x1A}}),
       "Echec de la trame ECR à l'adresse 001ah!"},
      {formatText("Valeur incorrecte de %s (%d au lieu de %d)",
                  {std::string("zone"), std::int64_t{-3}, std::int64_t{7}}),
       "Valeur incorrecte de zone (-3 au lieu de 7)"},
      {formatText("%4X|%-4d|%s", {std::int64_t{255}, std::int64_t{1}, std::string("a")}),
       "  FF|1   |a"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(TextFormat, TranslatedTextsCannotReachBeyondTheirArguments) {
  // Directives left without an argument print nothing, a string given for %d is printed as it is,
  // and a lone % or %n and %p stay literal.
  EXPECT_EQ(formatText("%s %d %s", {std::string("x")}), "x  ");
  EXPECT_EQ(formatText("%d", {std::string("texte")}), "texte");
  EXPECT_EQ(formatText("100%", {}), "100%");
  EXPECT_EQ(formatText("%n %p", {std::int64_t{1}}), "%n %p");
}

}  // namespace
}  // namespace zelbus
