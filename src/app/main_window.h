#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "app/link_clock.h"
#include "app/password_store.h"
#include "app/settings_store.h"
#include "database/zelbus_db.h"
#include "diagnosis/instrument_settings.h"
#include "diagnosis/named_spy.h"
#include "diagnosis/zone_list.h"
#include "emulation/zelbus_recorder.h"
#include "session/app_settings.h"
#include "session/bus_health.h"
#include "session/channel_announce.h"
#include "session/configuration.h"
#include "session/data_folders.h"
#include "session/firmware_catalog.h"
#include "session/idle_pass.h"
#include "session/link_session.h"
#include "session/master_talkers.h"
#include "session/network_tree.h"
#include "session/network_units.h"
#include "trace/zelbus_trace.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace maintix {

class AboutBox;
class BoxGroup;
class UploadDialog;
class BusHealthView;
class InformationPage;
class ZoneListView;
class ChannelPlot;
class NetworkView;
class NodeIcons;
class PreferencesDialog;
class DatabasePage;
class TracePage;
class FtpUploadForm;

// What the window takes from the system's configuration.
struct WindowServices {
  QString webSite;
  QString supportSite;
  QString ftpHost;
  QString ftpUser;
  QString ftpPassword;  // the default, until the password store holds one
  QString debugAccessWord;
  QString debugMarkerFolder;
  // Where the Internet check connects to, and the key a new application's signature must match.
  QString probeAddress;
  QString updatePublicKey;
};

WindowServices servicesFrom(const zelbus::session::Configuration& configuration);

