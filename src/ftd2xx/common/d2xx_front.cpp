// The 42 functions of the D2XX interface, over the back end of the library they are linked
// into: handles, argument checks, device lists, reads and queue status.

// Only the D2XX names leave the library; everything else is built hidden. First, before any
// other header declares them without the visibility.
#pragma GCC visibility push(default)
#include "usb/d2xx.h"
#pragma GCC visibility pop

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "ftd2xx/common/device.h"

namespace zelbus::d2xx {

// Word length, stop bits and parity must each be one of the D2XX constants; every parity value up
// to FT_PARITY_SPACE is accepted.
bool isValid(const LineProperties& line) {
  return (line.wordLength == FT_BITS_7 || line.wordLength == FT_BITS_8) &&
         (line.stopBits == FT_STOP_BITS_1 || line.stopBits == FT_STOP_BITS_2) &&
         line.parity <= FT_PARITY_SPACE;
}

namespace {

// The node FT_GetDeviceInfoList fills, laid out as the D2XX interface documents it.
struct DeviceListNode {
  ULONG Flags;
  ULONG Type;
  ULONG ID;
  DWORD LocId;
  char SerialNumber[kSerialNumberSize];
  char Description[kDescriptionSize];
  // Null unless the device was open in this process when the list was taken.
  FT_HANDLE ftHandle;
};

// Owns every open device, keyed by its handle, and keeps the device list that
// FT_CreateDeviceInfoList takes for the calls that read the list by index. One mutex guards the
// open map, the snapshot and its flag.
class Registry {
 public:
  // Returns a shared copy, so a device that FT_Close removes stays alive until the call holding it
  // returns.
  std::shared_ptr<Device> find(FT_HANDLE handle) {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
  }

  // The devices present, each marked with its handle when it is open here.
  std::vector<std::pair<DeviceEntry, FT_HANDLE>> present() {
    std::vector<std::pair<DeviceEntry, FT_HANDLE>> devices;
    // Enumerates outside the lock, so a slow back end does not block calls on open devices.
    for (auto& entry : backend().enumerate()) devices.emplace_back(std::move(entry), nullptr);
    std::lock_guard lock(mutex_);
    for (auto& [entry, handle] : devices) {
      for (const auto& [openHandle, device] : open_) {
        // Only devices opened through this registry are marked; one opened by another process
        // shows with no handle.
        if (device->entry().key != entry.key) continue;
        entry.flags |= kFlagOpened;
        handle = openHandle;
      }
    }
    return devices;
  }

  void takeSnapshot() {
    auto devices = present();
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(devices);
    haveSnapshot_ = true;
  }

  // Before any FT_CreateDeviceInfoList, the first read takes a snapshot itself.
  std::vector<std::pair<DeviceEntry, FT_HANDLE>> snapshot() {
    {
      std::lock_guard lock(mutex_);
      if (haveSnapshot_) return snapshot_;
    }
    takeSnapshot();
    std::lock_guard lock(mutex_);
    return snapshot_;
  }

  FT_STATUS open(const DeviceEntry& entry, FT_HANDLE* handle) {
    // Held across the back end's open so that two callers cannot both open one device.
    std::lock_guard lock(mutex_);
    for (const auto& [openHandle, device] : open_) {
      // Refusing a second open here also covers a device that was opened between present() and
      // this call.
      if (device->entry().key == entry.key) return FT_DEVICE_NOT_OPENED;
    }
    std::unique_ptr<Device> device;
    const FT_STATUS status = backend().open(entry, device);
    if (status != FT_OK) return status;
    // The handle is the Device's own address, unique as long as the device is in open_.
    std::shared_ptr<Device> shared = std::move(device);
    *handle = shared.get();
    open_.emplace(*handle, std::move(shared));
    return FT_OK;
  }

  FT_STATUS close(FT_HANDLE handle) {
    std::shared_ptr<Device> device;
    {
      std::lock_guard lock(mutex_);
      const auto it = open_.find(handle);
      if (it == open_.end()) return FT_INVALID_HANDLE;
      // The device leaves the map under the lock, so from here on every find with this handle
      // returns null and a second FT_Close gives FT_INVALID_HANDLE.
      device = std::move(it->second);
      open_.erase(it);
    }
    // A read blocked on the device returns; the device closes with the last call still on it,
    // most often right here.
    device->receiveQueue().stop();
    return FT_OK;
  }

