// A D2XX library with one name missing (FT_EE_UASize): binding it must fail as a whole. The
// functions it has answer "not supported", but for the library version.

#include "usb/d2xx.h"

extern "C" {

// The extern "C" block keeps these names unmangled, so a loader looking them up by name finds them
// exactly as spelled.
FT_STATUS FT_ListDevices(PVOID, PVOID, DWORD) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_Open(int, FT_HANDLE*) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_OpenEx(PVOID, DWORD, FT_HANDLE*) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_Close(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
// Every stub ignores its arguments and leaves its out-parameters untouched, so a caller that reads
// them after a failure sees only what it put there.
FT_STATUS FT_Read(FT_HANDLE, LPVOID, DWORD, LPDWORD) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_Write(FT_HANDLE, LPVOID, DWORD, LPDWORD) {
  return FT_NOT_SUPPORTED;
}
// Configuration calls fail alike and change nothing.
FT_STATUS FT_SetBaudRate(FT_HANDLE, ULONG) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, UCHAR, UCHAR, UCHAR) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetFlowControl(FT_HANDLE, USHORT, UCHAR, UCHAR) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetDtr(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_ClrDtr(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetRts(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_ClrRts(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetBreakOn(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetBreakOff(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_ResetDevice(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_Purge(FT_HANDLE, ULONG) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetTimeouts(FT_HANDLE, ULONG, ULONG) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_GetModemStatus(FT_HANDLE, ULONG*) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_SetEventNotification(FT_HANDLE, DWORD, PVOID) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_GetStatus(FT_HANDLE, DWORD*, DWORD*, DWORD*) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_GetQueueStatus(FT_HANDLE, DWORD*) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_StopInTask(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_RestartInTask(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
// EEPROM calls fail without reading or writing a word.
FT_STATUS FT_ReadEE(FT_HANDLE, DWORD, LPWORD) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_WriteEE(FT_HANDLE, DWORD, WORD) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_EraseEE(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_EE_Read(FT_HANDLE, PVOID) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_EE_ReadEx(FT_HANDLE, PVOID, char*, char*, char*, char*) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_EE_Program(FT_HANDLE, PVOID) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_EE_ProgramEx(FT_HANDLE, PVOID, char*, char*, char*, char*) {
  return FT_NOT_SUPPORTED;
}
// The user-area read and write are present beside the absent size query, so the binding failure
// rests on that one name alone.
FT_STATUS FT_EE_UARead(FT_HANDLE, PUCHAR, DWORD, LPDWORD) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_EE_UAWrite(FT_HANDLE, PUCHAR, DWORD) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_CyclePort(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_ResetPort(FT_HANDLE) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_GetDeviceInfo(FT_HANDLE, ULONG*, LPDWORD, PCHAR, PCHAR, LPVOID) {
  return FT_NOT_SUPPORTED;
}
// Device listing fails, so no device can be enumerated through this library.
FT_STATUS FT_CreateDeviceInfoList(LPDWORD) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_GetDeviceInfoList(PVOID, LPDWORD) {
  return FT_NOT_SUPPORTED;
}
// Like every other query here, the detail lookup writes none of its out-pointers.
FT_STATUS FT_GetDeviceInfoDetail(DWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPVOID, LPVOID,
                                 FT_HANDLE*) {
  return FT_NOT_SUPPORTED;
}
FT_STATUS FT_GetDriverVersion(FT_HANDLE, LPDWORD) {
  return FT_NOT_SUPPORTED;
}

// A null pointer is refused with FT_INVALID_PARAMETER before anything is written; otherwise a
// fixed nonzero value is stored and FT_OK returned.
FT_STATUS FT_GetLibraryVersion(LPDWORD lpdwVersion) {
  if (!lpdwVersion) return FT_INVALID_PARAMETER;
  *lpdwVersion = 0x00010000;
  return FT_OK;
}

}  // extern "C"
