#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "box/box_parameters.h"
#include "diagnosis/named_spy.h"

// The box group of the "Informations" page: what each of its eight sub-groups
// shows, in reset mode (the placeholders shown when a box is selected) and in read mode (the
// values read from the box through its named spies). A Qt page only copies these into its
// controls. Every text of a view is UTF-8.
namespace zelbus::box {

struct IdentificationView {
  std::string mac = kMacAddressEmpty;
  std::string version = kVersionEmpty;
  std::string deviceId = kDeviceIdLabel;  // "Device Id : " and the text
  std::string ssid;
  std::string wpaKey;
};

struct NetworkView {
  // In the order of IpAddressSpies().
  std::array<std::string, 6> addresses{kIpAddressEmpty, kIpAddressEmpty, kIpAddressEmpty,
                                       kIpAddressEmpty, kIpAddressEmpty, kIpAddressEmpty};
};

struct PortsView {
  // In the order of PortSpies().
  std::array<std::int32_t, 3> ports{};
};

struct ProtocolView {
  std::array<bool, kProtocolCount> flags{};
};

struct WiFiView {
  bool power = false;
  std::string powerCaption = kPowerCaptionEmpty;
  std::optional<int> dhcp, join, auth, channel;  // the selected items
  std::string dhcpHint, joinHint, authHint;
  std::string frequency = FrequencyText(std::nullopt);
};

struct NmeaView {
  double refresh = 0, slowReload = 0, fastReload = 0;  // seconds
  std::optional<int> baud;
};

struct DataloggerView {
  std::string size = kMemorySizeEmpty;
  std::string used = kMemoryUsedEmpty;
  std::optional<int> progress;
  std::optional<int> source, format;
  std::string duration;
};

struct Nmea2000View {
  std::string pgnUse = kPgnUseEmpty;
  std::string databaseVersion = kN2kDatabaseVersionEmpty;
  // In the order of InstanceSpies().
  std::array<std::int32_t, 3> instances{};
};

// The eight groups; the data logger is shown for the WiFi box (ID 55) only, the NMEA2000 group
// for the gateway (ID 71) only. A default BoxView is the reset mode of every group.
struct BoxView {
  IdentificationView identification;
  NetworkView network;
  PortsView ports;
  ProtocolView protocol;
  WiFiView wifi;
  NmeaView nmea;
  DataloggerView datalogger;
  Nmea2000View nmea2000;
};

bool ShowsDatalogger(int instrumentId);
bool ShowsNmea2000(int instrumentId);

// The group reads, in read mode.
IdentificationView ReadIdentification(NamedSpies& spies);
NetworkView ReadNetwork(NamedSpies& spies);
PortsView ReadPorts(NamedSpies& spies);
ProtocolView ReadProtocol(NamedSpies& spies);
WiFiView ReadWiFi(NamedSpies& spies);
NmeaView ReadNmea(NamedSpies& spies);
DataloggerView ReadDatalogger(NamedSpies& spies);
Nmea2000View ReadNmea2000(NamedSpies& spies);
// "Lecture": every group, the data logger or NMEA2000 group only where it is shown.
BoxView ReadBox(NamedSpies& spies, int instrumentId);

// A box text read through its named spies.
TextReading ReadBoxText(NamedSpies& spies, BoxText text);
// Writes a box text (SSID or key); BoxInputError with the warning for a refused length, and
// nothing is written. False when a word could not be written.
bool WriteBoxText(NamedSpies& spies, BoxText text, std::string_view text1252);

}  // namespace zelbus::box
