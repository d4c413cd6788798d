/*
 * Builds the maintenance main window and drives one bus link at a time from the window's thread.
 * That link is a serial or USB port, or a recorded snapshot played back as a network. Actions are
 * registered by name, and the menus, toolbar, buttons and idle pass all find them through
 * action(). Opening a link searches the bus for activity, chooses the slave or master role, and
 * then builds a network tree. Selecting a node in that tree fills the firmware list, the zone
 * rows, the information page and the channel plot. Long link work runs under the connecting_,
 * busy_, inLinkWait_ and pumping_ flags, which timers and deferred handlers check before they
 * touch the link. Callbacks raised inside the link's receiving are deferred with zero-delay
 * timers, and runIdlePass recomputes every action's state from one WindowState snapshot.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "app/about_box.h"
#include "app/accessible_names.h"
#include "app/box_group.h"
#include "app/bus_health_view.h"
#include "app/channel_plot.h"
#include "app/database_page.h"
#include "app/debug_config_dialog.h"
#include "app/debug_view.h"
#include "app/doctor_dialog.h"
#include "app/ftp_upload_form.h"
#include "app/information_page.h"
#include "app/language_dialog.h"
#include "app/network_view.h"
#include "app/node_icons.h"
#include "app/panel_status_bar.h"
#include "app/preferences_dialog.h"
#include "app/settings_differences_dialog.h"
#include "app/sortable_list.h"
#include "app/trace_page.h"
#include "app/upload_dialog.h"
#include "app/wait_dialog.h"
#include "app/zone_list_view.h"
#include "database/language.h"
#include "diagnosis/information.h"
#include "diagnosis/instrument_settings.h"
#include "diagnosis/named_spy.h"
#include "link/link_settings.h"
#include "link/units.h"
#include "platform/file_version.h"
#include "platform/logger.h"
#include "platform/text_1252.h"
#include "session/bus_activity.h"
#include "session/firmware_catalog.h"
#include "session/link_session.h"
#include "session/master_talkers.h"
#include "session/network_units.h"
#include "session/update_account.h"
#include "session/update_setup.h"
#include "usb/zelbus_usb.h"

namespace maintix {

using zelbus::session::ApplicationSettings;

namespace {

// Reads the bytes of the core string as UTF-8; an empty std::string gives an empty QString.
QString text(const std::string& core) {
  return QString::fromStdString(core);
}

// Drops the talkers given to a link that did not come up, before that link goes.
class TalkersGuard {
 public:
  // Holds a reference to the window's talkers pointer, not a copy of it. On destruction it resets
  // whatever that pointer holds at that moment, including talkers created after the guard, unless
  // keep() was called. connectToBus and emulate create the guard before anything that may throw.
  explicit TalkersGuard(std::unique_ptr<zelbus::session::MasterTalkers>& talkers)
      : talkers_(talkers) {}
  // Runs on every exit path, including exceptions and early returns. For example, answering No to
  // the master question returns before keep(), so any talkers made so far are dropped.
  ~TalkersGuard() {
    if (!kept_) talkers_.reset();
  }
  // Not copyable: two guards on one reference would both reset the same pointer.
  TalkersGuard(const TalkersGuard&) = delete;
  TalkersGuard& operator=(const TalkersGuard&) = delete;
  // Called only once the new session has been moved into session_ and its tree is built; after
  // this the talkers outlive the guard.
  void keep() { kept_ = true; }

 private:
  std::unique_ptr<zelbus::session::MasterTalkers>& talkers_;
  bool kept_ = false;
};

// The names of the ports that can carry the bus, as the preferences list them.
std::vector<std::string> portNames() {
  std::vector<std::string> names;
  // Asks the session layer again on every call, so a port plugged in since start shows up; the
  // list may be empty.
  for (const auto& port : zelbus::session::listPorts().ports) names.push_back(port.name);
  return names;
}

}  // namespace

// Copies each configuration string into the window's Qt strings without checking them. An empty
// value stays empty, and later code treats empty as absent: debugEntry refuses every word when
// debugAccessWord is empty, and skips the marker folder test when debugMarkerFolder is empty.
WindowServices servicesFrom(const zelbus::session::Configuration& configuration) {
  WindowServices services;
  services.webSite = text(configuration.webSite);
  services.supportSite = text(configuration.support);
  services.ftpHost = text(configuration.updateHost);
  services.ftpUser = text(configuration.updateUser);
  services.ftpPassword = text(configuration.updatePassword);
  services.debugAccessWord = text(configuration.debugAccessWord);
  services.debugMarkerFolder = text(configuration.debugMarkerFolder);
  services.probeAddress = text(configuration.probeAddress);
  services.updatePublicKey = text(configuration.updatePublicKey);
  return services;
}

// The order of the calls below matters. Menus, toolbar and pages look actions up by name, and
// action() returns null for a name not yet registered, so createActions must run first.
// createPages must run before the file-menu insertion, which uses databasePage_.
MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
  setObjectName("TMainForm");
  setWindowTitle(tr("Outil de maintenance Zelbus"));
  resize(1000, 700);
  createActions();
  createMenus();
  createToolBar();
  createStatusBar();
  createPages();
  // The database page's undo, redo and JSON actions, in the file menu while that page shows.
  if (auto* fileMenu = menuBar()->findChild<QMenu*>("MenuFile")) {
    const QList<QAction*> items = fileMenu->actions();
    // createMenus puts New, Open, Save, SaveAs, CloseFile, a separator, then CloseApp. So the
    // index of CloseApp is 6 and items.at(5) is the separator. Inserting before it places the four
    // database actions right after CloseFile.
    QAction* separator = items.at(items.indexOf(action("CloseApp")) - 1);
    fileMenu->insertActions(
        separator, {databasePage_->action("Undo"), databasePage_->action("Redo"),
                    databasePage_->action("ExportJson"), databasePage_->action("ImportJson")});
  }
  // Set before any recording starts, since the trace reads it when it marks errors.
  trace_.ErrorMarkBase = 100;
  // Raised inside the engine's receiving when the hour's file cannot be written.
  trace_.OnStop = [this] { QTimer::singleShot(0, this, &MainWindow::traceStopped); };
  // Owned by the window through its parent, so no member keeps it. It ticks keepBoatLevel for the
  // whole life of the window.
  auto* boatTimer = new QTimer(this);
  boatTimer->setInterval(kBoatTickMs);
  connect(boatTimer, &QTimer::timeout, this, &MainWindow::keepBoatLevel);
  boatTimer->start();
  // Kept as a member because scanTick, warmCreateList and uploadExecute stop it and start it again
  // around link work.
  scanTimer_ = new QTimer(this);
  scanTimer_->setObjectName("ScanTimer");
  scanTimer_->setInterval(kScanIntervalMs);
  connect(scanTimer_, &QTimer::timeout, this, &MainWindow::scanTick);
  scanTimer_->start();
  // Windows are made once, in their order, and reused.
  aboutBox_ = new AboutBox(services_.webSite, services_.supportSite, this);
  // Parented to the window with no pointer kept: Qt owns it and deletes it with the window.
  new LanguageDialog(this);
  preferencesDialog_ = new PreferencesDialog(this);
  // Queued, so the update check starts only after the preferences dialog's exec() has returned.
  connect(preferencesDialog_, &PreferencesDialog::updateCheckRequested, this,
          &MainWindow::updateCheck, Qt::QueuedConnection);
  ftpUploadForm_ = new FtpUploadForm(this);
  uploadDialog_ = new UploadDialog(this);
  nameControls(this);
  // The window watches its keys before its controls do.
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
  // Removed first, so the application stops calling eventFilter on a window being destroyed.
  qApp->removeEventFilter(this);
  // Written while the link, whose clock the trace reads, is still there; nobody is left to hear
  // a failure.
  try {
    // Any exception is swallowed, because a destructor must not throw.
    trace_.SetRecording(false);
  } catch (const std::exception&) {
  }
}

// When no hint is given, the tooltip is the caption with its '&' mnemonic markers removed, so
// "&Fichier" shows as "Fichier". Registering a name twice replaces its map entry, but the older
// action stays a child of the window.
QAction* MainWindow::addAction(const QString& name, const QString& caption, const QString& hint,
                               bool checkable) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  // The status tip mirrors this tooltip.
  action->setToolTip(hint.isEmpty() ? QString(caption).remove('&') : hint);
  action->setStatusTip(action->toolTip());
  action->setCheckable(checkable);
  actions_[name] = action;
  return action;
}

// Returns null for an unknown name. Most callers dereference the result at once, so every name
// used must match one registered in createActions.
QAction* MainWindow::action(const QString& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::createActions() {
  // Icons come from the current style's standard pixmaps, so they follow the desktop theme.
  const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
  addAction("New", tr("Nouvelle base"))->setIcon(icon(QStyle::SP_FileIcon));
  addAction("Open", tr("Ouvrir trace..."))->setIcon(icon(QStyle::SP_DialogOpenButton));
  addAction("Save", tr("Enregistrer diagnostic..."))->setIcon(icon(QStyle::SP_DialogSaveButton));
  addAction("SaveAs", tr("Enregistrer diagnostic sous..."));
  addAction("CloseFile", tr("Fermer trace"))->setIcon(icon(QStyle::SP_DialogCloseButton));
  addAction("CloseApp", tr("Quitter"))->setIcon(icon(QStyle::SP_TitleBarCloseButton));
  // OpenPort and Emulate are checkable. Their checked state is the link state: runIdlePass enables
  // each one only while the other is unchecked.
  addAction("OpenPort", tr("Se connecter"), {}, true)->setIcon(icon(QStyle::SP_DriveNetIcon));
  addAction("Emulate", tr("Emuler..."), {}, true)->setIcon(icon(QStyle::SP_ComputerIcon));
  addAction("RefreshAllTree", tr("Lire toutes les zones"))->setIcon(icon(QStyle::SP_BrowserReload));
  addAction("Preferences", tr("Préférences..."))->setIcon(icon(QStyle::SP_FileDialogDetailedView));
  addAction("Doctor", tr("Diagnostic de la liaison..."));
  addAction("UpdateCheck", tr("Mise à jour..."), tr("Rechercher les mises à jour disponibles"))
      ->setIcon(icon(QStyle::SP_ArrowDown));
  addAction("LanguageFrench", tr("Français"), {}, true);
  addAction("LanguageEnglish", tr("Anglais"), {}, true);
  addAction("Notices", tr("Notices"));
  addAction("FtpHistory", tr("Historique des téléchargements FTP"));
  addAction("UpdateHistory", tr("Historique des mises à jour"),
            tr("Une ligne par mise à jour d'instrument : date, port, instrument, versions, "
               "résultat"));
  addAction("About", tr("A propos..."));
  addAction("Upload", tr("Télécharger"));
  addAction("RefreshAll", tr("Tout rafraîchir"));
  addAction("RefreshSelected", tr("Rafraîchir selection"));
  addAction("ResetAll", tr("Tout réinitialiser"));
  addAction("SaveSettings", tr("Enregistrer les réglages..."),
            tr("Enregistre dans un fichier les valeurs modifiables de l'instrument"));
  addAction("CompareSettings", tr("Comparer les réglages..."),
            tr("Liste les zones où l'instrument diffère d'un fichier de réglages"));
  addAction("RestoreSettings", tr("Restaurer les réglages..."),
            tr("Écrit dans l'instrument les valeurs d'un fichier de réglages qui diffèrent"));
  addAction("StatChannel", tr("Statistique lecture canal"), {}, true);
  addAction("StatID", tr("Statistique lecture ID"), {}, true);
  addAction("TraceOnOff", tr("Enregistrer"), tr("Commencer l'enregistrement des trames zelbus"),
            true)
      ->setIcon(icon(QStyle::SP_MediaPlay));
  addAction("Mark1", tr("Poser une marque #1"));
  addAction("Mark2", tr("Poser une marque #2"));
  addAction("MarkErrors", tr("Marquer les erreurs"), tr("Ajouter une marque sur erreur"), true);
  addAction("FindTraceText", tr("Rechercher"), tr("Rechercher texte"))
      ->setIcon(icon(QStyle::SP_FileDialogContentsView));
  action("FindTraceText")->setShortcut(QKeySequence::Find);

  // What later windows and pages do is not here yet: their actions stay shown, disabled.
  for (const char* name : {"UpdateCheck", "FtpHistory"})
    action(name)->setData(QStringLiteral("later"));

  // close() goes through closeEvent, which may refuse.
  connect(action("CloseApp"), &QAction::triggered, this, &QWidget::close);
  // triggered passes the new checked state to openPort(bool), so unchecking disconnects.
  connect(action("OpenPort"), &QAction::triggered, this, &MainWindow::openPort);
  // The file actions act on the page shown.
  connect(action("New"), &QAction::triggered, this, [this] {
    // Only on the database page; on the other pages New does nothing.
    if (onDatabasePage()) databasePage_->newDatabase();
  });
  // Away from the database page, Save writes the recorder's snapshot. It asks for a name only when
  // no snapshot file is known yet.
  connect(action("Save"), &QAction::triggered, this, [this] {
    if (onDatabasePage())
      databasePage_->save();
    else
      saveSnapshot(false);
  });
  connect(action("SaveAs"), &QAction::triggered, this, [this] {
    if (onDatabasePage())
      databasePage_->saveAs();
    else
      saveSnapshot(true);
  });
  // Unchecking closes whatever link is open. Checking asks for a snapshot; if the dialog is
  // cancelled the action is unchecked again, so its check still matches having no emulated
  // session.
  connect(action("Emulate"), &QAction::triggered, this, [this](bool checked) {
    if (!checked) {
      closePort();
      return;
    }
    const QString file = QFileDialog::getOpenFileName(
        this, tr("SnapShot zelbus à ouvrir"), QString::fromStdString(folders_.snapshot),
        tr("Snapshot zelbus (*.tss);;Tous les fichiers (*)"));
    if (file.isEmpty()) {
      action("Emulate")->setChecked(false);
      return;
    }
    emulate(file);
  });
  // Opens the dialog loaded with the current settings and port; only an accepted dialog changes
  // anything.
  connect(action("Preferences"), &QAction::triggered, this, &MainWindow::preferences);
  connect(action("Doctor"), &QAction::triggered, this,
          [this] { DoctorDialog(portNames(), comPort_, linkClosed(), this).exec(); });
  // RefreshAll reads every zone behind a cancellable wait dialog. RefreshSelected reads the
  // selected row alone and shows no dialog.
  connect(action("RefreshAll"), &QAction::triggered, this, [this] { readZones(false); });
  connect(action("RefreshSelected"), &QAction::triggered, this, [this] { readZones(true); });
  connect(action("ResetAll"), &QAction::triggered, this, &MainWindow::resetZones);
  connect(action("Upload"), &QAction::triggered, this, &MainWindow::uploadExecute);
  connect(action("SaveSettings"), &QAction::triggered, this, &MainWindow::saveSettings);
  connect(action("CompareSettings"), &QAction::triggered, this, &MainWindow::compareSettings);
  connect(action("RestoreSettings"), &QAction::triggered, this, &MainWindow::restoreSettings);
  connect(action("RefreshAllTree"), &QAction::triggered, this, &MainWindow::readAllTree);
  connect(action("TraceOnOff"), &QAction::triggered, this, &MainWindow::recordTrace);
  connect(action("Mark1"), &QAction::triggered, this, [this] { trace_.AddMark(1); });
  connect(action("Mark2"), &QAction::triggered, this, [this] { trace_.AddMark(2); });
  // Connected to toggled rather than triggered, so a check set from code also reaches the trace's
  // error marking.
  connect(action("MarkErrors"), &QAction::toggled, this,
          [this](bool on) { trace_.MarkErrors = on; });
  connect(action("FindTraceText"), &QAction::triggered, this, [this] { tracePage_->showFind(); });
  // On the database page Open opens a database; on the trace page it offers the trace chooser; on
  // the maintenance page it does nothing.
  connect(action("Open"), &QAction::triggered, this, [this] {
    if (onDatabasePage()) {
      databasePage_->openDatabase();
      return;
    }
    // Open does nothing on the maintenance page.
    if (pages_->currentWidget() != tracePage_) return;
    const QStringList files = chooseTraces({});
    if (!files.isEmpty()) openTraces(files);
  });
  connect(action("CloseFile"), &QAction::triggered, this, [this] {
    if (onDatabasePage())
      databasePage_->closeDatabase();
    else if (pages_->currentWidget() == tracePage_)
      tracePage_->clear();
    // File captions and enablement depend on whether a file is open, so the idle pass is asked for
    // after either close.
    scheduleIdlePass();
  });
  connect(action("UpdateHistory"), &QAction::triggered, this, [this] {
    const QString file = text(zelbus::session::UpdateHistoryFile(folders_));
    // The file exists only once an update has been written from this machine; an information box
    // replaces opening a missing file.
    if (!QFileInfo::exists(file)) {
      QMessageBox::information(this, windowTitle(),
                               tr("Aucune mise à jour n'a encore été faite depuis ce poste."));
      return;
    }
    // In the desktop's viewer for text files.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  });
  connect(action("UpdateCheck"), &QAction::triggered, this, &MainWindow::updateCheck);
  connect(action("FtpHistory"), &QAction::triggered, this, [this] {
    // Opened whether or not the file exists yet.
    QDesktopServices::openUrl(QUrl::fromLocalFile(text(zelbus::session::downloadHistoryFile())));
  });
  connect(action("Notices"), &QAction::triggered, this, [this] {
    // The notices of the interface's language, in the desktop's file manager.
    const QString folder =
        QDir(QString::fromStdString(folders_.notice))
            .filePath(QString::fromStdString(zelbus::ManualLanguageFolder(settings_.lcid)));
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  });
  // Each switch of the statistics acts on the selected channel; turning it on starts afresh.
  connect(action("StatChannel"), &QAction::triggered, this, [this](bool on) {
    // With nothing selected the statistics stay as they are. nodeSelected then refreshes status
    // panel 3 and the plot either way.
    if (zelbus::session::TreeNode* node = treeView_->selectedNode())
      zelbus::session::NetworkTree::setChannelStatistics(*node, on);
    nodeSelected(treeView_->selectedNode());
  });
  connect(action("StatID"), &QAction::triggered, this, [this](bool on) {
    if (zelbus::session::TreeNode* node = treeView_->selectedNode())
      zelbus::session::NetworkTree::setIdentityStatistics(*node, on);
    nodeSelected(treeView_->selectedNode());
  });
  // One AboutBox is made in the constructor and shown again on each request.
  connect(action("About"), &QAction::triggered, this, [this] { aboutBox_->exec(); });
  // The language code each action stands for, compared with settings_.lcid by readSettings and by
  // the handler below.
  action("LanguageFrench")->setData(ApplicationSettings::kFrench);
  action("LanguageEnglish")->setData(ApplicationSettings::kEnglish);
  for (const char* name : {"LanguageFrench", "LanguageEnglish"}) {
    QAction* item = action(name);
    // Both language actions share one handler. Qt has already toggled the check, so it is set back
    // to the language in use. switchLanguage then checks the new one only if the user accepts the
    // restart.
    connect(item, &QAction::triggered, this, [this, item] {
      // The menu shows the language in use until the switch is confirmed.
      item->setChecked(item->data().toInt() == settings_.lcid);
      switchLanguage(item->data().toInt());
    });
  }
}

// The object names set here are what the constructor's findChild looks for. The File menu's order
// is what its separator lookup depends on.
void MainWindow::createMenus() {
  QMenu* file = menuBar()->addMenu(tr("&Fichier"));
  file->setObjectName("MenuFile");
  file->addActions(
      {action("New"), action("Open"), action("Save"), action("SaveAs"), action("CloseFile")});
  file->addSeparator();
  file->addAction(action("CloseApp"));
  networkMenu_ = menuBar()->addMenu(tr("&Réseau"));
  networkMenu_->setObjectName("MenuNetwork");
  networkMenu_->addActions({action("Emulate"), action("OpenPort")});
  // Kept so that runIdlePass can hide the whole Réseau menu at once.
  networkMenuAction_ = networkMenu_->menuAction();
  QMenu* options = menuBar()->addMenu(tr("&Options"));
  options->setObjectName("MenuOptions");
  options->addActions({action("Preferences"), action("Doctor"), action("UpdateCheck")});
  QMenu* language = menuBar()->addMenu(tr("&Langue"));
  language->setObjectName("MenuLanguage");
  language->addActions({action("LanguageFrench"), action("LanguageEnglish")});
  QMenu* help = menuBar()->addMenu(tr("&Aide"));
  help->setObjectName("MenuHelp");
  help->addActions(
      {action("Notices"), action("FtpHistory"), action("UpdateHistory"), action("About")});
}

// The toolbar cannot be moved. fileSeparator_ is kept so that runIdlePass can hide the separator
// between Open and the save actions.
void MainWindow::createToolBar() {
  QToolBar* bar = addToolBar(tr("Barre d'outils"));
  bar->setObjectName("ToolBar");
  bar->setMovable(false);
  bar->addActions({action("OpenPort"), action("Emulate"), action("RefreshAllTree"), action("New"),
                   action("Open")});
  fileSeparator_ = bar->addSeparator();
  bar->addActions({action("Save"), action("SaveAs"), action("CloseFile")});
  bar->addSeparator();
  bar->addAction(action("Preferences"));
  // Not registered in actions_, so neither runIdlePass nor suspendActions changes it; it keeps the
  // disabled state set here.
  auto* update = new QAction(tr("Mettre à jour"), bar);
  update->setObjectName("BtnUpdate");
  update->setToolTip(tr("Rechercher les mises à jour disponibles"));
  update->setIcon(action("UpdateCheck")->icon());
  update->setEnabled(false);
  bar->addAction(update);
  bar->addSeparator();
  bar->addAction(action("CloseApp"));
}

void MainWindow::createStatusBar() {
  // Minimum widths of the four panels. Only the last one, given stretch 1, takes the bar's
  // leftover width.
  static constexpr int kWidths[4] = {350, 110, 220, 50};
  for (int i = 0; i < 4; ++i) {
    // Panel 0 carries the link state and connection steps. Panel 3 carries channel statistics and
    // update-check status. PanelStatusBar gets the whole array during zone work.
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    panels_[i]->setAccessibleName(tr("Panneau d'état %1").arg(i));
    panels_[i]->setMinimumWidth(kWidths[i]);
    statusBar()->addWidget(panels_[i], i == 3 ? 1 : 0);
  }
  panels_[0]->setText(tr("Déconnecté du réseau"));
}

// Listens to QAction::changed, which fires on any change of the action, not only its enabled
// state. The widget copies the enabled state on each change; until the first one it keeps its own.
void MainWindow::enableWith(QWidget* widget, QAction* master) {
  connect(master, &QAction::changed, widget,
          [widget, master] { widget->setEnabled(master->isEnabled()); });
}

// The caption is copied once; later text changes on the action do not reach the button. A click
// triggers the action, so the button and the menu entry share one handler.
QPushButton* MainWindow::buttonFor(const char* name, QWidget* parent) {
  QAction* master = action(name);
  auto* button = new QPushButton(master->text(), parent);
  button->setObjectName(QString("Btn") + name);
  enableWith(button, master);
  connect(button, &QPushButton::clicked, master, &QAction::trigger);
  return button;
}

// Expects an index from 0 to 3; there is no bounds check.
QLabel* MainWindow::statusPanel(int index) const {
  return panels_[index];
}

// The top tabs are Maintenance, Trace and Base de données, in that order. idleState casts
// pages_->currentIndex() to MainPage, so this order must match that enum. The maintenance tab
// splits horizontally: the node side (tree above plot) and the maintenance tabs.
void MainWindow::createPages() {
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  pages_->setAccessibleName(tr("Pages"));
  setCentralWidget(pages_);

  auto* maintenance = new QWidget(pages_);
  maintenance->setObjectName("TabMaintenance");
  auto* splitter = new QSplitter(maintenance);
  splitter->setObjectName("Splitter");
  auto* nodesSide = new QSplitter(Qt::Vertical, splitter);
  nodesSide->setObjectName("SplitterNodes");
  treeView_ = new NetworkView(nodesSide);
  // The custom policy routes right clicks to showNodeMenu; runIdlePass later switches it between
  // custom and none.
  treeView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(treeView_, &NetworkView::nodeSelected, this, &MainWindow::nodeSelected);
  connect(treeView_, &QWidget::customContextMenuRequested, this, &MainWindow::showNodeMenu);
  // The popup is parented to the tree and holds the two statistics switches, which showNodeMenu
  // sets up before each popup.
  nodeMenu_ = new QMenu(treeView_);
  nodeMenu_->setObjectName("PopupMenuNodes");
  nodeMenu_->addActions({action("StatChannel"), action("StatID")});
  plot_ = new ChannelPlot(nodesSide);
  plot_->setMinimumHeight(160);
  // Starting heights of tree and plot. Stretch factor 1 on the tree gives it any extra height when
  // the window grows.
  nodesSide->setSizes({440, 200});
  nodesSide->setStretchFactor(0, 1);
  maintenancePages_ = new QTabWidget(splitter);
  maintenancePages_->setObjectName("PageControlMaintenance");
  maintenancePages_->setAccessibleName(tr("Pages de maintenance"));
  splitter->setSizes({380, 620});
  splitter->setStretchFactor(1, 1);
  (new QHBoxLayout(maintenance))->addWidget(splitter);

  updatePage_ = new QWidget(maintenancePages_);
  updatePage_->setObjectName("TabUpdate");
  // Column 0 of each row stores the row's index into firmwareContainers_, set in listFirmware and
  // read back by uploadExecute.
  firmwareList_ = new QTreeWidget(updatePage_);
  firmwareList_->setObjectName("LVFiles");
  firmwareList_->setAccessibleName(tr("Logiciels"));
  firmwareList_->setRootIsDecorated(false);
  sortOnHeaderClick(firmwareList_);
  firmwareList_->setHeaderLabels(
      {tr("Description"), tr("Version"), tr("Date"), tr("Commentaires")});
  auto* totalUpdate = new QCheckBox(tr("Forcer une mise à jour totale"), updatePage_);
  totalUpdate->setObjectName("CBTotalUpdate");
  enableWith(totalUpdate, action("Upload"));
  // The checkbox follows Upload's enabled state. uploadExecute reads it into the request and
  // unchecks it after each attempt.
  totalUpdate_ = totalUpdate;
  connect(firmwareList_, &QTreeWidget::itemSelectionChanged, this, &MainWindow::scheduleIdlePass);
  connect(firmwareList_, &QTreeWidget::itemDoubleClicked, this, [this] {
    // Double-click passes through the same enabled test as the Upload button.
    if (action("Upload")->isEnabled()) uploadExecute();
  });
  auto* updateButtons = new QHBoxLayout;
  updateButtons->addWidget(buttonFor("Upload", updatePage_));
  updateButtons->addWidget(totalUpdate);
  updateButtons->addStretch();
  auto* updateLayout = new QVBoxLayout(updatePage_);
  updateLayout->addWidget(firmwareList_);
  updateLayout->addLayout(updateButtons);
  maintenancePages_->addTab(updatePage_, tr("Mise à jour"));

  diagnosticPage_ = new QWidget(maintenancePages_);
  diagnosticPage_->setObjectName("TabDiagnostic");
  zoneList_ = new ZoneListView(diagnosticPage_);
  // Returning nullopt from OnBeginEdit refuses the edit. OnEdited hands the typed text to
  // endZoneEdit, which writes it to the instrument.
  zoneList_->OnBeginEdit = [this](std::size_t row) { return beginZoneEdit(row); };
  zoneList_->OnEdited = [this](std::size_t row, const QString& value) { endZoneEdit(row, value); };
  // Zone and firmware selections feed the RefreshSelected and Upload enable rules through the idle
  // pass.
  connect(zoneList_, &QTreeWidget::itemSelectionChanged, this, &MainWindow::scheduleIdlePass);
  auto* zoneButtons = new QHBoxLayout;
  for (const char* name : {"RefreshAll", "RefreshSelected", "ResetAll"})
    zoneButtons->addWidget(buttonFor(name, diagnosticPage_));
  zoneButtons->addStretch();
  // The settings file's buttons on a row of their own, so that the page stays narrow.
  auto* settingsButtons = new QHBoxLayout;
  for (const char* name : {"SaveSettings", "CompareSettings", "RestoreSettings"})
    settingsButtons->addWidget(buttonFor(name, diagnosticPage_));
  settingsButtons->addStretch();
  auto* diagnosticLayout = new QVBoxLayout(diagnosticPage_);
  diagnosticLayout->addWidget(zoneList_);
  diagnosticLayout->addLayout(zoneButtons);
  diagnosticLayout->addLayout(settingsButtons);
  maintenancePages_->addTab(diagnosticPage_, tr("Diagnostic"));

  informationPage_ = new InformationPage(maintenancePages_);
  // Each box control hands over a function that works on NamedSpies. onSelectedBox runs it against
  // the selected instrument inside zoneOperation.
  boxGroup_ = new BoxGroup(
      [this](const std::function<void(zelbus::NamedSpies&)>& run) { onSelectedBox(run); },
      informationPage_);
  informationPage_->addGroup(boxGroup_);
  maintenancePages_->addTab(informationPage_, tr("Informations"));

  busHealthPage_ = new QWidget(maintenancePages_);
  busHealthPage_->setObjectName("TabBusHealth");
  busHealthView_ = new BusHealthView(busHealthPage_);
  auto* identities = new QCheckBox(tr("Interroger aussi les identités (tir, eir)"), busHealthPage_);
  identities->setObjectName("CBHealthIdentities");
  identities->setToolTip(
      tr("Chaque interrogation d'identité prend du temps sur le bus ; un canal sans identité "
         "échoue à chaque fois."));
  // With no link, busHealth_ is null and the toggle only changes the box. buildTree reads the box
  // when it creates busHealth_, so the choice carries over to the next link.
  connect(identities, &QCheckBox::toggled, this, [this](bool on) {
    if (busHealth_) busHealth_->setIdentityCounting(on);
  });
  auto* healthLayout = new QVBoxLayout(busHealthPage_);
  healthLayout->addWidget(busHealthView_);
  healthLayout->addWidget(identities);
  maintenancePages_->addTab(busHealthPage_, tr("Santé du bus"));
  pages_->addTab(maintenance, tr("Maintenance"));

  // The trace page shows these actions as its own controls, so the toolbar, the menus and the page
  // share their state.
  tracePage_ = new TracePage({action("TraceOnOff"), action("Mark1"), action("Mark2"),
                              action("MarkErrors"), action("FindTraceText")},
                             pages_);
  // activated fires only on a user's choice. The format goes to the settings, the trace engine and
  // the stored settings at once, so the next recording uses it.
  connect(tracePage_->formatList(), &QComboBox::activated, this, [this](int index) {
    settings_.formatLog = index;
    trace_.FileFormat = index;
    store_.writeFormatLog(index);
  });
  pages_->addTab(tracePage_, tr("Trace"));

  // The database page builds its conversion context from traceClock_ and the settings, not from a
  // session, so it works with no link open.
  databasePage_ = new DatabasePage(
      [this] {
        return zelbus::ConversionContext{traceClock_, zelbus::session::unitsOf(settings_),
                                         zelbus::CurrentLanguage()};
      },
      pages_);
  // These tabs are hidden or shown together by runIdlePass.
  databasePages_ = databasePage_->tabs();
  connect(databasePage_, &DatabasePage::fileStateChanged, this, &MainWindow::scheduleIdlePass);
  pages_->addTab(databasePage_, tr("Base de données"));

  // Which page shows decides which file actions and captions apply, so either tab change asks for
  // an idle pass.
  connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::scheduleIdlePass);
  connect(maintenancePages_, &QTabWidget::currentChanged, this, &MainWindow::scheduleIdlePass);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // formShow runs only on the first show. Later shows, such as activate() restoring a minimized
  // window, skip it.
  if (shown_) return;
  shown_ = true;
  formShow();
}

// Clearing searchingActivity_ keeps linkClosed true until a connection starts.
void MainWindow::formShow() {
  searchingActivity_ = false;
  const QString version = text(zelbus::fileVersionText(zelbus::runningExecutable()));
  setWindowTitle(windowTitle() + tr(" (Version ") + version + ")");
  // The title with its version appended is kept as the base that idleState reports and runIdlePass
  // turns into the window caption.
  baseCaption_ = windowTitle();
  pages_->setCurrentIndex(0);
  maintenancePages_->setCurrentIndex(0);
  // The host and user come from the configuration. The password is only taken from it here, and
  // ftpPassword() may replace it from the keyring later.
  settings_.hostFtp = services_.ftpHost.toStdString();
  settings_.loginFtp = services_.ftpUser.toStdString();
  ftpPassword_ = services_.ftpPassword;
  // Folders are found before the settings are read, so the trace folder is set before any
  // recording can begin.
  locateFolders();
  readSettings();
  // Consumed by the first runIdlePass, which starts the automatic update check at most once per
  // run.
  startupUpdatePending_ = true;
  scheduleIdlePass();
}

void MainWindow::locateFolders() {
  try {
    // Reads the folder overrides from the environment, and can throw when they cannot be read.
    folders_ = zelbus::session::locateDataFolders();
  } catch (const std::exception& error) {
    // The overrides cannot be read: the defaults stand, and the user learns why.
    QMessageBox::warning(this, windowTitle(), text(error.what()));
    // The second attempt points XDG_CONFIG_HOME at a path that does not exist, so default folders
    // are used. Every other environment name passes through unchanged.
    folders_ = zelbus::session::locateDataFolders([](const char* name) -> std::string {
      if (std::string_view(name) == "XDG_CONFIG_HOME") return "/nonexistent";
      return zelbus::session::systemEnvironment(name);
    });
  }
  // Created when missing; a failure shows later, where a file is written there.
  std::error_code ignored;
  // The error_code form never throws. Only the trace and snapshot folders are created here; the
  // database folder is passed on as it is.
  std::filesystem::create_directories(folders_.trace, ignored);
  trace_.SetFolder(folders_.trace);
  databasePage_->setFolder(text(folders_.database));
  std::filesystem::create_directories(folders_.snapshot, ignored);
  // The working database, firmware folder and data note are found from the folders just located,
  // so this must come after them.
  workingData_ = zelbus::session::locateWorkingData(folders_);
  aboutBox_->setDataNote(text(workingData_.notice()));
}

const QString& MainWindow::ftpPassword() {
  // Asked of the keyring only when needed: at start it might prompt to unlock it.
  if (passwordRead_) return ftpPassword_;
  // Set before the read, so a keyring that fails or is refused is not asked again during this run.
  passwordRead_ = true;
  // A password in the keyring wins over one left in the settings file.
  if (const auto password = passwords_.read()) {
    ftpPassword_ = *password;
  } else if (const auto stored = store_.passwordInFile()) {
    // Left in the settings file by an older version: moved to the store.
    ftpPassword_ = *stored;
    // The user settings are rewritten only after the keyring write succeeds. If it fails, the
    // password read from the file serves this run and the file is left as it is.
    if (passwords_.write(ftpPassword_)) store_.writeUser(settings_);
  }
  return ftpPassword_;
}

void MainWindow::readSettings() {
  // Fills settings_ from the user settings; applySettings then makes its language the current one.
  store_.readUser(settings_);
  applySettings();
  action("LanguageFrench")->setChecked(settings_.lcid == ApplicationSettings::kFrench);
  action("LanguageEnglish")->setChecked(settings_.lcid == ApplicationSettings::kEnglish);
  // The format list and the trace engine take the same stored format, so the list shows what the
  // next recording will use.
  tracePage_->formatList()->setCurrentIndex(settings_.formatLog);
  trace_.FileFormat = settings_.formatLog;
  // A saved port is used only while it is still among the current ports; otherwise comPort_ keeps
  // its earlier value.
  if (const auto saved = zelbus::session::savedPortStillThere(store_.readComPort(), portNames()))
    comPort_ = *saved;
  // A port given with setRunPort before the first show wins over the saved one. That is why it is
  // kept apart from comPort_: this runs later and would otherwise overwrite it.
  if (runPort_) comPort_ = *runPort_;
}

void MainWindow::setRunPort(const QString& port) {
  // Normally called before the window is shown. readSettings, which runs at first show, applies
  // runPort_ again.
  runPort_ = port.toStdString();
  comPort_ = *runPort_;
}

void MainWindow::applySettings() {
  // Sets the process-wide current language that conversions and the information page read through
  // CurrentLanguage().
  zelbus::SetCurrentLanguage(settings_.lcid);
}

QString MainWindow::channelPrefixFormat() const {
  // The settings decide how channel captions are prefixed; this only forwards to them.
  return settings_.channelPrefixFormat();
}

void MainWindow::preferences() {
  // The dialog shows the current settings and port, and whether the link is closed, before it runs
  // modally.
  preferencesDialog_->load(settings_, portNames(), comPort_);
  preferencesDialog_->setLinkClosed(linkClosed());
  if (preferencesDialog_->exec() != QDialog::Accepted) return;
  // A copy of the port, so the dialog changes comPort_ only through store() and only once it has
  // been accepted.
  std::string port = comPort_;
  preferencesDialog_->store(settings_, port);
  comPort_ = port;
  // From now on the port chosen here wins over one given at start.
  runPort_.reset();
  applySettings();
  // Talkers exist only while the PC is master; they take the new display version at once.
  if (talkers_) talkers_->setDisplayVersion(settings_.pcAffVersion);
  if (networkTree_) {
    // While a slave link follows the bus's own units (networkUnits_ is set), those units stay;
    // otherwise the tree takes the units from the new settings.
    if (!networkUnits_) networkTree_->Units = zelbus::session::unitsOf(settings_);
    networkTree_->refreshChannelCaptions();
  }
  // The port, the user settings and the password are all written back after every accepted dialog,
  // even when nothing changed.
  store_.writeComPort(comPort_);
  store_.writeUser(settings_);
  // ftpPassword() reads the keyring first if it has not been read yet, so saving the preferences
  // may prompt to unlock it.
  passwords_.write(ftpPassword());
  scheduleIdlePass();
}

// Asking for the language already in use does nothing.
void MainWindow::switchLanguage(int lcid) {
  if (lcid == settings_.lcid) return;
  const auto answer = QMessageBox::question(
      this, windowTitle(),
      tr("La modification de langue prendra effet au prochain lancement de l'application, "
         "voulez-vous relancer Maintix maintenant ?"),
      QMessageBox::Yes | QMessageBox::No);
  // On No, nothing is written and the menu keeps the language in use.
  if (answer != QMessageBox::Yes) return;
  action("LanguageFrench")->setChecked(lcid == ApplicationSettings::kFrench);
  action("LanguageEnglish")->setChecked(lcid == ApplicationSettings::kEnglish);
  store_.writeLanguage(lcid);
  // main() reads restartOnExit() once the event loop has returned and starts a new process.
  restartOnExit_ = true;
  close();
}

// Only key presses on widgets whose top-level window is this one are looked at. Ctrl+D with no
// other modifier is consumed, so the focused control never receives it.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier) {
      debugEntry();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::debugEntry() {
  QString word;
  // When the marker folder is configured and exists, the configured word is taken as typed and no
  // prompt is shown.
  if (!services_.debugMarkerFolder.isEmpty() && QFileInfo(services_.debugMarkerFolder).isDir()) {
    word = services_.debugAccessWord;
  } else {
    bool ok = false;
    word = QInputDialog::getText(this, tr("Options de débogage"), tr("Paramètre"),
                                 QLineEdit::Password, {}, &ok);
    // A cancelled prompt ends here without any message.
    if (!ok) return;
  }
  // The entered word is upper-cased before the comparison. An empty configured word refuses every
  // entry.
  if (services_.debugAccessWord.isEmpty() || word.toUpper() != services_.debugAccessWord) return;
  DebugConfigDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  QMessageBox::information(this, windowTitle(),
                           tr("Le mode \"débogueur\" est actif durant toute la session."));
  // These switches go into the link's and the USB layer's global settings, so they stay on for the
  // rest of the process.
  zelbus::linkSettings().TraceUpload = dialog.productUpdate->isChecked();
  zelbus::linkSettings().TraceListCreation = dialog.listCreation->isChecked();
  zelbus::usbDebugSettings().DebugUsbMessages = dialog.usbMessages->isChecked();
  zelbus::usbDebugSettings().DebugUsbFrames = dialog.usbFrames->isChecked();
  // Makes uploadExecute show the program lines for editing before each upload.
  showUploadFile_ = dialog.uploadFile->isChecked();
  zelbus::Logger::debugOutput().setEnabled(true);
  debugActive_ = true;
  // The information page is filled again on the next idle pass, if it is the page shown.
  infoRefreshPending_ = true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Not while the link waits: the engine that waits would go under it.
  if (connecting_ || inLinkWait_) {
    event->ignore();
    return;
  }
  // Warns when the PC is the bus master for real. A played snapshot (player() set) has no real bus
  // to leave without a master.
  if (pcIsMaster_ && !(session_ && session_->player()))
    QMessageBox::warning(
        this, windowTitle(),
        tr("Vous devrez réactiver l'afficheur maître pour faire fonctionner votre réseau "
           "Zelbus !"));
  // The database page may ask about unsaved changes. Cancelling there keeps the window open, and
  // nothing after this has run yet.
  if (!databasePage_->mayDiscardChanges()) {
    event->ignore();
    return;
  }
  // The link is closed before the trace stops. A failure to stop the trace is shown, but the
  // window still closes.
  closePort();
  if (trace_.Recording()) {
    try {
      trace_.SetRecording(false);
    } catch (const std::exception& error) {
      QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    }
  }
  event->accept();
}

void MainWindow::recordTrace(bool on) {
  QAction* record = action("TraceOnOff");
  // The format and the header (the boat's name) are set before SetRecording, which opens the file.
  trace_.FileFormat = tracePage_->formatList()->currentIndex();
  trace_.Header = settings_.boatName;
  try {
    trace_.SetRecording(on);
  } catch (const std::exception& error) {
    // Not started, or stopped with its file not written: the button shows what is.
    record->setChecked(trace_.Recording());
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    if (!trace_.Recording()) traceStopped();
    return;
  }
  if (on) {
    record->setToolTip(tr("Arrêter l'enregistrement des trames zelbus"));
    // The page shows the file's name only, without its folder.
    tracePage_->showRecording(QFileInfo(text(trace_.FileName)).fileName());
    runIdlePass();
    return;
  }
  traceStopped();
  // The file just written is offered for reading.
  const QStringList files = chooseTraces(text(trace_.FileName));
  if (!files.isEmpty()) openTraces(files);
}

// Reached from the button, from a failed stop, and from the trace's OnStop handler after a
// deferred delay.
void MainWindow::traceStopped() {
  QAction* record = action("TraceOnOff");
  record->setChecked(false);
  record->setToolTip(tr("Commencer l'enregistrement des trames zelbus"));
  tracePage_->clearLabel();
  runIdlePass();
}

QStringList MainWindow::chooseTraces(const QString& proposed) {
  // Starts in the trace folder set by locateFolders.
  QFileDialog chooser(this, tr("Ouvrir Trace Zelbus"), text(trace_.Folder()));
  chooser.setFileMode(QFileDialog::ExistingFiles);
  const QStringList filters = {tr("Trace zelbus (*.ctz)"), tr("Datalog zelbus (*.ctc)"),
                               tr("Tous les fichiers (*)")};
  chooser.setNameFilters(filters);
  // The encrypted format preselects the second filter (*.ctc) and the ctc suffix; every other
  // format selects *.ctz and ctz.
  chooser.selectNameFilter(
      filters.value(trace_.FileFormat == zelbus::TZelbusTrace::kCrypted ? 1 : 0));
  chooser.setDefaultSuffix(trace_.FileFormat == zelbus::TZelbusTrace::kCrypted ? "ctc" : "ctz");
  if (!proposed.isEmpty()) chooser.selectFile(proposed);
  // A cancelled dialog gives an empty list, which callers treat as nothing to open.
  return chooser.exec() == QDialog::Accepted ? chooser.selectedFiles() : QStringList();
}

bool MainWindow::onDatabasePage() const {
  return pages_->currentWidget() == databasePage_;
}

void MainWindow::openTraces(const QStringList& files) {
  // The trace page is brought forward only when loading succeeded; the idle pass runs either way.
  if (tracePage_->load(files)) pages_->setCurrentWidget(tracePage_);
  scheduleIdlePass();
}

// Called for each new session, including the master session that connectToBus makes after its
// slave search, and for played snapshots.
void MainWindow::attach(zelbus::session::LinkSession& session) {
  // The window shows the failures of sub-channel exchanges ("****").
  session.engine().RaiseSubErrors = true;
  // A file that cannot be written when the hour turns stops the recording: said once the
  // engine's receiving has returned.
  zelbus::AttachTrace(trace_, session.engine(), [this](const std::string& message) {
    QTimer::singleShot(0, this, [this, error = text(message)] {
      QMessageBox::critical(this, windowTitle(), error);
    });
  });
  // The dispatcher passes link work from the link's threads to this thread through the two hooks
  // set below.
  zelbus::Dispatcher& dispatcher = session.dispatcher();
  // Work posted by the link's threads runs on the window's thread; while the link waits, the
  // window keeps painting (its actions are suspended meanwhile).
  dispatcher.setWakeUp(
      [this] { QMetaObject::invokeMethod(this, &MainWindow::drainLink, Qt::QueuedConnection); });
  // While the window only moves a virtual boat on, nothing else runs: no click can reach the
  // link under the pump.
  dispatcher.setIdleStep([this] {
    // Inside advanceBoat the window processes no events: nothing can reach the link while the
    // virtual clock is being pumped.
    if (pumping_) return;
    // The previous value is restored afterwards, so nested waits leave inLinkWait_ set until the
    // outermost one returns.
    const bool outer = inLinkWait_;
    inLinkWait_ = true;
    // Under a long wait (connecting, a list rebuilt) the actions are suspended and the window
    // answers; under a short one (an identity poll) the user's input waits for its end.
    QCoreApplication::processEvents(connecting_ ? QEventLoop::AllEvents
                                                : QEventLoop::ExcludeUserInputEvents);
    inLinkWait_ = outer;
  });
}

void MainWindow::drainLink() {
  if (session_ && !pumping_) session_->dispatcher().drain();
}

// Serial and USB carriers run on real time and are left alone. Everything else is skipped while
// any link work is running.
void MainWindow::keepBoatLevel() {
  // A virtual boat or a snapshot lives on a virtual clock, which the window moves on to keep it
  // level with real time; the link's own waits run through it as fast as they can.
  if (!session_ || pumping_ || connecting_ || inLinkWait_ ||
      session_->carrier() == zelbus::session::Carrier::kSerial ||
      session_->carrier() == zelbus::session::Carrier::kUsb)
    return;
  // Real time elapsed since levelBoat, minus virtual time elapsed since then. Example: 500 ms real
  // against 300 ms virtual gives behind = 200, so the boat is pumped 200 ms.
  const std::int64_t behind =
      realSinceLevel_.elapsed() - (session_->clock().monotonicMs() - virtualAtLevel_);
  // A virtual clock that is ahead, or exactly level, is simply waited for.
  if (behind <= 0) return;
  // A window held up for long (a modal dialog) does not make the boat race to catch up.
  advanceBoat(std::min<std::int64_t>(behind, kBoatCatchUpMs));
  // After a clamped catch-up the reference point is set again, so the part not pumped is forgotten
  // rather than made up on later ticks.
  if (behind > kBoatCatchUpMs) levelBoat();
}

void MainWindow::advanceBoat(std::int64_t ms) {
  // Same guards as keepBoatLevel, so a call from elsewhere cannot nest inside link work.
  if (!session_ || pumping_ || connecting_ || inLinkWait_) return;
  // While pumping_ is set, drainLink, the idle step, scanTick and keepBoatLevel all skip the link.
  pumping_ = true;
  session_->dispatcher().PumpFor(ms);
  pumping_ = false;
}

// Sets the reference point from which keepBoatLevel measures the gap. It needs session_ to be set.
void MainWindow::levelBoat() {
  realSinceLevel_.start();
  virtualAtLevel_ = session_->clock().monotonicMs();
}

// The connecting_ flag doubles as the suspended flag. Every registered action is disabled, and
// buttons made by buttonFor follow through enableWith.
void MainWindow::suspendActions(bool suspended) {
  connecting_ = suspended;
  for (const auto& [name, item] : actions_) item->setEnabled(!suspended);
  // Re-enabling then runs the idle pass, which disables again what the current state does not
  // allow.
  if (!suspended) runIdlePass();
}

void MainWindow::openPort(bool checked) {
  if (!checked) {
    closePort();
    return;
  }
  // The idle pass runs before the actions are suspended, so the window shows the state it is in as
  // the link starts.
  runIdlePass();
  suspendActions(true);
  QString error;
  try {
    // Its exception is kept in error and shown only after the actions are restored, so the message
    // box does not appear while the window is suspended.
    connectToBus();
  } catch (const std::exception& failure) {
    error = QString::fromUtf8(failure.what());
  }
  // A USB box stuck in its boot loader counts as open, so that its own node can be shown for
  // repair.
  const bool open = session_ && (session_->engine().Open() || session_->engine().IsUSBInBoot());
  if (!open) {
    // On failure the window drops the talkers, the tree and the session in that order, and clears
    // the master flag. Unchecking the action is what leads the code below to show the disconnected
    // text.
    talkers_.reset();
    dropTree();
    session_.reset();
    pcIsMaster_ = false;
    action("OpenPort")->setChecked(false);
  }
  if (action("OpenPort")->isChecked()) {
    action("OpenPort")->setToolTip(tr("Se déconnecter"));
    // A USB box in boot mode, the PC as master, or the PC as slave each get their own message in
    // panel 0.
    if (session_->engine().IsUSBInBoot())
      panels_[0]->setText(tr("Interface Usb en panne !"));
    else if (pcIsMaster_)
      panels_[0]->setText(
          tr("Connecté au réseau par %1, le PC est maître.").arg(text(session_->port())));
    else
      panels_[0]->setText(slaveMessage());
  } else {
    panels_[0]->setText(tr("Déconnecté du réseau"));
  }
  suspendActions(false);
  if (!error.isEmpty()) QMessageBox::critical(this, windowTitle(), error);
}

// The wait cursor is restored by the local guard on every exit, throws included.
void MainWindow::connectToBus() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const struct RestoreCursor {
    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restoreCursor;
  using zelbus::session::Activity;
  using zelbus::session::Carrier;
  using zelbus::session::LinkSession;
  using zelbus::session::Role;
  // An empty port throws, and openPort shows the message once the actions are back.
  if (comPort_.empty())
    throw std::runtime_error(
        tr("Aucun port n'est choisi : choisissez-en un dans les préférences.").toStdString());
  const std::string& port = comPort_;
  // The first session is always a slave, used to listen for activity before the role is chosen.
  auto session = std::make_unique<LinkSession>(port, false, Role::kSlave);
  // Placed before anything that may throw, so talkers made below do not outlive a failed
  // connection.
  TalkersGuard talkers(talkers_);
  attach(*session);
  // Loads the database and the node icons before the search, so the first tree built can name its
  // instruments.
  prepareTree();
  panels_[0]->setText(tr("Recherche d'activité sur le réseau..."));
  // While set, linkClosed reports false and linkFailure ignores calls, because the search itself
  // can look like a lost link.
  searchingActivity_ = true;
  const Activity activity = zelbus::session::searchActivity(*session);
  searchingActivity_ = false;
  if (activity == Activity::kUsbInBoot) {
    // The box's own node shows, so that its firmware can be repaired.
    pcIsMaster_ = false;
    panels_[0]->setText(tr("Interface Usb en panne !"));
    // The search session is kept as it is; no role is chosen and no talkers are made.
    session_ = std::move(session);
    session_->engine().OnEnum = [this](zelbus::TZelbusComm&, const std::string& step) {
      panels_[0]->setText(text(step));
      panels_[0]->repaint();
    };
    buildTree(session_->engine());
    return;
  }
  // A silent bus makes the PC a candidate master; any activity keeps it a slave.
  pcIsMaster_ = activity == Activity::kSilent;
  const QString question =
      tr("Aucune activité détectée sur le réseau, voulez-vous que le PC passe en mode maître ?");
  // Shared by the USB and serial paths. The USB path sets pcIsMaster_ back to false, so at most
  // one question is asked.
  const auto masterWanted = [this, &question] {
    return QMessageBox::warning(this, windowTitle(), question,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  if (pcIsMaster_ && session->carrier() == Carrier::kUsb) {
    // The box takes the master's role on the bus; the PC goes on as its slave.
    if (!masterWanted()) {
      pcIsMaster_ = false;
      return;
    }
    // The USB box is asked to become the master; the code then goes on down the slave branch with
    // this same session.
    session->engine().UsbMasterRequest = true;
    pcIsMaster_ = false;
  }
  const auto onEnum = [this](zelbus::TZelbusComm&, const std::string& step) {
    panels_[0]->setText(text(step));
    panels_[0]->repaint();
  };
  if (pcIsMaster_) {
    if (!masterWanted()) {
      pcIsMaster_ = false;
      return;
    }
    panels_[0]->setText(tr("Pas d'activité sur le réseau, le PC passe en mode maître..."));
    // The search has shown no master: none to silence.
    session.reset();
    session = std::make_unique<LinkSession>(port, false, Role::kMaster);
    attach(*session);
    session->setNoKillMaster(true);
    talkers_ = std::make_unique<zelbus::session::MasterTalkers>(*session->master(),
                                                                settings_.pcAffVersion);
    // The recorder is cleared and attached before open(), so a saved snapshot holds this
    // connection from its first frame.
    recorder_.clear();
    session->engine().AttachRecorder(&recorder_);
    session->engine().OnEnum = onEnum;
    session->open();
    session->listNetwork();
    // Moved into session_ before buildTree, which reads session_->clock().
    session_ = std::move(session);
    buildTree(session_->engine());
    // Enumeration steps are no longer shown once the list is built; the master then polls listener
    // identities.
    session_->engine().OnEnum = nullptr;
    session_->master()->PollListenerIDs();
  } else {
    panels_[0]->setText(tr("Activité détectée sur le réseau, le PC reste en mode esclave..."));
    // Raised inside the link's own pump: the window answers once that pump has returned.
    session->engine().OnLinkFailure = [this](zelbus::TZelbusComm&) {
      // Deferred, so linkFailure runs only once the link's own pump has returned.
      QTimer::singleShot(0, this, &MainWindow::linkFailure);
    };
    session->engine().OnEnum = onEnum;
    recorder_.clear();
    session->engine().AttachRecorder(&recorder_);
    session->open();
    session->listNetwork();
    session_ = std::move(session);
    buildTree(session_->engine());
    attachSlaveHandlers(session_->engine());
  }
  // Reached only when both the session and its tree exist; the early returns above leave the guard
  // to drop the talkers.
  talkers.keep();
  // Sets the starting point for keepBoatLevel, and runs whatever link work was posted during the
  // connection.
  levelBoat();
  drainLink();
}

void MainWindow::dropTree() {
  // The plot stops following first, because the listener it follows belongs to a tree node.
  plotNode(nullptr);
  treeView_->setTree(nullptr, nullptr);
  // Network units, the tree and bus health are all reset before any session reset, which
  // closePort, openPort and emulate do right after this call.
  networkUnits_.reset();
  // Their listeners let go of the link before it goes.
  networkTree_.reset();
  busHealth_.reset();
  // An empty row list blanks the health table, so no rows from the previous link stay.
  busHealthView_->show(std::vector<zelbus::session::BusHealthRow>{});
}

void MainWindow::prepareTree() {
  dropTree();
  // The icons are built from the database, so they are dropped before the database is replaced.
  icons_.reset();
  announce_.reset();
  // Cleared so that scanTick writes the own node's caption again on the new link.
  lowVoltageShown_ = false;
  database_ = zelbus::TZelbusDB();
  try {
    // The loader may ask yes-or-no questions; each one is shown as a modal box and answered with
    // the user's choice.
    database_.LoadFromFile(workingData_.database, [this](std::string_view question) {
      return QMessageBox::question(this, windowTitle(), text(std::string(question)),
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
  } catch (const std::exception& failure) {
    // The bus can still be seen: its instruments then show as unknown.
    database_ = zelbus::TZelbusDB();
    QMessageBox::warning(this, windowTitle(),
                         tr("%1\nLes instruments seront affichés sans la base de données.")
                             .arg(text(failure.what())));
  }
  // The image layout and the icons come from whatever database is now held, even an empty one.
  imageLayout_ = zelbus::session::layoutNodeImages(database_);
  icons_ = std::make_unique<NodeIcons>(database_, imageLayout_);
}

void MainWindow::buildTree(zelbus::TZelbusComm& engine) {
  // Needs session_ to be set already, because the tree reads its clock; callers move the new
  // session in before calling this.
  networkTree_ = std::make_unique<zelbus::session::NetworkTree>(database_, session_->clock());
  zelbus::session::NetworkTree& tree = *networkTree_;
  tree.Images = imageLayout_;
  // Captured by reference to settings_, so the prefix follows later preference changes when
  // captions are refreshed.
  tree.Prefix = [this](int number) { return settings_.channelPrefix(number); };
  tree.Units = zelbus::session::unitsOf(settings_);
  tree.OnStructureChange = [this] {
    // The followed node may be gone: the selection brings the plot back.
    plotNode(nullptr);
    treeView_->rebuild();
  };
  tree.OnCaptionChange = [this](const zelbus::session::TreeNode& node) {
    treeView_->updateCaption(node);
    // Each caption change of the plotted channel adds a point at the bus's own time.
    if (&node == plotted_) plot_->sample(busTimeMs());
  };
  tree.OnCollapse = [this] { treeView_->collapseAll(); };
  treeView_->setTree(&tree, icons_.get());
  busHealth_ = std::make_unique<zelbus::session::BusHealth>(engine);
  // The checkbox is looked up by the object name set in createPages; the new bus health takes its
  // current state.
  busHealth_->setIdentityCounting(findChild<QCheckBox*>("CBHealthIdentities")->isChecked());
  // Building last lets the callbacks and bus health set above see every node as it is added.
  tree.build(engine);
}

// Needs session_: plotNode and scanTick call it only while a tree, and so a session, exists.
qint64 MainWindow::busTimeMs() const {
  // A virtual boat's or a snapshot's own time, which runs ahead of the window's when asked to.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             session_->clock().wallNow().time_since_epoch())
      .count();
}

void MainWindow::plotNode(const zelbus::session::TreeNode* node) {
  // Only channel nodes are plotted. Any other node, or none, stops the plot.
  if (!node || node->kind != zelbus::session::NodeKind::kChannel) {
    plotted_ = nullptr;
    plot_->follow(nullptr, {}, {});
    return;
  }
  // Selecting the same channel again keeps its curve instead of starting a new one.
  if (node == plotted_) return;
  plotted_ = node;
  const zelbus::TDBChannel* known = database_.FindChannel(static_cast<std::uint8_t>(node->number));
  // Channel names come from the database in its own encoding and are converted to UTF-8. A channel
  // the database does not know shows as "Canal n", for example "Canal 12".
  const QString name =
      known ? text(zelbus::text1252::toUtf8(known->GetName())) : tr("Canal %1").arg(node->number);
  plot_->follow(node->listener.get(), name, text(zelbus::UnitText(node->listener->CurrentUnit())));
  plot_->sample(busTimeMs());
}

// Called again after each list rebuild and after an upload reopens the link. It sets the engine's
// handlers anew each time, and the units follower only when the settings ask for it.
void MainWindow::attachSlaveHandlers(zelbus::TZelbusComm& engine) {
  // A link that closes of itself stops hearing the bus's announcements and list rebuilds.
  engine.OnChangeState = [this](zelbus::TZelbusComm& sender, zelbus::TZelbusState state) {
    // A link that closes by itself drops its announcement and rebuild handlers, so nothing more is
    // added to the tree.
    if (state == zelbus::TZelbusState::tsClosed) {
      sender.OnSpy = nullptr;
      sender.OnWarmCreateList = nullptr;
    }
    scheduleIdlePass();
  };
  engine.OnSpy = [this](zelbus::TZelbusComm& sender, std::uint16_t word) {
    // announce_ gathers spied words and returns a channel number only once an announcement is
    // complete; each complete one adds a channel node.
    if (!networkTree_) return;
    if (const auto channel = announce_.feed(sender, word))
      networkTree_->addChannelNode(sender, networkTree_->displayInstrument(), true, *channel);
  };
  // The configuration channel is added to every slave tree, apart from any announcements.
  networkTree_->addChannelNode(engine, networkTree_->displayInstrument(), true,
                               zelbus::session::NetworkUnits::kConfigChannel);
  engine.OnWarmCreateList = [this](zelbus::TZelbusComm&) {
    // Raised inside the link's receiving: the lists are made again once it has returned.
    if (warmListPending_) return;
    warmListPending_ = true;
    QTimer::singleShot(0, this, &MainWindow::warmCreateList);
  };
  // When the settings ask for the bus's units, each set of units received replaces the tree's
  // units and refreshes the captions.
  if (settings_.useNetworkUnits) {
    networkUnits_ = std::make_unique<zelbus::session::NetworkUnits>(engine);
    networkUnits_->OnUnits = [this](const zelbus::DisplayUnits& units) {
      if (!networkTree_) return;
      networkTree_->Units = units;
      networkTree_->refreshChannelCaptions();
    };
  }
}

void MainWindow::warmCreateList() {
  // A closed link, no tree, or the PC as master drop the pending request.
  if (!session_ || !networkTree_ || pcIsMaster_) {
    warmListPending_ = false;
    return;
  }
  // While link work runs, the rebuild is tried again after kRetryMs; warmListPending_ stays set
  // meanwhile, so further requests are ignored.
  if (inLinkWait_ || pumping_ || connecting_ || busy_) {
    QTimer::singleShot(kRetryMs, this, &MainWindow::warmCreateList);
    return;
  }
  warmListPending_ = false;
  zelbus::TZelbusComm& engine = session_->engine();
  // Scanning and the handlers stop first, so neither polling nor announcements reach a
  // half-rebuilt list.
  scanTimer_->stop();
  panels_[0]->setText(tr("Création de liste à chaud en cours..."));
  engine.OnWarmCreateList = nullptr;
  engine.OnSpy = nullptr;
  // The units follower is dropped; attachSlaveHandlers creates a new one if the settings ask for
  // it.
  networkUnits_.reset();
  suspendActions(true);
  QString error;
  try {
    networkTree_->clear();
    engine.CreateList();
    engine.BuildFlashSlaves();
    session_->network().refresh(engine);
    networkTree_->build(engine);
    // An exception in any earlier step skips this line and leaves the handlers unset.
    attachSlaveHandlers(engine);
  } catch (const std::exception& failure) {
    error = QString::fromUtf8(failure.what());
  }
  if (session_ && engine.Open()) {
    panels_[0]->setText(slaveMessage());
    // Handlers that the failed rebuild did not reattach are set here, as long as the link is still
    // open.
    if (!engine.OnWarmCreateList) attachSlaveHandlers(engine);
  }
  scanTimer_->start();
  suspendActions(false);
  if (!error.isEmpty()) QMessageBox::critical(this, windowTitle(), error);
}

QString MainWindow::slaveMessage() const {
  // The address is shown as two lowercase hexadecimal digits: a display channel of 10 shows as
  // "0ah".
  return tr("Connecté au réseau par %1, le PC est esclave à l'adresse %2h.")
      .arg(text(session_->port()))
      .arg(session_->engine().DisplayChannel(), 2, 16, QChar('0'));
}

void MainWindow::scanTick() {
  // The recording file's name blinks on each tick, with or without a link.
  if (trace_.Recording()) tracePage_->blink(QFileInfo(text(trace_.FileName)).fileName());
  // Never inside a wait of the link, nor while the window connects or rebuilds.
  if (!session_ || connecting_ || inLinkWait_ || pumping_) return;
  // The timer stops during the tick and restarts when the local guard leaves scope, so a slow tick
  // never stacks with the next one.
  scanTimer_->stop();
  const struct Restart {
    QTimer* timer;
    ~Restart() { timer->start(); }
  } restart{scanTimer_};
  zelbus::TZelbusComm& engine = session_->engine();
  if (engine.State() == zelbus::TZelbusState::tsOpened) engine.PollListenerIDs();
  // Checked again because the poll may let queued events run, and one of them may have closed the
  // link.
  if (!session_ || !networkTree_) return;
  if (const zelbus::session::TreeNode* node = treeView_->selectedNode();
      node && node->kind == zelbus::session::NodeKind::kChannel)
    panels_[3]->setText(text(zelbus::session::NetworkTree::statisticsText(*node)));
  if (plotted_) plot_->sample(busTimeMs());
  // Bus health is counted on each tick; its table is redrawn only while the health page shows.
  if (busHealth_) {
    const auto rows = busHealth_->update();
    if (maintenancePages_->currentWidget() == busHealthPage_) busHealthView_->show(rows);
  }
  const bool lowVoltage = engine.BoxLowBattery();
  // The own node's caption is written only when the low-battery state changes; it stays pending
  // while no own node is at the root.
  if (lowVoltage != lowVoltageShown_) {
    for (const auto& root : networkTree_->roots())
      if (root->kind == zelbus::session::NodeKind::kOwnNode) {
        root->caption = networkTree_->ownNodeCaption(engine, lowVoltage);
        treeView_->updateCaption(*root);
        lowVoltageShown_ = lowVoltage;
      }
  }
}

void MainWindow::nodeSelected(zelbus::session::TreeNode* node) {
  // Panel 3 is cleared first; only a channel node writes statistics back below.
  panels_[3]->clear();
  // The same instrument after the tree changed around it keeps its rows, and a reading of them
  // goes on.
  zelbus::TDBInstrument* instrument = node && node->instrument ? node->instrument.get() : nullptr;
  // The firmware list is rebuilt on every selection, even for the same instrument.
  listFirmware(instrument);
  // A new instrument, or no instrument at all, refills the zone rows and asks for the information
  // page to be filled again.
  if (instrument != zones_.Instrument() || !instrument) {
    infoRefreshPending_ = true;
    zones_.Fill(instrument);
    zoneList_->show(&zones_);
  }
  if (node && node->kind == zelbus::session::NodeKind::kChannel)
    panels_[3]->setText(text(zelbus::session::NetworkTree::statisticsText(*node)));
  // The plot follows the new selection, or stops when it is not a channel.
  plotNode(node);
  scheduleIdlePass();
}

void MainWindow::showNodeMenu(const QPoint& at) {
  // No statistics menu on a played snapshot. The tree exists only while session_ does, since each
  // path that drops the session drops the tree first.
  if (!networkTree_ || session_->player()) return;
  const zelbus::session::StatisticsMenu menu =
      networkTree_->statisticsMenu(treeView_->selectedNode());
  // Both switches stay disabled while a connection or a rebuild is running, whatever the tree
  // allows.
  action("StatChannel")->setEnabled(menu.channelEnabled && !connecting_);
  action("StatChannel")->setChecked(menu.channelChecked);
  action("StatID")->setEnabled(menu.identityEnabled && !connecting_);
  action("StatID")->setChecked(menu.identityChecked);
  nodeMenu_->popup(treeView_->viewport()->mapToGlobal(at));
}

void MainWindow::linkFailure() {
  // Ignored when the settings leave link failures alone, during the activity search, with no link,
  // or during a zone operation, which checks the link itself afterwards.
  if (!settings_.manageLinkFailure || searchingActivity_ || !session_ || linkFailureDetached_)
    return;
  // Not under a wait of the link: once it has returned.
  if (inLinkWait_ || pumping_) {
    // Inside a link wait or pump it retries after kRetryMs, so the link is never closed under its
    // own call.
    QTimer::singleShot(kRetryMs, this, &MainWindow::linkFailure);
    return;
  }
  closePort();
  QMessageBox::critical(this, windowTitle(), tr("Rupture de liaison !"));
}

void MainWindow::closePort() {
  // Cleared so that the next Save asks for a file name again.
  snapshotFile_.clear();
  talkers_.reset();
  if (session_) {
    // The handlers are removed before the link closes, so closing raises neither a spy nor a
    // rebuild.
    session_->engine().OnSpy = nullptr;
    session_->engine().OnWarmCreateList = nullptr;
    session_->engine().setOpen(false);
  }
  // The tree and its listeners go before the session that they listen to.
  dropTree();
  session_.reset();
  pcIsMaster_ = false;
  // Both link actions are unchecked, because this also ends an emulated snapshot.
  action("Emulate")->setChecked(false);
  action("OpenPort")->setChecked(false);
  action("OpenPort")->setToolTip(tr("Se connecter"));
  panels_[0]->setText(tr("Déconnecté du réseau"));
  scheduleIdlePass();
}

void MainWindow::saveSnapshot(bool askName) {
  if (askName || snapshotFile_.isEmpty()) {
    // The boat's name, when it has one: a name of nothing but ".tss" would be a hidden file.
    QString proposed = QString::fromStdString(folders_.snapshot);
    if (!settings_.boatName.empty())
      proposed += "/" + QString::fromStdString(settings_.boatName) + ".tss";
    const QString file =
        QFileDialog::getSaveFileName(this, tr("Snapshot zelbus à enregistrer"), proposed,
                                     tr("Snapshot zelbus (*.tss);;Tous les fichiers (*)"));
    if (file.isEmpty()) return;
    // A name with no suffix gets ".tss" added: "deck" becomes "deck.tss", while "deck.bak" is kept
    // as it is.
    snapshotFile_ = QFileInfo(file).suffix().isEmpty() ? file + ".tss" : file;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  try {
    // Saves what the recorder has captured since the link opened.
    recorder_.SaveToFile(snapshotFile_.toStdString());
  } catch (const std::exception& failure) {
    error = QString::fromUtf8(failure.what());
  }
  // The cursor is restored before any error box, so the box does not show a wait cursor.
  QApplication::restoreOverrideCursor();
  if (!error.isEmpty()) QMessageBox::critical(this, windowTitle(), error);
}

void MainWindow::connectAtStart() {
  // The action is checked first: openPort leaves the link connected only while that check is still
  // set.
  action("OpenPort")->setChecked(true);
  openPort(true);
}

void MainWindow::openFiles(const QStringList& files) {
  // Trace files, however many, open as one trace.
  QStringList traces;
  // For example, "a.ctz", "b.CTC", "c.tdb" and "d.txt" give one trace of a and b, then c opened as
  // a database, then d refused.
  for (const QString& file : files)
    if (const QString suffix = QFileInfo(file).suffix().toLower();
        suffix == "ctz" || suffix == "ctc" || suffix == "ctb")
      traces << file;
  if (!traces.isEmpty()) openTraces(traces);
  for (const QString& file : files) {
    if (traces.contains(file)) continue;
    // A database that opens brings its page forward; one that fails to open leaves the page shown
    // as it is.
    if (QFileInfo(file).suffix().compare("tdb", Qt::CaseInsensitive) == 0) {
      if (databasePage_->openDatabase(file)) pages_->setCurrentWidget(databasePage_);
      continue;
    }
    // A snapshot is emulated as a network, once the window is free of any link.
    if (file.endsWith(".tss", Qt::CaseInsensitive) && !session_ && !connecting_) {
      action("Emulate")->setChecked(true);
      emulate(file);
      continue;
    }
    // Every file that nothing opened is reported through the signal and named in panel 0; the last
    // one refused stays shown.
    Q_EMIT fileRefused(file, tr("aucune page de cette version n'ouvre ce type de fichier"));
    panels_[0]->setText(tr("Fichier non ouvert : %1").arg(QFileInfo(file).fileName()));
  }
}

void MainWindow::emulate(const QString& file) {
  // Same shape as openPort: actions suspended, exceptions kept in error, and cleanup when the link
  // did not open.
  suspendActions(true);
  QString error;
  try {
    // The snapshot tells whether it was recorded with the PC as the master; the player then
    // stands in for the bus, and no activity is searched for.
    auto session = std::make_unique<zelbus::session::LinkSession>(
        std::string(zelbus::session::LinkSession::kPlayPrefix) + file.toStdString(), false);
    // Made before anything below can throw, so master talkers from a failed snapshot are dropped.
    TalkersGuard talkers(talkers_);
    attach(*session);
    // The role comes from the snapshot: a session with a master object was recorded with the PC as
    // master.
    pcIsMaster_ = session->master() != nullptr;
    if (pcIsMaster_)
      talkers_ = std::make_unique<zelbus::session::MasterTalkers>(*session->master(),
                                                                  settings_.pcAffVersion);
    // Save then writes the recorder back to the snapshot being played, without asking for a name.
    snapshotFile_ = file;
    prepareTree();
    recorder_.clear();
    session->engine().AttachRecorder(&recorder_);
    session->open();
    session->listNetwork();
    session_ = std::move(session);
    buildTree(session_->engine());
    // A snapshot recorded as a slave gets the same slave handlers as a live slave link.
    if (!pcIsMaster_) attachSlaveHandlers(session_->engine());
    talkers.keep();
    levelBoat();
    drainLink();
  } catch (const std::exception& failure) {
    error = QString::fromUtf8(failure.what());
  }
  if (session_ && session_->engine().Open()) {
    panels_[0]->setText(pcIsMaster_
                            ? tr("Activité réseau émulée, le PC est maître.")
                            : tr("Activité réseau émulée, le PC est esclave à l'adresse %1h.")
                                  .arg(session_->engine().DisplayChannel(), 2, 16, QChar('0')));
  } else {
    talkers_.reset();
    dropTree();
    session_.reset();
    pcIsMaster_ = false;
    action("Emulate")->setChecked(false);
    panels_[0]->setText(tr("Déconnecté du réseau"));
  }
  suspendActions(false);
  if (!error.isEmpty()) QMessageBox::critical(this, windowTitle(), error);
}

void MainWindow::activate() {
  // Clears only the minimized flag and keeps a maximized or full-screen state.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

// Needs session_ for its clock. Units come from the tree while it exists, else from the settings.
zelbus::ConversionContext MainWindow::conversionContext(std::function<bool()> cancelled) const {
  return zelbus::ConversionContext{
      session_->clock(), networkTree_ ? networkTree_->Units : zelbus::session::unitsOf(settings_),
      zelbus::CurrentLanguage(), std::move(cancelled)};
}

void MainWindow::zoneOperation(bool withDialog,
                               const std::function<void(const std::function<bool()>&)>& run) {
  // Does nothing without a link, and never nests inside another zone, information or upload
  // operation.
  if (!session_ || busy_) return;
  busy_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A slave link that loses its master meanwhile is answered once the reading is over.
  if (!pcIsMaster_) linkFailureDetached_ = true;
  QString error;
  try {
    if (withDialog) {
      // The dialog holds the window: only "Annuler" answers while the link waits.
      suspendActions(true);
      WaitDialog dialog(this);
      // The dialog runs the work and answers its cancel button. The work polls dialog.cancelled()
      // between zones.
      dialog.run([&] { run([&dialog] { return dialog.cancelled(); }); });
    } else {
      // Without a dialog, the work is never cancelled.
      run([] { return false; });
    }
  } catch (const std::exception& failure) {
    error = QString::fromUtf8(failure.what());
  }
  // connecting_ is set only when the dialog branch suspended the actions, so only that case
  // restores them.
  if (connecting_) suspendActions(false);
  QApplication::restoreOverrideCursor();
  busy_ = false;
  if (linkFailureDetached_) {
    linkFailureDetached_ = false;
    // A link found dead after the operation is handled now, through the usual linkFailure path.
    if (session_ && !session_->engine().LinkAlive()) linkFailure();
  }
  if (!error.isEmpty()) QMessageBox::critical(this, windowTitle(), error);
}

zelbus::ZoneLoopEvents MainWindow::zoneEvents(const std::function<bool()>& cancelled) {
  return zelbus::ZoneLoopEvents{cancelled, [this](std::size_t row) {
                                  // Each zone row read updates, scrolls into view and repaints at
                                  // once, so progress shows while the link holds the thread.
                                  zoneList_->updateRow(row);
                                  if (QTreeWidgetItem* item = zoneList_->itemOf(row))
                                    zoneList_->scrollToItem(item);
                                  zoneList_->repaint();
                                }};
}

void MainWindow::readZoneRows(std::optional<std::size_t> first, bool onlyFirst,
                              const std::function<bool()>& cancelled) {
  // With no instrument selected, zones_ has nothing to read.
  if (!zones_.Instrument()) return;
  zelbus::BusZoneMemoryOpener opener(session_->engine());
  PanelStatusBar status(panels_);
  // With first set and onlyFirst true, only that row is read; with first empty, every row is read.
  zones_.ReadZones(opener, conversionContext(cancelled), first, onlyFirst, zoneEvents(cancelled),
                   &status);
}

void MainWindow::readZones(bool selectedOnly) {
  const std::optional<std::size_t> row = zoneList_->selectedRow();
  // Refreshing the selected row with nothing selected does nothing.
  if (selectedOnly && !row) return;
  // Only the full read shows the wait dialog and can be cancelled.
  zoneOperation(!selectedOnly, [this, row, selectedOnly](const std::function<bool()>& cancelled) {
    readZoneRows(row, selectedOnly, cancelled);
  });
}

void MainWindow::resetZones() {
  zoneOperation(true, [this](const std::function<bool()>& cancelled) {
    if (!zones_.Instrument()) return;
    zelbus::BusZoneMemoryOpener opener(session_->engine());
    PanelStatusBar status(panels_);
    zones_.ResetAll(opener, conversionContext(cancelled), zoneEvents(cancelled), &status);
  });
}

void MainWindow::readAllTree() {
  zoneOperation(true, [this](const std::function<bool()>& cancelled) {
    // The current node's key is kept so that the same node can be made current again at the end.
    QTreeWidgetItem* before = treeView_->currentItem();
    const std::string beforeKey = before ? treeView_->nodeOf(before)->key() : std::string();
    // Every node in turn, children included; once cancelled, they are only selected.
    QList<QTreeWidgetItem*> walk;
    // The iterator walks depth first, so children come right after their parent.
    for (QTreeWidgetItemIterator it(treeView_); *it; ++it) walk << *it;
    std::vector<std::string> keys;
    // Keys are taken before reading starts, because reading may rebuild the tree and make the
    // items invalid.
    for (QTreeWidgetItem* item : walk) keys.push_back(treeView_->nodeOf(item)->key());
    for (const std::string& key : keys) {
      // The tree may have been rebuilt meanwhile: each node is found again by its key.
      QTreeWidgetItem* item = treeView_->itemOfKey(key);
      if (!item || !session_) continue;
      treeView_->setCurrentItem(item);
      // After a cancel the loop still moves through every node, but reads no more zones.
      if (!cancelled()) readZoneRows(std::nullopt, false, cancelled);
    }
    // A previous node that no longer exists leaves the selection on the last node walked.
    if (QTreeWidgetItem* item = treeView_->itemOfKey(beforeKey)) treeView_->setCurrentItem(item);
  });
}

std::optional<std::string> MainWindow::beginZoneEdit(std::size_t row) {
  // No edit on a played snapshot, with no link, or while another operation runs.
  if (!session_ || session_->player() || busy_) return std::nullopt;
  try {
    // The zone set gives the text to start editing with; its failure is shown and refuses the
    // edit.
    return zones_.BeginEdit(row, conversionContext());
  } catch (const std::exception& failure) {
    QMessageBox::warning(this, windowTitle(), QString::fromUtf8(failure.what()));
    return std::nullopt;
  }
}

void MainWindow::endZoneEdit(std::size_t row, const QString& value) {
  // A single write runs with no dialog and cannot be cancelled.
  zoneOperation(false, [this, row, value](const std::function<bool()>&) {
    zelbus::BusZoneMemoryOpener opener(session_->engine());
    zones_.EndEdit(row, opener, value.toStdString(), conversionContext());
  });
  // The row is redrawn after the operation, whether the write succeeded or not.
  zoneList_->updateRow(row);
}

void MainWindow::listFirmware(const zelbus::TDBInstrument* instrument) {
  firmwareList_->clear();
  firmwareContainers_.clear();
  // Instruments that cannot be flashed, or no instrument at all, leave the list empty.
  if (!instrument || !instrument->Flashable) return;
  firmwareContainers_ =
      zelbus::session::ListContainers(workingData_.firmwareFolder, instrument->ID);
  for (const zelbus::session::FirmwareRow& row :
       zelbus::session::FirmwareRows(firmwareContainers_, database_, settings_.lcid)) {
    auto* item = new SortableItem(firmwareList_);
    item->setText(0, text(row.caption));
    item->setText(1, text(row.version));
    item->setText(2, text(row.date));
    item->setText(3, text(row.comment));
    // The row keeps its container's index, because sorting by a header reorders rows away from the
    // vector's order.
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(row.container));
  }
  // The last column is left as it is, so its comments take the remaining width.
  for (int column = 0; column < firmwareList_->columnCount() - 1; ++column)
    firmwareList_->resizeColumnToContents(column);
}

void MainWindow::uploadExecute() {
  const zelbus::session::TreeNode* node = treeView_->selectedNode();
  QTreeWidgetItem* row = firmwareList_->currentItem();
  // Needs a link, a selected instrument node and a firmware row, and no other operation running.
  if (!session_ || !node || !node->instrument || !row || busy_ || connecting_) return;
  zelbus::TDBInstrument& instrument = *node->instrument;
  zelbus::TZelbusComm& engine = session_->engine();
  const zelbus::TDBInstrument* display = networkTree_ ? networkTree_->displayInstrument() : nullptr;
  // In slave mode the update needs a display master that can be put to sleep. A USB box in boot
  // mode is allowed either way.
  if (!pcIsMaster_ && !(display && display->Sleepable) && !engine.IsUSBInBoot()) {
    QMessageBox::warning(this, windowTitle(),
                         tr("L'afficheur maître n'est pas compatible avec la fonction de mise à "
                            "jour, vous devrez le neutraliser pour y avoir accès !"));
    return;
  }
  const std::size_t index = row->data(0, Qt::UserRole).toULongLong();
  // An index outside the container list, or an instrument with no bus node, ends the attempt
  // silently.
  if (index >= firmwareContainers_.size() || !instrument.BusNode) return;
  zelbus::session::FirmwareContainer& chosen = firmwareContainers_[index];
  busy_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Scanning stops so that no poll runs between the transfers of the upload.
  scanTimer_->stop();
  QString error;
  bool updated = false;
  std::optional<zelbus::session::UpdateAccount> account;
  try {
    // The program is read from its file on each attempt, so edits from a previous debug view are
    // not kept.
    chosen.container.LoadProgram(chosen.file);
    bool go = true;
    // In debug mode the program lines are shown for editing; they are converted to UTF-8 and back
    // to the instrument's code page.
    if (showUploadFile_) {
      QStringList lines;
      for (const std::string& line : chosen.container.ProgramLines)
        lines << QString::fromStdString(zelbus::text1252::toUtf8(line));
      DebugView view(lines, this);
      view.setWindowTitle(tr("Contenu du fichier à envoyer"));
      go = view.exec() == QDialog::Accepted;
      if (go) {
        chosen.container.ProgramLines.clear();
        for (const QString& line : view.lines())
          chosen.container.ProgramLines.push_back(zelbus::text1252::fromUtf8(line.toStdString()));
      }
    }
    if (go) {
      UploadRequest request;
      request.engine = &engine;
      request.target = *instrument.BusNode;
      request.container = &chosen.container;
      request.containerFile = QString::fromStdString(chosen.file);
      request.uploadSpeed = instrument.UploadSpeed;
      request.totalUpdate = totalUpdate_->isChecked();
      // Whether every other node on the bus can be put to sleep while this one is flashed.
      request.othersSleepable = networkTree_ && networkTree_->allOtherNodesSleepable(node);
      request.wakeUpTime = instrument.WakeUpTime;
      request.instrumentName = text(zelbus::text1252::toUtf8(instrument.GetName()));
      request.containerCaption = row->text(0);
      request.containerVersion = row->text(1);
      // The window answers while the update runs; nothing else can start meanwhile.
      suspendActions(true);
      updated = uploadDialog_->run(request) == QDialog::Accepted;
      error = uploadDialog_->failure();
      // After a successful update the link is closed and reopened, and the tree is built again.
      if (updated) reopenAfterUpload();
      // An account is written for every upload that started, even one that failed.
      if (uploadDialog_->started()) {
        account.emplace();
        // Dated on the link's clock, so a played snapshot's time is used when there is one.
        account->date = zelbus::session::UpdateDate(engine.clock().wallNow());
        account->port = comPort_;
        // The tree, its nodes and the firmware list were built again: only the request's copies
        // are left.
        account->instrument = request.instrumentName.toStdString();
        account->id = request.target.identity.id;
        account->address = request.target.address;
        account->oldVersion = request.target.identity.version;
        account->containerVersion = request.containerVersion.toStdString();
        account->containerFile = QFileInfo(request.containerFile).fileName().toStdString();
        account->report = engine.LastUploadReport();
        account->error = error.toStdString();
        // The new firmware version is read back only if the link is open again after the
        // instrument restarts.
        if (session_ && session_->engine().Open())
          account->newVersion =
              zelbus::session::VersionAfterRestart(session_->engine(), request.target);
      }
      suspendActions(false);
    }
  } catch (const std::exception& failure) {
    suspendActions(false);
    error = QString::fromUtf8(failure.what());
  }
  // Cleared again on every path, in case an upload or reopen left the transport kept.
  if (session_) session_->engine().KeepTransport = false;
  scanTimer_->start();
  // The total-update box is unchecked after each attempt, so a forced total update is never
  // carried to the next one.
  totalUpdate_->setChecked(false);
  QApplication::restoreOverrideCursor();
  busy_ = false;
  QString summary;
  if (account) {
    QStringList lines;
    for (const std::string& line : zelbus::session::UpdateSummaryLines(*account))
      lines << text(line);
    summary = lines.join('\n');
    // Every update leaves its line in the history; a history that cannot be written is said,
    // and the update's result stands.
    try {
      zelbus::session::AppendUpdateHistory(zelbus::session::UpdateHistoryFile(folders_),
                                           zelbus::session::UpdateHistoryLine(*account));
    } catch (const std::exception& failure) {
      summary += "\n\n" + QString::fromUtf8(failure.what());
    }
  }
  // Both boxes carry the same summary as informative text; a failed update and a success each get
  // their own box.
  const auto say = [this, &summary](QMessageBox::Icon icon, const QString& what) {
    QMessageBox box(icon, windowTitle(), what, QMessageBox::Ok, this);
    box.setObjectName("UpdateAccount");
    box.setInformativeText(summary);
    box.exec();
  };
  if (!error.isEmpty()) say(QMessageBox::Critical, error);
  if (updated) say(QMessageBox::Information, tr("Instrument mis à jour avec succès."));
  scheduleIdlePass();
}

void MainWindow::reopenAfterUpload() {
  // Needs session_; uploadExecute calls it only after a successful update.
  zelbus::TZelbusComm& engine = session_->engine();
  // The link closes and opens again on the transport it has.
  engine.KeepTransport = true;
  // Removed so that closing the link does not run the slave handlers on the old tree.
  engine.OnChangeState = nullptr;
  dropTree();
  engine.CloseLink();
  session_->open();
  session_->listNetwork();
  buildTree(engine);
  // The master polls identities again; a slave gets its handlers back on the new engine state.
  if (pcIsMaster_)
    session_->master()->PollListenerIDs();
  else
    attachSlaveHandlers(engine);
  engine.KeepTransport = false;
}

zelbus::TDBInstrument* MainWindow::selectedInstrument() const {
  const zelbus::session::TreeNode* node = treeView_->selectedNode();
  // The pointer belongs to the tree node and is good only until the tree is rebuilt.
  return node && node->instrument ? node->instrument.get() : nullptr;
}

QString MainWindow::settingsFile(bool toSave) {
  zelbus::TDBInstrument* instrument = selectedInstrument();
  // With no instrument selected, no dialog is shown.
  if (!instrument) return {};
  // The last folder used for settings files, or the home folder at first.
  const QString folder = settingsFolder_.isEmpty() ? QDir::homePath() : settingsFolder_;
  const QString filter = tr("Réglages d'instrument (*.json);;Tous les fichiers (*)");
  QString file;
  if (toSave) {
    // The instrument's name, as the tree shows it, for a file of its own.
    const QString proposed =
        folder + "/" + QString::fromStdString(zelbus::text1252::toUtf8(instrument->GetName())) +
        ".json";
    file = QFileDialog::getSaveFileName(this, tr("Réglages de l'instrument à enregistrer"),
                                        proposed, filter);
    // A name without a suffix gets ".json"; an instrument named "Pilote" is proposed as
    // "<folder>/Pilote.json".
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += ".json";
  } else {
    file = QFileDialog::getOpenFileName(this, tr("Fichier de réglages"), folder, filter);
  }
  // The folder is remembered for the next save, compare or restore.
  if (!file.isEmpty()) settingsFolder_ = QFileInfo(file).absolutePath();
  return file;
}

void MainWindow::saveSettings() {
  zelbus::TDBInstrument* instrument = selectedInstrument();
  // The file is chosen before anything is read from the instrument.
  const QString file = settingsFile(true);
  if (!instrument || file.isEmpty()) return;
  std::optional<zelbus::SettingsSaving> saving;
  zoneOperation(true, [&](const std::function<bool()>& cancelled) {
    zelbus::BusZoneMemoryOpener opener(session_->engine());
    PanelStatusBar status(panels_);
    saving = zelbus::SaveSettings(file.toStdString(), opener, *instrument,
                                  conversionContext(cancelled), {cancelled}, &status);
  });
  // Nothing to report when the operation did not run (no link or busy) or threw; zoneOperation has
  // already shown any error.
  if (!saving) return;
  if (saving->saved) {
    QString said = tr("%1 zone(s) enregistrée(s) dans %2.")
                       .arg(saving->settings.zones.size())
                       .arg(QDir::toNativeSeparators(file));
    // Secret zones are left out of the file, and the message says so.
    if (saving->secretZones > 0)
      said += "\n" + tr("La clé WiFi n'est pas enregistrée : elle se saisit de nouveau dans le "
                        "groupe du boîtier.");
    QMessageBox::information(this, windowTitle(), said);
    return;
  }
  QStringList failures;
  // Each failed zone shows as "name : marker (message)" in the box's details.
  for (const zelbus::SettingsZoneFailure& failure : saving->failures)
    failures << QString("%1 : %2 (%3)")
                    .arg(QString::fromStdString(zelbus::text1252::toUtf8(failure.zone->GetName())),
                         failure.marker, QString::fromStdString(failure.message));
  QMessageBox box(QMessageBox::Warning, windowTitle(),
                  saving->cancelled ? tr("Enregistrement annulé : le fichier n'est pas écrit.")
                                    : tr("Des zones n'ont pu être lues : le fichier n'est pas "
                                         "écrit."),
                  QMessageBox::Ok, this);
  box.setDetailedText(failures.join('\n'));
  box.exec();
}

std::optional<zelbus::InstrumentSettings> MainWindow::loadSettings(const QString& file) {
  try {
    // A file that cannot be read or parsed shows its error and gives nullopt, so the callers stop.
    return zelbus::LoadSettingsFile(file.toStdString());
  } catch (const std::exception& failure) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(failure.what()));
    return std::nullopt;
  }
}

void MainWindow::compareSettings() {
  zelbus::TDBInstrument* instrument = selectedInstrument();
  const QString file = settingsFile(false);
  if (!instrument || file.isEmpty()) return;
  const auto settings = loadSettings(file);
  // The file is loaded in full before any zone is read, so a bad file never reaches the link.
  if (!settings) return;
  std::optional<zelbus::SettingsComparison> comparison;
  zoneOperation(true, [&](const std::function<bool()>& cancelled) {
    zelbus::BusZoneMemoryOpener opener(session_->engine());
    PanelStatusBar status(panels_);
    comparison = zelbus::CompareSettings(*settings, opener, *instrument,
                                         conversionContext(cancelled), {cancelled}, &status);
  });
  if (!comparison) return;
  if (comparison->Same()) {
    QMessageBox::information(this, windowTitle(),
                             tr("L'instrument a les réglages du fichier : aucune différence."));
    return;
  }
  // The differences dialog is shown with no question, so it only informs.
  SettingsDifferencesDialog(*comparison, {}, this).exec();
}

void MainWindow::restoreSettings() {
  zelbus::TDBInstrument* instrument = selectedInstrument();
  const QString file = settingsFile(false);
  if (!instrument || file.isEmpty()) return;
  const auto settings = loadSettings(file);
  if (!settings) return;
  std::optional<zelbus::SettingsRestoring> restoring;
  // Called by RestoreSettings with the differences it found; only an accepted dialog lets it
  // write.
  const auto confirm = [this, instrument](const zelbus::SettingsComparison& comparison) {
    const QString question =
        tr("Écrire %1 zone(s) dans %2 ?")
            .arg(comparison.Writable())
            .arg(QString::fromStdString(zelbus::text1252::toUtf8(instrument->GetName())));
    return SettingsDifferencesDialog(comparison, question, this).exec() == QDialog::Accepted;
  };
  // The comparison, the confirmation and the writes all run inside one operation, under the wait
  // dialog.
  zoneOperation(true, [&](const std::function<bool()>& cancelled) {
    zelbus::BusZoneMemoryOpener opener(session_->engine());
    PanelStatusBar status(panels_);
    restoring =
        zelbus::RestoreSettings(*settings, opener, *instrument, conversionContext(cancelled),
                                confirm, {cancelled}, &status);
  });
  if (!restoring) return;
  QStringList lines;
  for (const zelbus::SettingsWrite& write : restoring->writes)
    lines << QString::fromStdString(restoring->WriteText(write));
  // A partial or failed restore shows a warning; each write is listed in the details.
  QMessageBox box(restoring->Succeeded() ? QMessageBox::Information : QMessageBox::Warning,
                  windowTitle(), QString::fromStdString(restoring->Outcome()), QMessageBox::Ok,
                  this);
  box.setObjectName("SettingsRestored");
  if (!lines.isEmpty()) box.setDetailedText(lines.join('\n'));
  box.exec();
}

void MainWindow::onSelectedBox(const std::function<void(zelbus::NamedSpies&)>& run) {
  zelbus::TDBInstrument* instrument = selectedInstrument();
  if (!instrument) return;
  // The run function is held by reference. This holds because zoneOperation runs it before
  // returning.
  zoneOperation(false, [this, instrument, &run](const std::function<bool()>&) {
    zelbus::BusZoneMemoryOpener opener(session_->engine());
    PanelStatusBar status(panels_);
    zelbus::InstrumentSpies spies(instrument, opener, conversionContext(), &status);
    run(spies);
  });
}

void MainWindow::fillInformation() {
  const zelbus::session::TreeNode* node = treeView_->selectedNode();
  // Needs a link and a selected instrument, and no other operation running.
  if (!session_ || !node || !node->instrument || busy_) return;
  busy_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The box controls are disabled while the page fills, because they would reach the link
  // themselves.
  boxGroup_->setEnabled(false);
  zelbus::TDBInstrument& instrument = *node->instrument;
  const QString noticeFolder =
      QDir(QString::fromStdString(folders_.notice))
          .filePath(QString::fromStdString(zelbus::ManualLanguageFolder(settings_.lcid)));
  zelbus::BusZoneMemoryOpener opener(session_->engine());
  PanelStatusBar status(panels_);
  zelbus::InstrumentSpies spies(&instrument, opener, conversionContext(), &status);
  // The locale's decimal separator is used for the numbers read from the bus; a zero byte is
  // replaced with '.'.
  const char separator = QLocale().decimalPoint().at(0).toLatin1();
  zelbus::TZelbusComm& engine = session_->engine();
  const zelbus::InformationSources sources{
      .spies = spies,
      // Through the link in use, so that a PC master sees them too.
      .busValues =
          [&engine, &instrument, separator] {
            return zelbus::ReadBusValuesText(engine, instrument.NodeNumber, separator);
          },
      .manual = zelbus::FindInstrumentManual(noticeFolder.toStdString(),
                                             zelbus::ManualLanguageFolder(settings_.lcid),
                                             instrument.ID, instrument.Version),
      .decimalSeparator = separator ? separator : '.',
      .language = zelbus::CurrentLanguage()};
  QString error;
  try {
    // The manual and the notices are looked up in the folder for the interface's language.
    informationPage_->show(zelbus::FillInformationPage(instrument, sources), noticeFolder);
  } catch (const std::exception& failure) {
    error = QString::fromUtf8(failure.what());
  }
  // Cleared even after a failure, so the idle pass does not try again on each run.
  infoRefreshPending_ = false;
  boxGroup_->setEnabled(true);
  QApplication::restoreOverrideCursor();
  busy_ = false;
  if (!error.isEmpty()) QMessageBox::critical(this, windowTitle(), error);
}

bool MainWindow::linkClosed() const {
  // Reports the link as busy during the activity search, even before session_ exists.
  return !searchingActivity_ &&
         (!session_ || session_->engine().State() == zelbus::TZelbusState::tsClosed);
}

void MainWindow::scheduleIdlePass() {
  // Many requests in one turn of the event loop lead to one idle pass.
  if (idlePending_) return;
  idlePending_ = true;
  QTimer::singleShot(0, this, [this] {
    idlePending_ = false;
    runIdlePass();
  });
}

zelbus::session::WindowState MainWindow::idleState() const {
  zelbus::session::WindowState state;
  state.page = static_cast<zelbus::session::MainPage>(pages_->currentIndex());
  const QWidget* current = maintenancePages_->currentWidget();
  // Any other widget, the bus health page included, is reported as the update page.
  state.maintenancePage = current == diagnosticPage_ ? zelbus::session::MaintenancePage::kDiagnostic
                          : current == informationPage_
                              ? zelbus::session::MaintenancePage::kInformation
                              : zelbus::session::MaintenancePage::kUpdate;
  state.firmwareRowSelected = firmwareList_->currentItem() != nullptr;
  state.zoneRowSelected = zoneList_->currentItem() != nullptr;
  state.treeHasNodes = treeView_->topLevelItemCount() > 0;
  if (const zelbus::session::TreeNode* node = treeView_->selectedNode(); node && node->instrument)
    state.instrument =
        zelbus::session::SelectedInstrument{.id = node->instrument->ID,
                                            .flashable = node->instrument->Flashable,
                                            .hasSpies = !node->instrument->Spies.empty()};
  state.linkOpen = session_ && session_->engine().Open();
  state.emulatorAttached = session_ && session_->player();
  state.baseCaption = baseCaption_.toStdString();
  state.databaseOpen = databasePage_->editor().HasDatabase();
  state.databaseReadOnly = state.databaseOpen && databasePage_->editor().ReadOnly();
  // The edited file's name; the working database's while none has a name.
  state.databaseFileName =
      databasePage_->fileName().isEmpty() ? "Zelbus.tdb" : databasePage_->fileName().toStdString();
  state.traceOn = action("TraceOnOff")->isChecked();
  state.traceHasLines = tracePage_->hasLines();
  return state;
}

void MainWindow::runIdlePass() {
  // formShow sets the window caption and the settings that this pass reads.
  if (!shown_) return;  // the caption and the settings come with the first show
  const auto view = zelbus::session::idlePass(idleState());
  const auto show = [this](const char* name, bool visible) { action(name)->setVisible(visible); };
  const auto enable = [this](const char* name, bool enabled) {
    QAction* item = action(name);
    // An action marked "later" in createActions is never enabled, whatever the pass decides.
    item->setEnabled(enabled && item->data().toString() != QLatin1String("later"));
  };
  treeView_->setContextMenuPolicy(view.treePopup ? Qt::CustomContextMenu : Qt::NoContextMenu);
  zoneList_->setEditTriggers(view.zonesReadOnly ? QAbstractItemView::NoEditTriggers
                                                : QAbstractItemView::DoubleClicked);
  show("Preferences", view.preferencesVisible);
  networkMenuAction_->setVisible(view.networkMenuVisible);
  // The toolbar copies of the link actions are hidden along with the Réseau menu.
  for (const char* name : {"OpenPort", "Emulate", "RefreshAllTree"})
    show(name, view.networkMenuVisible);
  fileSeparator_->setVisible(view.fileSeparatorVisible);
  for (int i = 0; i < databasePages_->count(); ++i)
    databasePages_->setTabVisible(i, view.databaseSubPagesVisible);
  maintenancePages_->setTabVisible(maintenancePages_->indexOf(updatePage_), view.updatePageVisible);
  maintenancePages_->setTabVisible(maintenancePages_->indexOf(diagnosticPage_),
                                   view.diagnosticPageVisible);
  maintenancePages_->setTabVisible(maintenancePages_->indexOf(informationPage_),
                                   view.informationPageVisible);
  maintenancePages_->setTabVisible(maintenancePages_->indexOf(busHealthPage_),
                                   view.busHealthPageVisible);
  boxGroup_->setVisible(view.boxGroupVisible);
  // The box group is set to the current item's caption and the instrument's identity whenever it
  // is visible.
  if (view.boxGroupVisible)
    if (const QTreeWidgetItem* item = treeView_->currentItem(); item && idleState().instrument)
      boxGroup_->select(item->text(0), idleState().instrument->id);
  // The information page is filled only when it shows and a refill is pending, so a hidden page
  // never reads the link.
  if (maintenancePages_->currentWidget() == informationPage_ && infoRefreshPending_ &&
      view.informationPageVisible)
    fillInformation();
  enable("Upload", view.uploadEnabled);
  enable("RefreshAll", view.refreshAllEnabled);
  enable("RefreshSelected", view.refreshSelectedEnabled);
  enable("ResetAll", view.resetAllEnabled);
  for (const char* name : {"SaveSettings", "CompareSettings", "RestoreSettings"})
    enable(name, view.instrumentSettingsEnabled);
  enable("RefreshAllTree", view.refreshAllTreeEnabled);
  show("New", view.newVisible);
  show("Open", view.openVisible);
  show("Save", view.saveVisible);
  show("SaveAs", view.saveAsVisible);
  show("CloseFile", view.closeFileVisible);
  // The file actions' captions depend on the page shown; tooltips take the same text.
  const std::pair<const char*, const std::string*> captions[] = {
      {"Open", &view.openCaption},
      {"Save", &view.saveCaption},
      {"SaveAs", &view.saveAsCaption},
      {"CloseFile", &view.closeFileCaption}};
  for (const auto& [name, caption] : captions) {
    action(name)->setText(text(*caption));
    action(name)->setToolTip(text(*caption));
  }
  enable("Save", view.saveEnabled);
  enable("SaveAs", view.saveAsEnabled);
  enable("CloseFile", view.closeFileEnabled);
  enable("Mark1", view.marksEnabled);
  enable("Mark2", view.marksEnabled);
  enable("FindTraceText", view.findTraceTextEnabled);
  enable("TraceOnOff", true);
  enable("MarkErrors", true);
  tracePage_->formatList()->setEnabled(!trace_.Recording());
  enable("New", true);
  enable("Open", true);
  // The database page's own file actions, there only.
  for (const char* name : {"Undo", "Redo", "ExportJson", "ImportJson"})
    databasePage_->action(name)->setVisible(view.newVisible);
  // Export follows SaveAs' enabled state; import is always enabled.
  for (const char* name : {"ExportJson", "ImportJson"}) {
    databasePage_->action(name)->setEnabled(name == std::string("ImportJson") ||
                                            view.saveAsEnabled);
  }
  databasePage_->action("Undo")->setEnabled(databasePage_->editor().CanUndo());
  databasePage_->action("Redo")->setEnabled(databasePage_->editor().CanRedo());
  // A port must be chosen and no snapshot played; each link action is enabled only while the other
  // is unchecked.
  enable("OpenPort", !connecting_ && !comPort_.empty() && !action("Emulate")->isChecked());
  enable("Emulate", !connecting_ && !action("OpenPort")->isChecked());
  enable("UpdateCheck", true);
  enable("Notices", true);
  enable("FtpHistory", true);
  enable("UpdateHistory", true);
  setWindowTitle(text(view.windowCaption));
  // The preferences dialog learns whether the link is closed on every pass, even while it is open.
  preferencesDialog_->setLinkClosed(linkClosed());
  // std::exchange clears the flag, so the automatic check runs at most once, from the first pass
  // after the first show.
  if (std::exchange(startupUpdatePending_, false) && settings_.ftpUpdateAuto)
    QTimer::singleShot(0, this, &MainWindow::updateCheck);
}

void MainWindow::updateCheck() {
  zelbus::session::Configuration configuration;
  // Only the probe address is taken from the services; the other fields keep their defaults.
  configuration.probeAddress = services_.probeAddress.toStdString();
  // The password comes from ftpPassword(), so a check may be the first thing that reads the
  // keyring.
  const auto parameters = zelbus::session::updateParameters(settings_, configuration, folders_,
                                                            ftpPassword().toStdString(),
                                                            zelbus::session::downloadHistoryFile());
  const bool handedOver =
      runUpdateCheck(this, *ftpUploadForm_, parameters, services_.updatePublicKey,
                     [this](const QString& status) { statusPanel(3)->setText(status); });
  // When the check has handed over, the window closes through closeEvent, which may still refuse.
  if (handedOver) close();
}

}  // namespace maintix
