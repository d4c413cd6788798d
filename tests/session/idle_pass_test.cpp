/*
 * Checks idlePass, which turns a WindowState snapshot into a WindowView of what the main window
 * shows and enables. A table of cases drives the instrument pages from the link, the selected
 * instrument and the emulator. A second test walks the pages to check the file menu actions, the
 * save caption and the window caption.
 */
#include "session/idle_pass.h"

#include <gtest/gtest.h>

namespace zelbus::session {
namespace {

// A state with the link open on the given instrument and both captions set, so each case changes
// only what it tests. Going by the case names, the two flags after the ID mean flashable and
// spies.
WindowState connectedOn(SelectedInstrument instrument) {
  WindowState state;
  state.linkOpen = true;
  state.instrument = instrument;
  state.baseCaption = "Maintix";
  state.databaseFileName = "Zelbus.tdb";
  return state;
}

TEST(IdlePassTest, InstrumentPagesFollowTheLinkAndTheInstrument) {
  struct Case {
    const char* what;
    WindowState state;
    bool update, diagnostic, information, box;
  };
  // emulated and closed both start from the fully capable instrument, so each differs by one
  // field.
  WindowState emulated = connectedOn({12, true, true});
  emulated.emulatorAttached = true;
  WindowState closed = connectedOn({12, true, true});
  closed.linkOpen = false;
  // The update page needs a flashable instrument and no emulator. The diagnostic and information
  // pages need spies. Every page is hidden when nothing is selected or the link is closed, and
  // among these cases only the WiFi box ID shows the box group.
  const Case cases[] = {
      {"nothing selected", WindowState{}, false, false, false, false},
      {"flashable with spies", connectedOn({12, true, true}), true, true, true, false},
      {"no spies", connectedOn({12, true, false}), true, false, false, false},
      {"not flashable", connectedOn({12, false, true}), false, true, true, false},
      {"emulated", emulated, false, true, true, false},
      {"link closed", closed, false, false, false, false},
      {"WiFi box", connectedOn({kWifiBoxId, true, true}), true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowView view = idlePass(c.state);
    EXPECT_EQ(view.updatePageVisible, c.update);
    EXPECT_EQ(view.diagnosticPageVisible, c.diagnostic);
    EXPECT_EQ(view.informationPageVisible, c.information);
    EXPECT_EQ(view.boxGroupVisible, c.box);
  }
  // The gateway is not flashable, yet its NMEA 2000 group shows, while the datalogger group stays
  // hidden.
  const WindowView gateway = idlePass(connectedOn({kNmea2000GatewayId, false, true}));
  EXPECT_TRUE(gateway.nmea2000GroupVisible);
  EXPECT_FALSE(gateway.dataloggerGroupVisible);
  // The first operand confirms that emulated still has the emulator attached, so the read-only
  // result comes from the emulator.
  EXPECT_TRUE(emulated.emulatorAttached && idlePass(emulated).zonesReadOnly);
  EXPECT_FALSE(idlePass(emulated).resetAllEnabled);
  EXPECT_FALSE(idlePass(emulated).treePopup);
  // An instrument's settings go to and come from the bus only.
  EXPECT_FALSE(idlePass(emulated).instrumentSettingsEnabled);
  // onTheBus differs from emulated only by emulatorAttached, so that field alone decides the
  // result here.
  WindowState onTheBus = emulated;
  onTheBus.emulatorAttached = false;
  EXPECT_TRUE(idlePass(onTheBus).instrumentSettingsEnabled);
}

TEST(IdlePassTest, FileActionsFollowThePage) {
  WindowState state = connectedOn({12, true, true});
  state.emulatorAttached = false;
  WindowView view = idlePass(state);
  EXPECT_TRUE(view.saveVisible && view.saveEnabled && view.saveAsEnabled);
  EXPECT_FALSE(view.openVisible || view.newVisible);
  // The default page's save action is the diagnostic one, as its caption shows.
  EXPECT_EQ(view.saveCaption, "Enregistrer diagnostic...");
  EXPECT_EQ(view.windowCaption, "Maintix");

  state.page = MainPage::kDatabase;
  view = idlePass(state);
  EXPECT_TRUE(view.newVisible && view.openVisible && view.closeFileVisible);
  EXPECT_FALSE(view.preferencesVisible || view.networkMenuVisible);
  EXPECT_TRUE(view.fileSeparatorVisible);
  EXPECT_FALSE(view.saveEnabled);
  // On the database page the caption adds the database file name in brackets, even before a
  // database is open.
  EXPECT_EQ(view.windowCaption, "Maintix [Zelbus.tdb]");
  state.databaseOpen = true;
  state.databaseReadOnly = true;
  view = idlePass(state);
  // A read-only database cannot be saved in place, but Save As and Close stay enabled.
  EXPECT_FALSE(view.saveEnabled);
  EXPECT_TRUE(view.saveAsEnabled && view.closeFileEnabled && view.databaseSubPagesVisible);

  // A blank state on the trace page: Close and Find stay disabled until the trace has at least one
  // line.
  state = WindowState{};
  state.page = MainPage::kTrace;
  EXPECT_FALSE(idlePass(state).closeFileEnabled);
  state.traceHasLines = true;
  view = idlePass(state);
  EXPECT_TRUE(view.closeFileEnabled && view.findTraceTextEnabled);
  EXPECT_FALSE(view.saveVisible);
}

}  // namespace
}  // namespace zelbus::session
