/*
 * Builds the views of the box page from the box's named spies, handing each raw word to the
 * converters of box_parameters. ReadBox calls the group readers one after the other; the data
 * logger and NMEA2000 groups are read only for their instrument, and otherwise keep their default
 * placeholders. Texts are spread over numbered spies of two bytes each: ReadBoxText collects them
 * and the readers convert the result from Windows-1252 to UTF-8. WriteBoxText goes the other way,
 * through TextWords.
 */
#include "box/box_page.h"

#include "platform/text_1252.h"

namespace zelbus::box {

bool ShowsDatalogger(int instrumentId) {
  return instrumentId == kWiFiBoxId;
}

bool ShowsNmea2000(int instrumentId) {
  return instrumentId == kGatewayId;
}

TextReading ReadBoxText(NamedSpies& spies, BoxText text) {
  // ReadText asks for words 1 to the text's word count; each call reads the spy named by
  // TextSpyName, e.g. "WiFi_SSID_1" up to "WiFi_SSID_16" for the SSID.
  return ReadText([&](int n) { return spies.Read(TextSpyName(text, n)); }, TextWordCount(text));
}

bool WriteBoxText(NamedSpies& spies, BoxText text, std::string_view text1252) {
  // Every word is tried even after a failure; a single Write returning -1 makes the result false.
  // A refused length throws in TextWords before any word is written.
  bool written = true;
  for (const WordWrite& word : TextWords(text, text1252))
    if (spies.Write(TextSpyName(text, word.n), word.value) == -1) written = false;
  return written;
}

IdentificationView ReadIdentification(NamedSpies& spies) {
  IdentificationView view;
  const std::int32_t low = spies.Read("WiFi_MACADRLOW");
  const std::int32_t medium = spies.Read("WiFi_MACADRMEDIUM");
  const std::int32_t high = spies.Read("WiFi_MACADRHIGH");
  view.mac = MacAddressText(low, medium, high);
  // VersionText splits the box version into tens and units (23 gives "2.3", 0 gives "x.x").
  const std::int32_t box = spies.Read("VERSION_FIRM");
  const std::int32_t wifiHigh = spies.Read("WiFi_VERSION_HIGH");
  const std::int32_t wifiLow = spies.Read("WiFi_VERSION_LOW");
  view.version = VersionText(box, wifiHigh, wifiLow);
  // The device ID keeps the kDeviceIdLabel prefix in front of the text read.
  view.deviceId = kDeviceIdLabel + text1252::toUtf8(ReadBoxText(spies, BoxText::kDeviceId).text);
  view.ssid = text1252::toUtf8(ReadBoxText(spies, BoxText::kSsid).text);
  view.wpaKey = text1252::toUtf8(ReadBoxText(spies, BoxText::kWpaKey).text);
  return view;
}

NetworkView ReadNetwork(NamedSpies& spies) {
  NetworkView view;
  std::size_t i = 0;
  // IpAddressSpies has six entries, matching the six slots of addresses, filled in the same order.
  for (const IpAddressSpy& address : IpAddressSpies()) {
    const std::int32_t high = spies.Read(address.high);
    const std::int32_t low = spies.Read(address.low);
    view.addresses[i++] = IpAddressText(high, low);
  }
  return view;
}

PortsView ReadPorts(NamedSpies& spies) {
  PortsView view;
  std::size_t i = 0;
  // PortSpies has three entries, matching the three slots of ports.
  for (const PortSpy& port : PortSpies()) view.ports[i++] = spies.Read(port.spy);
  return view;
}

ProtocolView ReadProtocol(NamedSpies& spies) {
  // Bit i of WiFi_PROTOCOL becomes flags[i].
  return {ProtocolFlags(spies.Read("WiFi_PROTOCOL"))};
}

WiFiView ReadWiFi(NamedSpies& spies) {
  WiFiView view;
  // RadioOn reads a clear bit 0 of Status_WiFi as power on.
  view.power = RadioOn(spies.Read("Status_WiFi"));
  view.powerCaption = PowerCaption(view.power);
  // The selected item is nullopt when the raw value has no item in the choice; a null hint pointer
  // skips the hint, as for the channel.
  const auto select = [&](const char* spy, const Choice& choice, std::optional<int>& item,
                          std::string* hint) {
    const std::int32_t value = spies.Read(spy);
    item = choice.item(value);
    if (hint) *hint = choice.hint(value);
  };
  select("WiFi_JOIN", JoinChoice(), view.join, &view.joinHint);
  select("WiFi_AUTH", AuthChoice(), view.auth, &view.authHint);
  select("WiFi_DHCP", DhcpChoice(), view.dhcp, &view.dhcpHint);
  select("WiFi_CHANNEL", ChannelChoice(), view.channel, nullptr);
  // Uses the item, not the raw value: item 6 gives "2.437 GHz", no item gives "-.--- GHz".
  view.frequency = FrequencyText(view.channel);
  return view;
}

NmeaView ReadNmea(NamedSpies& spies) {
  NmeaView view;
  // A raw refresh of 10 gives 22 seconds; values outside 1 to 30 give 0.
  view.refresh = NmeaRefreshSeconds(spies.Read("NMEA_TpRefresh"));
  view.slowReload = NmeaReloadSeconds(spies.Read("NMEA_LowReload"));
  view.fastReload = NmeaReloadSeconds(spies.Read("NMEA_FastReload"));
  view.baud = BaudChoice().item(spies.Read("Baudrate NMEA OUT"));
  return view;
}

DataloggerView ReadDatalogger(NamedSpies& spies) {
  DataloggerView view;
  const std::int32_t total = spies.Read("SDCARD_TotalClusters");
  const std::int32_t free = spies.Read("SDCARD_TotalFreeClusters");
  const std::int32_t sectors = spies.Read("SDCARD_SectorPerCluster");
  const std::int32_t bytes = spies.Read("SDCARD_BytesPerSector");
  // A -1 in any of the four words leaves the size and usage placeholders.
  SdCardUsage usage = SdCardUsageOf(total, free, sectors, bytes);
  view.size = std::move(usage.size);
  view.used = std::move(usage.used);
  view.progress = usage.progress;
  view.source = SourceChoice().item(spies.Read("SDCARD_SOURCE_LOGGER"));
  view.format = FormatChoice().item(spies.Read("SDCARD_FORMAT_LOGGER"));
  // The duration word is shown as a plain decimal number.
  view.duration = std::to_string(spies.Read("SDCARD_FILE_DURATION"));
  return view;
}

Nmea2000View ReadNmea2000(NamedSpies& spies) {
  Nmea2000View view;
  const std::int32_t used = spies.Read("N2K_PGN_USE");
  const std::int32_t total = spies.Read("N2K_PGN_TOTAL");
  view.pgnUse = PgnUseText(used, total);
  // A zero version word reads "Vx.x" after the label.
  view.databaseVersion = N2kDatabaseVersionText(spies.Read("N2K_DATABASE_VERSION"));
  std::size_t i = 0;
  for (const InstanceSpy& instance : InstanceSpies())
    view.instances[i++] = spies.Read(instance.spy);
  return view;
}

BoxView ReadBox(NamedSpies& spies, int instrumentId) {
  BoxView view;
  view.identification = ReadIdentification(spies);
  view.network = ReadNetwork(spies);
  view.ports = ReadPorts(spies);
  view.protocol = ReadProtocol(spies);
  view.wifi = ReadWiFi(spies);
  view.nmea = ReadNmea(spies);
  // Groups that are not read keep the defaults of BoxView.
  if (ShowsDatalogger(instrumentId)) view.datalogger = ReadDatalogger(spies);
  if (ShowsNmea2000(instrumentId)) view.nmea2000 = ReadNmea2000(spies);
  return view;
}

}  // namespace zelbus::box
