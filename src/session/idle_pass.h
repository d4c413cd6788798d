#pragma once

#include <optional>
#include <string>

namespace zelbus::session {

// The pages of the main window and of its "Maintenance" page.
enum class MainPage { kMaintenance, kTrace, kDatabase };
enum class MaintenancePage { kUpdate, kDiagnostic, kInformation };

// The instrument of the selected node, as the window's rules look at it.
struct SelectedInstrument {
  int id = 0;
  bool flashable = false;
  bool hasSpies = false;
};

// What the window's idle pass looks at.
struct WindowState {
  MainPage page = MainPage::kMaintenance;
  MaintenancePage maintenancePage = MaintenancePage::kUpdate;
  bool emulatorAttached = false;  // to either engine
  bool linkOpen = false;          // either engine opened
  std::optional<SelectedInstrument> instrument;
  bool firmwareRowSelected = false;
  bool zoneRowSelected = false;
  bool treeHasNodes = false;
  bool databaseOpen = false;
  bool databaseReadOnly = false;
  bool traceOn = false;
  bool traceHasLines = false;
  std::string baseCaption;
  std::string databaseFileName;
};

// What the window shows and allows, decided afresh at every idle pass.
struct WindowView {
  bool treePopup = false;
  bool zonesReadOnly = false;
  bool preferencesVisible = false;
  bool networkMenuVisible = false;  // with OpenPort, ClosePort, Emulate and RefreshAllTree
  bool fileSeparatorVisible = false;
  bool databaseSubPagesVisible = false;
  bool updatePageVisible = false;
  bool diagnosticPageVisible = false;
  bool informationPageVisible = false;
  bool busHealthPageVisible = false;  // while a link is open
  bool boxGroupVisible = false;
  bool dataloggerGroupVisible = false;
  bool nmea2000GroupVisible = false;
  bool uploadEnabled = false;  // and "Forcer une mise à jour totale"
  bool refreshAllEnabled = false;
  bool refreshSelectedEnabled = false;
  bool resetAllEnabled = false;
  // Saving, comparing and restoring the selected instrument's settings: on the bus only.
  bool instrumentSettingsEnabled = false;
  bool refreshAllTreeEnabled = false;
  bool newVisible = false;
  bool openVisible = false;
  bool saveVisible = false;
  bool saveAsVisible = false;
  bool closeFileVisible = false;
  bool saveEnabled = false;
  bool saveAsEnabled = false;
  bool closeFileEnabled = false;
  bool marksEnabled = false;
  bool findTraceTextEnabled = false;
  // The file actions' captions (their hints too) and the window's caption.
  std::string openCaption;
  std::string saveCaption;
  std::string saveAsCaption;
  std::string closeFileCaption;
  std::string windowCaption;

  bool operator==(const WindowView&) const = default;
};

WindowView idlePass(const WindowState& state);

// The box configuration groups belong to these instruments.
inline constexpr int kWifiBoxId = 55;
inline constexpr int kNmea2000GatewayId = 71;

}  // namespace zelbus::session