 private:
  std::mutex mutex_;
  std::map<FT_HANDLE, std::shared_ptr<Device>> open_;
  // Stays as taken until the next takeSnapshot; it does not follow opens, closes or unplugging.
  std::vector<std::pair<DeviceEntry, FT_HANDLE>> snapshot_;
  bool haveSnapshot_ = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// The handle check comes before any argument check in every call that goes through here, so a bad
// handle wins over a null pointer.
template <typename Call>
FT_STATUS withDevice(FT_HANDLE handle, Call&& call) {
  const auto device = registry().find(handle);
  if (!device) return FT_INVALID_HANDLE;
  return call(*device);
}

// For the calls we answer with "not supported" once the handle is known good.
FT_STATUS unsupported(FT_HANDLE handle) {
  // An unknown handle still reports FT_INVALID_HANDLE.
  return withDevice(handle, [](Device&) { return FT_NOT_SUPPORTED; });
}

// Copies `text` into a caller's buffer of `size` bytes, cut to fit, NUL-terminated.
void copyText(const std::string& text, void* buffer, std::size_t size) {
  auto* out = static_cast<char*>(buffer);
  // Needs a size of at least 1. A 20-character serial number in a 16-byte buffer keeps 15
  // characters and the NUL.
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

FT_STATUS openMatching(DWORD flags, PVOID arg, FT_HANDLE* handle) {
  if (!handle) return FT_INVALID_PARAMETER;
  // Only a location may arrive as a null pointer, because the location id itself rides in the
  // pointer value and 0 is a valid id.
  if (flags != FT_OPEN_BY_LOCATION && !arg) return FT_INVALID_PARAMETER;
  const auto matches = [&](const DeviceEntry& entry) {
    switch (flags) {
      // Exact, case-sensitive comparison with the caller's NUL-terminated string.
      case FT_OPEN_BY_SERIAL_NUMBER: return entry.serialNumber == static_cast<const char*>(arg);
      case FT_OPEN_BY_DESCRIPTION: return entry.description == static_cast<const char*>(arg);
      // Only FT_OPEN_BY_LOCATION reaches here, since FT_OpenEx passes on no other flag.
      default: return entry.locationId == static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(arg));
    }
  };
  // Of several devices that match (boxes share their description), the first one free.
  bool matchedOpen = false;
  // Walks the devices in back-end order and opens the first one that matches and is free.
  for (const auto& [entry, openHandle] : registry().present()) {
    if (!matches(entry)) continue;
    if (!openHandle) return registry().open(entry, handle);
    matchedOpen = true;
  }
  // Matches that were all open give FT_DEVICE_NOT_OPENED, and no match at all gives
  // FT_DEVICE_NOT_FOUND.
  return matchedOpen ? FT_DEVICE_NOT_OPENED : FT_DEVICE_NOT_FOUND;
}

// Writes one field of the entry into out, which must hold kSerialNumberSize bytes,
// kDescriptionSize bytes or one DWORD, depending on what.
FT_STATUS listOne(const DeviceEntry& entry, DWORD what, void* out) {
  switch (what) {
    case FT_OPEN_BY_SERIAL_NUMBER: copyText(entry.serialNumber, out, kSerialNumberSize); break;
    case FT_OPEN_BY_DESCRIPTION: copyText(entry.description, out, kDescriptionSize); break;
    case FT_OPEN_BY_LOCATION: *static_cast<DWORD*>(out) = entry.locationId; break;
    default: return FT_INVALID_PARAMETER;
  }
  return FT_OK;
}

}  // namespace
}  // namespace zelbus::d2xx

using namespace zelbus::d2xx;

extern "C" {

FT_STATUS FT_ListDevices(PVOID pArg1, PVOID pArg2, DWORD Flags) {
  // Strips the list-mode bits, leaving the FT_OPEN_BY_* selector that listOne expects.
  const DWORD what = Flags & ~(FT_LIST_NUMBER_ONLY | FT_LIST_BY_INDEX | FT_LIST_ALL);
  const auto devices = registry().present();
  // Checked first, so number-only wins over the other mode bits.
  if (Flags & FT_LIST_NUMBER_ONLY) {
    if (!pArg1) return FT_INVALID_PARAMETER;
    *static_cast<DWORD*>(pArg1) = static_cast<DWORD>(devices.size());
    return FT_OK;
  }
  if (Flags & FT_LIST_BY_INDEX) {
    // The index comes in the pointer value of pArg1.
    const auto index = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(pArg1));
    if (!pArg2) return FT_INVALID_PARAMETER;
    if (index >= devices.size()) return FT_DEVICE_NOT_FOUND;
    return listOne(devices[index].first, what, pArg2);
  }
  if (Flags & FT_LIST_ALL) {
    // pArg1: the caller's buffers, a NULL after the last; pArg2: the count.
    auto** buffers = static_cast<void**>(pArg1);
    if (!buffers || !pArg2) return FT_INVALID_PARAMETER;
    // Stops at the first NULL buffer or at the last device, whichever comes first.
    for (std::size_t i = 0; i < devices.size() && buffers[i]; ++i) {
      if (const FT_STATUS status = listOne(devices[i].first, what, buffers[i]); status != FT_OK) {
        return status;
      }
    }
    *static_cast<DWORD*>(pArg2) = static_cast<DWORD>(devices.size());
    return FT_OK;
  }
  // No list mode set at all.
  return FT_INVALID_PARAMETER;
}

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
  if (!pHandle) return FT_INVALID_PARAMETER;
  const auto devices = registry().present();
  // The number indexes the devices present now, in the back end's order.
  if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= devices.size()) {
    return FT_DEVICE_NOT_FOUND;
  }
  return registry().open(devices[deviceNumber].first, pHandle);
}

