/*
 * Builds a container reader with general failure texts, the header text given twice, and loads the
 * program into ProgramLines.
 */
#include "firmware/ozm_flash_file.h"

#include "platform/texts.h"

namespace zelbus {

TOZMFlashFile::TOZMFlashFile()
    : OzmReader({damagedHeader(), damagedHeader(), ZT("Fichier endommagé ou incorrect"),
                 ZT("Fichier endommagé ou incorrect")}) {}

void TOZMFlashFile::LoadProgram(const std::string& file) {
  LoadProgramInto(file, ProgramLines);
}

}  // namespace zelbus
