#pragma once

#include <array>
#include <string_view>

namespace zelbus {

// Every name a D2XX library must export for the USB layer to bind it, in binding order.
inline constexpr std::array<std::string_view, 42> kD2xxNames = {
    "FT_ListDevices",         "FT_Open",                 "FT_OpenEx",
    "FT_Close",               "FT_Read",                 "FT_Write",
    "FT_SetBaudRate",         "FT_SetDataCharacteristics", "FT_SetFlowControl",
    "FT_SetDtr",              "FT_ClrDtr",               "FT_SetRts",
    "FT_ClrRts",              "FT_SetBreakOn",           "FT_SetBreakOff",
    "FT_ResetDevice",         "FT_Purge",                "FT_SetTimeouts",
    "FT_GetModemStatus",      "FT_SetEventNotification", "FT_GetStatus",
    "FT_GetQueueStatus",      "FT_StopInTask",           "FT_RestartInTask",
    "FT_ReadEE",              "FT_WriteEE",              "FT_EraseEE",
    "FT_EE_Read",             "FT_EE_ReadEx",            "FT_EE_Program",
    "FT_EE_ProgramEx",        "FT_EE_UARead",            "FT_EE_UAWrite",
    "FT_EE_UASize",           "FT_CyclePort",            "FT_ResetPort",
    "FT_GetDeviceInfo",       "FT_CreateDeviceInfoList", "FT_GetDeviceInfoList",
    "FT_GetDeviceInfoDetail", "FT_GetDriverVersion",     "FT_GetLibraryVersion",
};

}  // namespace zelbus