FT_STATUS FT_OpenEx(PVOID pArg1, DWORD Flags, FT_HANDLE* pHandle) {
  switch (Flags) {
    case FT_OPEN_BY_SERIAL_NUMBER:
    case FT_OPEN_BY_DESCRIPTION:
    case FT_OPEN_BY_LOCATION: return openMatching(Flags, pArg1, pHandle);
    default: return FT_INVALID_PARAMETER;
  }
}

FT_STATUS FT_Close(FT_HANDLE ftHandle) {
  return registry().close(ftHandle);
}

FT_STATUS FT_Read(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToRead,
                  LPDWORD lpBytesReturned) {
  // Argument checks sit inside the lambda, so an unknown handle is reported before any null
  // pointer.
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    if (!lpBytesReturned || (!lpBuffer && dwBytesToRead)) return FT_INVALID_PARAMETER;
    *lpBytesReturned = device.receiveQueue().read(static_cast<std::uint8_t*>(lpBuffer),
                                                  dwBytesToRead, device.readTimeoutMs);
    // A short read, after a time-out or a stop, is success unless health() reports otherwise. With
    // a time-out of 0 the read only comes back short once the queue is stopped.
    return *lpBytesReturned < dwBytesToRead ? device.health() : FT_OK;
  });
}

FT_STATUS FT_Write(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToWrite,
                   LPDWORD lpBytesWritten) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    if (!lpBytesWritten || (!lpBuffer && dwBytesToWrite)) return FT_INVALID_PARAMETER;
    *lpBytesWritten = 0;
    // An empty write succeeds without reaching the device.
    if (dwBytesToWrite == 0) return FT_OK;
    return device.write({static_cast<const std::uint8_t*>(lpBuffer), dwBytesToWrite},
                        *lpBytesWritten);
  });
}

FT_STATUS FT_SetBaudRate(FT_HANDLE ftHandle, ULONG BaudRate) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    // A rate of 0 is refused here; every other value goes to the device to check.
    return BaudRate == 0 ? FT_INVALID_BAUD_RATE : device.setBaudRate(BaudRate);
  });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR WordLength, UCHAR StopBits,
                                    UCHAR Parity) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    const LineProperties line{WordLength, StopBits, Parity};
    return isValid(line) ? device.setLineProperties(line) : FT_INVALID_PARAMETER;
  });
}

