#include "firmware/file_nav.h"

namespace zelbus {

TFileNav::TFileNav() : OzmReader({kError, kError, kCheckFailed, kControlFailed}) {}

void TFileNav::LoadProgram(const std::string& file, std::vector<std::string>& program) {
  LoadProgramInto(file, program);
}

}  // namespace zelbus
