#include "firmware/ozm_flash_file.h"

namespace zelbus {

TOZMFlashFile::TOZMFlashFile()
    : OzmReader({kDamagedHeader, kDamagedHeader, kDamagedFile, kDamagedFile}) {}

void TOZMFlashFile::LoadProgram(const std::string& file) {
  LoadProgramInto(file, ProgramLines);
}

}  // namespace zelbus
