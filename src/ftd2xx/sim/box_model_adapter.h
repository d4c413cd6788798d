#pragma once

#include "ftd2xx/sim/sim_device_model.h"

namespace zelbus::d2xx_sim {

// The library's own model of the interface boxes: each one a USB box model on the virtual boat
// of the process (the boat file MAINTIX_SIM_BOAT names, or the demo boat), which a thread of
// its own moves in real time. MAINTIX_SIM_MODEL=echo, read at each opening, leaves every
// device an echo. Other devices, and all of them when the boat file is wrong, are echoes.
SimDeviceModelFactory defaultModelFactory();

}  // namespace zelbus::d2xx_sim
