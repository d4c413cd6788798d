/*
 * Builds a container reader with its own four failure texts and loads the unscrambled program into
 * a list the caller owns, cleared first.
 */
#include "firmware/file_nav.h"

#include "platform/texts.h"

namespace zelbus {

TFileNav::TFileNav()
    : OzmReader({ZT("erreur"), ZT("erreur"),
                 ZT("Erreur lors de la vérification du fichier. Le fichier est endommagé."),
                 ZT("Erreur lors du contrôle du fichier. Le fichier est endommagé.")}) {}

void TFileNav::LoadProgram(const std::string& file, std::vector<std::string>& program) {
  LoadProgramInto(file, program);
}

}  // namespace zelbus