FT_STATUS FT_SetFlowControl(FT_HANDLE ftHandle, USHORT FlowControl, UCHAR XonChar, UCHAR XoffChar) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    // Only the four D2XX flow modes reach the device.
    switch (FlowControl) {
      case FT_FLOW_NONE:
      case FT_FLOW_RTS_CTS:
      case FT_FLOW_DTR_DSR:
      case FT_FLOW_XON_XOFF: return device.setFlowControl(FlowControl, XonChar, XoffChar);
      default: return FT_INVALID_PARAMETER;
    }
  });
}

FT_STATUS FT_SetDtr(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.setDtr(true); });
}

FT_STATUS FT_ClrDtr(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.setDtr(false); });
}

FT_STATUS FT_SetRts(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.setRts(true); });
}

FT_STATUS FT_ClrRts(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.setRts(false); });
}

FT_STATUS FT_SetBreakOn(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.setBreak(true); });
}

FT_STATUS FT_SetBreakOff(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.setBreak(false); });
}

FT_STATUS FT_ResetDevice(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.reset(); });
}

FT_STATUS FT_Purge(FT_HANDLE ftHandle, ULONG Mask) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    // Any bit outside RX and TX fails; a mask of 0 still goes to the device.
    if (Mask & ~(FT_PURGE_RX | FT_PURGE_TX)) return FT_INVALID_PARAMETER;
    return device.purge(Mask);
  });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE ftHandle, ULONG ReadTimeout, ULONG WriteTimeout) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    // The read time-out lives here because reads are served from the receive queue. It is stored
    // even when setWriteTimeout then fails.
    device.readTimeoutMs = ReadTimeout;
    return device.setWriteTimeout(WriteTimeout);
  });
}

FT_STATUS FT_GetModemStatus(FT_HANDLE ftHandle, ULONG* pModemStatus) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    return pModemStatus ? device.modemStatus(*pModemStatus) : FT_INVALID_PARAMETER;
  });
}

FT_STATUS FT_SetEventNotification(FT_HANDLE ftHandle, DWORD Mask, PVOID Param) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    // A zero mask with a null Param turns notification off.
    if (Mask && !Param) return FT_INVALID_PARAMETER;
    device.receiveQueue().setNotification(Mask, static_cast<EVENT_HANDLE*>(Param));
    return FT_OK;
  });
}

FT_STATUS FT_GetStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes, DWORD* dwTxBytes,
                       DWORD* dwEventDWord) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    if (!dwRxBytes || !dwTxBytes || !dwEventDWord) return FT_INVALID_PARAMETER;
    *dwRxBytes = device.receiveQueue().size();
    *dwTxBytes = device.transmitQueueBytes();
    *dwEventDWord = device.receiveQueue().takeEvents();
    return device.health();
  });
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    if (!dwRxBytes) return FT_INVALID_PARAMETER;
    *dwRxBytes = device.receiveQueue().size();
    return device.health();
  });
}

FT_STATUS FT_StopInTask(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.stopInTask(); });
}

FT_STATUS FT_RestartInTask(FT_HANDLE ftHandle) {
  return withDevice(ftHandle, [](Device& device) { return device.restartInTask(); });
}

// The EEPROM and port calls validate the handle and otherwise report FT_NOT_SUPPORTED, whatever
// their other arguments.
FT_STATUS FT_ReadEE(FT_HANDLE ftHandle, DWORD, LPWORD) {
  return unsupported(ftHandle);
}
FT_STATUS FT_WriteEE(FT_HANDLE ftHandle, DWORD, WORD) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EraseEE(FT_HANDLE ftHandle) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PVOID) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EE_ReadEx(FT_HANDLE ftHandle, PVOID, char*, char*, char*, char*) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PVOID) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EE_ProgramEx(FT_HANDLE ftHandle, PVOID, char*, char*, char*, char*) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EE_UARead(FT_HANDLE ftHandle, PUCHAR, DWORD, LPDWORD) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EE_UAWrite(FT_HANDLE ftHandle, PUCHAR, DWORD) {
  return unsupported(ftHandle);
}
FT_STATUS FT_EE_UASize(FT_HANDLE ftHandle, LPDWORD) {
  return unsupported(ftHandle);
}
FT_STATUS FT_CyclePort(FT_HANDLE ftHandle) {
  return unsupported(ftHandle);
}
FT_STATUS FT_ResetPort(FT_HANDLE ftHandle) {
  return unsupported(ftHandle);
}

