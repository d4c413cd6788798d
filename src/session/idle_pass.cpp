/*
 * Works out every flag and caption of the main window from one snapshot of its state and keeps no
 * state of its own, so equal input gives an equal view. The page, the open link, the attached
 * emulator and the selected instrument's traits combine into what is visible and enabled. The
 * database page switches the file actions from trace files to the database.
 */
#include "session/idle_pass.h"

#include "platform/texts.h"

namespace zelbus::session {

WindowView idlePass(const WindowState& state) {
  WindowView view;
  const bool onDatabase = state.page == MainPage::kDatabase;
  const bool onTrace = state.page == MainPage::kTrace;
  const bool onMaintenance = state.page == MainPage::kMaintenance;
  const auto& instrument = state.instrument;
  const bool withSpies = instrument && instrument->hasSpies;

  // With an emulator attached, the tree loses its popup and the zones turn read-only, which
  // further down also disables resetting all.
  view.treePopup = !state.emulatorAttached;
  view.zonesReadOnly = state.emulatorAttached;
  view.preferencesVisible = !onDatabase;
  view.networkMenuVisible = onMaintenance;
  view.fileSeparatorVisible = !view.networkMenuVisible;
  view.databaseSubPagesVisible = state.databaseOpen;

  view.informationPageVisible = instrument && state.linkOpen && withSpies;
  // Only the two box IDs show the box group, each with its own subgroup; any other instrument
  // leaves all three groups off.
  if (instrument && state.linkOpen &&
      (instrument->id == kWifiBoxId || instrument->id == kNmea2000GatewayId)) {
    view.boxGroupVisible = true;
    view.nmea2000GroupVisible = instrument->id == kNmea2000GatewayId;
    view.dataloggerGroupVisible = instrument->id == kWifiBoxId;
  }
  view.diagnosticPageVisible = instrument && state.linkOpen && withSpies;
  view.busHealthPageVisible = state.linkOpen;
  view.updatePageVisible =
      instrument && state.linkOpen && !state.emulatorAttached && instrument->flashable;

  view.uploadEnabled =
      instrument && instrument->flashable && state.firmwareRowSelected && !state.emulatorAttached;
  view.refreshAllEnabled = withSpies;
  view.refreshSelectedEnabled = view.refreshAllEnabled && state.zoneRowSelected;
  view.resetAllEnabled = view.refreshAllEnabled && !view.zonesReadOnly;
  view.instrumentSettingsEnabled = withSpies && state.linkOpen && !state.emulatorAttached;
  view.refreshAllTreeEnabled = state.treeHasNodes;

  view.newVisible = onDatabase;
  view.closeFileVisible = view.newVisible || onTrace;
  view.openVisible = onDatabase || onTrace;
  view.saveVisible = onDatabase || (onMaintenance && state.linkOpen);
  view.saveAsVisible = view.saveVisible;
  if (onDatabase) {
    view.openCaption = ZT("Ouvrir base...");
    view.saveCaption = ZT("Enregistrer base...");
    view.saveAsCaption = ZT("Enregistrer base sous...");
    view.closeFileCaption = ZT("Fermer base");
    // Only the database page names the file, in brackets after the base caption; an empty file
    // name still gives " []".
    view.windowCaption = state.baseCaption + " [" + state.databaseFileName + "]";
  } else {
    view.openCaption = ZT("Ouvrir trace...");
    view.saveCaption = ZT("Enregistrer diagnostic...");
    view.saveAsCaption = ZT("Enregistrer diagnostic sous...");
    view.closeFileCaption = ZT("Fermer trace");
    view.windowCaption = state.baseCaption;
  }

  // Save needs a writable open database, or a real bus link on the maintenance page. Save As also
  // allows a read-only database, and Close also allows a trace with lines.
  view.saveEnabled = (onMaintenance && state.linkOpen && !state.emulatorAttached) ||
                     (onDatabase && state.databaseOpen && !state.databaseReadOnly);
  view.saveAsEnabled = view.saveEnabled || (onDatabase && state.databaseOpen);
  view.closeFileEnabled = view.saveAsEnabled || (onTrace && state.traceHasLines);
  view.marksEnabled = state.traceOn;
  view.findTraceTextEnabled = onTrace && state.traceHasLines;
  return view;
}

}  // namespace zelbus::session