// The main window: menus, toolbar, status panels and pages, the settings and folders, the
// preferences, the language switch, the debug entry and the close sequence.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // An action by its name ("Preferences", "OpenPort", ...).
  QAction* action(const QString& name) const;
  const zelbus::session::ApplicationSettings& settings() const { return settings_; }
  const zelbus::session::DataFolders& folders() const { return folders_; }
  // The database and firmware the window works on: the user's, or the demo's on a fresh machine.
  const zelbus::session::WorkingData& workingData() const { return workingData_; }
  const std::string& comPort() const { return comPort_; }
  const QString& baseCaption() const { return baseCaption_; }
  QString channelPrefixFormat() const;
  bool restartOnExit() const { return restartOnExit_; }
  bool debugActive() const { return debugActive_; }
  // The firmware file's lines are shown, and may be changed, before an upload.
  bool showUploadFile() const { return showUploadFile_; }
  // The update server's password: the store's, else the configuration's default.
  const QString& ftpPassword();
  QLabel* statusPanel(int index) const;

  // The port of this run, given on the command line: not saved.
  void setRunPort(const QString& port);
  // Files given to this instance or handed over by a later one, opened by their kind.
  void openFiles(const QStringList& files);
  // Brings the window to the front, restored if minimised.
  void activate();
  // The idle pass: shows and enables what the window's state allows.
  void runIdlePass();
  // Connects at once, as "Se connecter" does (the command line's --connect).
  void connectAtStart();
  bool pcIsMaster() const { return pcIsMaster_; }
  // The link, while the window is connected.
  zelbus::session::LinkSession* link() const { return session_.get(); }
  // The network tree, while the window is connected.
  zelbus::session::NetworkTree* networkTree() const { return networkTree_.get(); }
  NetworkView* networkView() const { return treeView_; }
  // The scan timer's work, as each 500 ms tick runs it.
  void scanTick();
  // Moves a virtual boat or a played snapshot on by `ms` of its time, as the window's own timer
  // does to keep it level with real time.
  void advanceBoat(std::int64_t ms);
  // The bus trace of the window, recorded from either link, and its page.
  zelbus::TZelbusTrace& trace() { return trace_; }
  TracePage* tracePage() const { return tracePage_; }
  DatabasePage* databasePage() const { return databasePage_; }

 Q_SIGNALS:
  // A file the window has no page for yet, or cannot open.
  void fileRefused(const QString& file, const QString& why);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createStatusBar();
  void createPages();
  // `widget` is enabled exactly when `master` is.
  void enableWith(QWidget* widget, QAction* master);
  // A push button that stands for the action `name` on a page.
  QPushButton* buttonFor(const char* name, QWidget* parent);
  QAction* addAction(const QString& name, const QString& text, const QString& hint = {},
                     bool checkable = false);
  void formShow();
  void locateFolders();
  void readSettings();
  void applySettings();
  void preferences();
  // The update check: its window, then the newer application.
  void updateCheck();
  void switchLanguage(int lcid);
  void debugEntry();
  void scheduleIdlePass();
  void openPort(bool checked);
  void connectToBus();
  // "Emuler...": the snapshot `file` played as the network, then connected to as usual.
  void emulate(const QString& file);
  // "Enregistrer" (to the current snapshot file, if any) and "Enregistrer sous": what the
  // recorder kept of the network.
  void saveSnapshot(bool askName);
  void closePort();
  // The slave link lost its master: with "ManageLinkFailure", the window disconnects and says so.
  void linkFailure();
  // Loads the working database and makes the tree and its pictures for `engine`'s link.
  void prepareTree();
  void buildTree(zelbus::TZelbusComm& engine);
  // The slave link's handlers of the bus's announcements and list re-creations.
  void attachSlaveHandlers(zelbus::TZelbusComm& engine);
  // The engine rebuilt its lists while connected: the tree follows, once the link's wait has
  // returned.
  void warmCreateList();
  void nodeSelected(zelbus::session::TreeNode* node);
  // The plot follows the selected channel node, or nothing.
  void plotNode(const zelbus::session::TreeNode* node);
  // The bus's date, in ms since the epoch, for the plot.
  qint64 busTimeMs() const;
  // Lets go of the tree and its companions before the link goes.
  void dropTree();
  void showNodeMenu(const QPoint& at);
  // The conversions of the zones: the link's clock, the tree's units, the interface's language.
  zelbus::ConversionContext conversionContext(std::function<bool()> cancelled = {}) const;
  // Runs a bus operation on zones: the link-failure handler held back meanwhile, in the wait
  // dialog (whose cancel flag `run` is given) when asked.
  void zoneOperation(bool withDialog,
                     const std::function<void(const std::function<bool()>& cancelled)>& run);
  zelbus::ZoneLoopEvents zoneEvents(const std::function<bool()>& cancelled);
  // The read loop over the selected instrument's zones.
  void readZoneRows(std::optional<std::size_t> first, bool onlyFirst,
                    const std::function<bool()>& cancelled);
  // "Tout rafraîchir" (every row from the selected one) or "Rafraîchir selection".
  void readZones(bool selectedOnly);
  void resetZones();
  // "Lire toutes les zones": every node of the tree in turn.
  void readAllTree();
  std::optional<std::string> beginZoneEdit(std::size_t row);
  void endZoneEdit(std::size_t row, const QString& value);
  // The "Informations" page of the selected instrument, read from the bus.
  void fillInformation();
  // The firmware list of the selected instrument, and its update.
  void listFirmware(const zelbus::TDBInstrument* instrument);
  void uploadExecute();
  // After an update: the link closes and opens again without closing its transport.
  void reopenAfterUpload();
  // An instrument's settings as a file: saved, compared and restored through the wait dialog.
  zelbus::TDBInstrument* selectedInstrument() const;
  QString settingsFile(bool toSave);
  std::optional<zelbus::InstrumentSettings> loadSettings(const QString& file);
  void saveSettings();
  void compareSettings();
  void restoreSettings();
  // Runs an operation of the box group on the selected box's named spies.
  void onSelectedBox(const std::function<void(zelbus::NamedSpies&)>& run);
  // The trace page's recording and files.
  void recordTrace(bool on);
  void traceStopped();
  // The trace files the user picks in the trace dialog, `proposed` selected; none on Cancel.
  QStringList chooseTraces(const QString& proposed);
  void openTraces(const QStringList& files);
  bool onDatabasePage() const;
  // No link engine is open, nor searching: the port and the channel format may change.
  bool linkClosed() const;
  // The slave connection's message of panel 0.
  QString slaveMessage() const;
  void suspendActions(bool suspended);
  // The window's share of a link: its events run on the window's thread, its waits keep the
  // window painting.
  void attach(zelbus::session::LinkSession& session);
  void drainLink();
  void keepBoatLevel();
  void levelBoat();
  zelbus::session::WindowState idleState() const;

  WindowServices services_;
  SettingsStore store_;
  PasswordStore passwords_;
  zelbus::session::ApplicationSettings settings_;
  zelbus::session::DataFolders folders_;
  zelbus::session::WorkingData workingData_;
  std::string comPort_;
  std::optional<std::string> runPort_;
  QString ftpPassword_;
  bool passwordRead_ = false;
  QString baseCaption_;
  bool shown_ = false;
  bool startupUpdatePending_ = false;
  FtpUploadForm* ftpUploadForm_ = nullptr;
  bool pcIsMaster_ = false;
  bool searchingActivity_ = false;
  bool infoRefreshPending_ = false;
  bool restartOnExit_ = false;
  bool debugActive_ = false;
  bool showUploadFile_ = false;
  bool idlePending_ = false;
  bool connecting_ = false;
  bool pumping_ = false;
  // The window's events are running inside a wait of the link.
  bool inLinkWait_ = false;
  static constexpr int kBoatTickMs = 40;
  static constexpr int kScanIntervalMs = 500;
  // How soon work held back by a running bus operation is tried again.
  static constexpr int kRetryMs = 50;
  static constexpr std::int64_t kBoatCatchUpMs = 500;
  QElapsedTimer realSinceLevel_;
  std::int64_t virtualAtLevel_ = 0;
  // Both outlive the link, whose engine feeds the trace.
  LinkClock traceClock_{
      [this]() -> zelbus::Clock* { return session_ ? &session_->clock() : nullptr; }};
  zelbus::TZelbusTrace trace_{traceClock_};
  // Keeps what the bus shows, while connected, for "Enregistrer"; outlives the link.
  zelbus::TZelbusRecorder recorder_;
  QString snapshotFile_;
  std::unique_ptr<zelbus::session::LinkSession> session_;
  // While the PC is the master; gone before the link.
  std::unique_ptr<zelbus::session::MasterTalkers> talkers_;
  // The working database, loaded at each connection; the tree's pictures and nodes follow it.
  zelbus::TZelbusDB database_;
  zelbus::session::NodeImageLayout imageLayout_;
  std::unique_ptr<NodeIcons> icons_;
  // Its listeners come before the tree's, and go before the link.
  std::unique_ptr<zelbus::session::BusHealth> busHealth_;
  // Its listeners go before the link.
  std::unique_ptr<zelbus::session::NetworkTree> networkTree_;
  zelbus::session::ChannelAnnounce announce_;
  // The display master's units, while the PC listens with "UseNetworkUnits" on.
  std::unique_ptr<zelbus::session::NetworkUnits> networkUnits_;
  QTimer* scanTimer_ = nullptr;
  bool lowVoltageShown_ = false;
  bool warmListPending_ = false;

  std::map<QString, QAction*> actions_;
  QMenu* networkMenu_ = nullptr;
  QAction* networkMenuAction_ = nullptr;
  QAction* fileSeparator_ = nullptr;
  std::array<QLabel*, 4> panels_{};
  QTabWidget* pages_ = nullptr;
  QTabWidget* maintenancePages_ = nullptr;
  QTabWidget* databasePages_ = nullptr;
  NetworkView* treeView_ = nullptr;
  ChannelPlot* plot_ = nullptr;
  // The channel node the plot follows.
  const zelbus::session::TreeNode* plotted_ = nullptr;
  QWidget* busHealthPage_ = nullptr;
  BusHealthView* busHealthView_ = nullptr;
  QMenu* nodeMenu_ = nullptr;
  QTreeWidget* firmwareList_ = nullptr;
  ZoneListView* zoneList_ = nullptr;
  // The zones of the selected instrument; the rows refer to its copy in the tree.
  zelbus::ZoneList zones_;
  // A bus operation of the pages runs; another may not start.
  bool busy_ = false;
  bool linkFailureDetached_ = false;
  QWidget* updatePage_ = nullptr;
  QWidget* diagnosticPage_ = nullptr;
  InformationPage* informationPage_ = nullptr;
  BoxGroup* boxGroup_ = nullptr;
  UploadDialog* uploadDialog_ = nullptr;
  QCheckBox* totalUpdate_ = nullptr;
  std::vector<zelbus::session::FirmwareContainer> firmwareContainers_;
  // Where the last settings file was, for the next dialog.
  QString settingsFolder_;
  PreferencesDialog* preferencesDialog_ = nullptr;
  AboutBox* aboutBox_ = nullptr;
  TracePage* tracePage_ = nullptr;
  DatabasePage* databasePage_ = nullptr;
};

}  // namespace maintix