// Every output pointer is optional, and the last argument is ignored.
FT_STATUS FT_GetDeviceInfo(FT_HANDLE ftHandle, ULONG* lpftDevice, LPDWORD lpdwID,
                           PCHAR SerialNumber, PCHAR Description, LPVOID) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    // The entry stored when the device was opened, not a fresh enumeration.
    const DeviceEntry& entry = device.entry();
    if (lpftDevice) *lpftDevice = entry.type;
    if (lpdwID) *lpdwID = entry.id;
    if (SerialNumber) copyText(entry.serialNumber, SerialNumber, kSerialNumberSize);
    if (Description) copyText(entry.description, Description, kDescriptionSize);
    return FT_OK;
  });
}

FT_STATUS FT_CreateDeviceInfoList(LPDWORD lpdwNumDevs) {
  if (!lpdwNumDevs) return FT_INVALID_PARAMETER;
  // A fresh snapshot that FT_GetDeviceInfoList and FT_GetDeviceInfoDetail then share, so an index
  // means the same device across those calls until the next FT_CreateDeviceInfoList.
  registry().takeSnapshot();
  *lpdwNumDevs = static_cast<DWORD>(registry().snapshot().size());
  return FT_OK;
}

FT_STATUS FT_GetDeviceInfoList(PVOID pDest, LPDWORD lpdwNumDevs) {
  if (!pDest || !lpdwNumDevs) return FT_INVALID_PARAMETER;
  // pDest must have room for one node per snapshot entry, the count FT_CreateDeviceInfoList
  // reported.
  const auto devices = registry().snapshot();
  auto* nodes = static_cast<DeviceListNode*>(pDest);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const auto& [entry, handle] = devices[i];
    // The flags are as they stood when the snapshot was taken, including the opened bit.
    nodes[i].Flags = entry.flags;
    nodes[i].Type = entry.type;
    nodes[i].ID = entry.id;
    nodes[i].LocId = entry.locationId;
    copyText(entry.serialNumber, nodes[i].SerialNumber, kSerialNumberSize);
    copyText(entry.description, nodes[i].Description, kDescriptionSize);
    nodes[i].ftHandle = handle;
  }
  *lpdwNumDevs = static_cast<DWORD>(devices.size());
  return FT_OK;
}

FT_STATUS FT_GetDeviceInfoDetail(DWORD dwIndex, LPDWORD lpdwFlags, LPDWORD lpdwType, LPDWORD lpdwID,
                                 LPDWORD lpdwLocId, LPVOID lpSerialNumber, LPVOID lpDescription,
                                 FT_HANDLE* pftHandle) {
  const auto devices = registry().snapshot();
  // Indexes the snapshot, not the devices present now.
  if (dwIndex >= devices.size()) return FT_DEVICE_NOT_FOUND;
  const auto& [entry, handle] = devices[dwIndex];
  if (lpdwFlags) *lpdwFlags = entry.flags;
  if (lpdwType) *lpdwType = entry.type;
  if (lpdwID) *lpdwID = entry.id;
  if (lpdwLocId) *lpdwLocId = entry.locationId;
  if (lpSerialNumber) copyText(entry.serialNumber, lpSerialNumber, kSerialNumberSize);
  if (lpDescription) copyText(entry.description, lpDescription, kDescriptionSize);
  if (pftHandle) *pftHandle = handle;
  return FT_OK;
}

FT_STATUS FT_GetDriverVersion(FT_HANDLE ftHandle, LPDWORD lpdwVersion) {
  return withDevice(ftHandle, [&](Device& device) -> FT_STATUS {
    if (!lpdwVersion) return FT_INVALID_PARAMETER;
    *lpdwVersion = device.driverVersion();
    return FT_OK;
  });
}

// Needs no handle, so it works before any device is open.
FT_STATUS FT_GetLibraryVersion(LPDWORD lpdwVersion) {
  if (!lpdwVersion) return FT_INVALID_PARAMETER;
  *lpdwVersion = backend().libraryVersion();
  return FT_OK;
}

}  // extern "C"
