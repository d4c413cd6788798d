/*
 * Declares, with C linkage, the D2XX entry points together with their status codes and flag sets.
 * No function here has a body: each one resolves to whichever library is bound at run time. For
 * that to work, the integer widths and constant values here must match the ones those libraries
 * were built with.
 */
#pragma once

// The FTDI D2XX programming interface, as its public programmer's guide documents it for
// Linux: the types, constants and functions that a D2XX library exports. Our two libraries
// (on libftdi1, and simulated) implement it; the USB layer binds it at run time by file name.

#include <pthread.h>

#include <cstdint>

extern "C" {

// DWORD and ULONG are unsigned int, which is 32 bits on the usual Linux targets, where unsigned
// long would be 64. Out-pointers must point at exactly these types.
typedef unsigned int DWORD;
typedef unsigned int ULONG;
typedef unsigned short USHORT;
typedef unsigned short WORD;
typedef unsigned char UCHAR;
typedef unsigned char BYTE;
typedef DWORD* LPDWORD;
typedef void* PVOID;
typedef void* LPVOID;
typedef WORD* LPWORD;
typedef ULONG* PULONG;
typedef char* PCHAR;
typedef UCHAR* PUCHAR;
// Callers only store the handle FT_Open or FT_OpenEx writes and pass it back; they never look
// inside it.
typedef void* FT_HANDLE;
// FT_OK (0) is the only success value; every other value is one of the codes below.
typedef ULONG FT_STATUS;

// Event notification on Linux: the library signals the condition with the mutex held and
// sets the flag.
typedef struct {
  pthread_cond_t eCondVar;
  pthread_mutex_t eMutex;
  // The flag lets a waiter on eCondVar tell a real signal from a spurious pthread wake-up.
  int iVar;
} EVENT_HANDLE;

enum : FT_STATUS {
  // The codes run without gaps from 0 to 18.
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INSUFFICIENT_RESOURCES = 5,
  FT_INVALID_PARAMETER = 6,
  FT_INVALID_BAUD_RATE = 7,
  FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
  FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
  FT_FAILED_TO_WRITE_DEVICE = 10,
  FT_EEPROM_READ_FAILED = 11,
  FT_EEPROM_WRITE_FAILED = 12,
  FT_EEPROM_ERASE_FAILED = 13,
  FT_EEPROM_NOT_PRESENT = 14,
  FT_EEPROM_NOT_PROGRAMMED = 15,
  FT_INVALID_ARGS = 16,
  FT_NOT_SUPPORTED = 17,
  FT_OTHER_ERROR = 18,
};

enum : DWORD {
  // One bit each, for FT_OpenEx's Flags.
  FT_OPEN_BY_SERIAL_NUMBER = 1,
  FT_OPEN_BY_DESCRIPTION = 2,
  FT_OPEN_BY_LOCATION = 4,
};

enum : DWORD {
  // These occupy the top three bits, so they never overlap the open-by bits above.
  FT_LIST_NUMBER_ONLY = 0x80000000,
  FT_LIST_BY_INDEX = 0x40000000,
  FT_LIST_ALL = 0x20000000,
};

// Word length is the literal bit count, but FT_STOP_BITS_1 is 0 and equals FT_PARITY_NONE. Each
// value only has meaning in its own parameter of FT_SetDataCharacteristics.
enum : UCHAR {
  FT_BITS_8 = 8,
  FT_BITS_7 = 7,
  FT_STOP_BITS_1 = 0,
  FT_STOP_BITS_2 = 2,
  FT_PARITY_NONE = 0,
  FT_PARITY_ODD = 1,
  FT_PARITY_EVEN = 2,
  FT_PARITY_MARK = 3,
  FT_PARITY_SPACE = 4,
};

enum : USHORT {
  // The flow-control choices sit in the high byte of the USHORT.
  FT_FLOW_NONE = 0x0000,
  FT_FLOW_RTS_CTS = 0x0100,
  FT_FLOW_DTR_DSR = 0x0200,
  FT_FLOW_XON_XOFF = 0x0400,
};

enum : ULONG {
  // These are mask bits: FT_PURGE_RX | FT_PURGE_TX = 3 names both queues.
  FT_PURGE_RX = 1,
  FT_PURGE_TX = 2,
};

enum : DWORD {
  // These bits combine in FT_SetEventNotification's Mask.
  FT_EVENT_RXCHAR = 1,
  FT_EVENT_MODEM_STATUS = 2,
  FT_EVENT_LINE_STATUS = 4,
};

// Modem status bits.
enum : ULONG {
  // Bits 0x10 to 0x80 of the value FT_GetModemStatus writes; test each with &.
  FT_MODEM_STATUS_CTS = 0x10,
  FT_MODEM_STATUS_DSR = 0x20,
  FT_MODEM_STATUS_RI = 0x40,
  FT_MODEM_STATUS_DCD = 0x80,
};

// pArg1 and pArg2 are untyped; what they point to depends on Flags.
FT_STATUS FT_ListDevices(PVOID pArg1, PVOID pArg2, DWORD Flags);
FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle);
FT_STATUS FT_OpenEx(PVOID pArg1, DWORD Flags, FT_HANDLE* pHandle);
FT_STATUS FT_Close(FT_HANDLE ftHandle);
// The bytes actually moved come back through the last pointer.
FT_STATUS FT_Read(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToRead, LPDWORD lpBytesReturned);
FT_STATUS FT_Write(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToWrite, LPDWORD lpBytesWritten);
FT_STATUS FT_SetBaudRate(FT_HANDLE ftHandle, ULONG BaudRate);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR WordLength, UCHAR StopBits, UCHAR Parity);
FT_STATUS FT_SetFlowControl(FT_HANDLE ftHandle, USHORT FlowControl, UCHAR XonChar, UCHAR XoffChar);
FT_STATUS FT_SetDtr(FT_HANDLE ftHandle);
FT_STATUS FT_ClrDtr(FT_HANDLE ftHandle);
FT_STATUS FT_SetRts(FT_HANDLE ftHandle);
FT_STATUS FT_ClrRts(FT_HANDLE ftHandle);
FT_STATUS FT_SetBreakOn(FT_HANDLE ftHandle);
FT_STATUS FT_SetBreakOff(FT_HANDLE ftHandle);
FT_STATUS FT_ResetDevice(FT_HANDLE ftHandle);
FT_STATUS FT_Purge(FT_HANDLE ftHandle, ULONG Mask);
FT_STATUS FT_SetTimeouts(FT_HANDLE ftHandle, ULONG ReadTimeout, ULONG WriteTimeout);
FT_STATUS FT_GetModemStatus(FT_HANDLE ftHandle, ULONG* pModemStatus);
// Param is untyped; with the Linux event mechanism it carries the EVENT_HANDLE above.
FT_STATUS FT_SetEventNotification(FT_HANDLE ftHandle, DWORD Mask, PVOID Param);
// Fills the receive count, the transmit count and the event word in one call; FT_GetQueueStatus
// fills only the receive count.
FT_STATUS FT_GetStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes, DWORD* dwTxBytes, DWORD* dwEventDWord);
FT_STATUS FT_GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes);
FT_STATUS FT_StopInTask(FT_HANDLE ftHandle);
FT_STATUS FT_RestartInTask(FT_HANDLE ftHandle);
// The EEPROM is addressed by word offset and read or written one 16-bit WORD at a time.
FT_STATUS FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue);
FT_STATUS FT_WriteEE(FT_HANDLE ftHandle, DWORD dwWordOffset, WORD wValue);
FT_STATUS FT_EraseEE(FT_HANDLE ftHandle);
FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PVOID pData);
FT_STATUS FT_EE_ReadEx(FT_HANDLE ftHandle, PVOID pData, char* Manufacturer, char* ManufacturerId,
                       char* Description, char* SerialNumber);
FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PVOID pData);
FT_STATUS FT_EE_ProgramEx(FT_HANDLE ftHandle, PVOID pData, char* Manufacturer, char* ManufacturerId,
                          char* Description, char* SerialNumber);
FT_STATUS FT_EE_UARead(FT_HANDLE ftHandle, PUCHAR pucData, DWORD dwDataLen, LPDWORD lpdwBytesRead);
FT_STATUS FT_EE_UAWrite(FT_HANDLE ftHandle, PUCHAR pucData, DWORD dwDataLen);
FT_STATUS FT_EE_UASize(FT_HANDLE ftHandle, LPDWORD lpdwSize);
FT_STATUS FT_CyclePort(FT_HANDLE ftHandle);
FT_STATUS FT_ResetPort(FT_HANDLE ftHandle);
// The character buffers are filled by the library; their sizes are not part of the signature.
FT_STATUS FT_GetDeviceInfo(FT_HANDLE ftHandle, ULONG* lpftDevice, LPDWORD lpdwID, PCHAR SerialNumber,
                           PCHAR Description, LPVOID Dummy);
FT_STATUS FT_CreateDeviceInfoList(LPDWORD lpdwNumDevs);
FT_STATUS FT_GetDeviceInfoList(PVOID pDest, LPDWORD lpdwNumDevs);
FT_STATUS FT_GetDeviceInfoDetail(DWORD dwIndex, LPDWORD lpdwFlags, LPDWORD lpdwType, LPDWORD lpdwID,
                                 LPDWORD lpdwLocId, LPVOID lpSerialNumber, LPVOID lpDescription,
                                 FT_HANDLE* pftHandle);
FT_STATUS FT_GetDriverVersion(FT_HANDLE ftHandle, LPDWORD lpdwVersion);
// The version comes back as a single DWORD.
FT_STATUS FT_GetLibraryVersion(LPDWORD lpdwVersion);

}  // extern "C"
