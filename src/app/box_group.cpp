/*
 * Builds the eight settings sub-groups of a box panel in a grid and moves data between them and
 * the box through run_, which hands a callback the NamedSpies of the selected box. Reads fill a
 * BoxView that showView passes to one show method per group. Writes go one spy at a time through
 * write, after text validation or a confirmation where needed. The show methods block signals and
 * clear the armed flags, so displayed values never trigger writes; only user edits, clicks and
 * activations do.
 */
#include "app/box_group.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "box/box_parameters.h"
#include "platform/text_1252.h"

namespace maintix {

namespace box = zelbus::box;

namespace {

// Builds from pointer and size, so the view need not be null-terminated.
QString text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Starts with no current item, so a box not yet read shows an empty choice rather than the first
// entry.
QComboBox* choiceCombo(const box::Choice& choice, const QString& name) {
  auto* combo = new QComboBox;
  combo->setAccessibleName(name);
  for (const char* item : choice.items) combo->addItem(text(item));
  combo->setCurrentIndex(-1);
  return combo;
}

// Shows a read value without side effects: an empty optional clears the selection, and the blocker
// keeps index-change signals quiet. Writes hang on activated, which only user picks emit. An empty
// hint clears the tooltip.
void showItem(QComboBox* combo, std::optional<int> item, const std::string& hint = {}) {
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(item.value_or(-1));
  combo->setToolTip(text(hint));
}

QLabel* label(const QString& caption, const QString& name) {
  auto* result = new QLabel(caption);
  result->setAccessibleName(name);
  return result;
}

}  // namespace

// Showing a default-constructed view over every group puts the placeholders in all controls before
// anything is read.
BoxGroup::BoxGroup(SpiesRunner run, QWidget* parent) : QGroupBox(parent), run_(std::move(run)) {
  setObjectName("GroupBoxWiFi");
  setAccessibleName(tr("Boîtier"));
  build();
  showView(box::BoxView{}, kIdentification, true);
}

// Only creates and wires the widgets; their values arrive later through the show methods.
void BoxGroup::build() {
  const QString titles[] = {tr("Identification"), tr("Network"), tr("Port"),
                            tr("Protocol IP"),    tr("WiFi"),    tr("NMEA"),
                            tr("Datalogger"),     tr("NMEA2000")};
  // Titles follow the Group enum order, so g doubles as the group index; object names run from
  // GroupBox1 to GroupBox8.
  for (int g = 0; g < 8; ++g) {
    auto* group = new QGroupBox(titles[g]);
    group->setObjectName(QString("GroupBox%1").arg(g + 1));
    group->setAccessibleName(titles[g]);
    group->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pop-up menu is local and exec blocks until it closes; its only action reads just this
    // group.
    connect(group, &QWidget::customContextMenuRequested, this, [this, group, g](QPoint at) {
      QMenu menu(this);
      menu.setObjectName("PopupMenuBox");
      menu.addAction(tr("Lecture"), this, [this, g] { readGroup(static_cast<Group>(g)); });
      menu.exec(group->mapToGlobal(at));
    });
    groups_[g] = group;
  }

  // Identification.
  {
    auto* form = new QFormLayout(groups_[kIdentification]);
    // Empty captions: these labels get their text only from showIdentification.
    mac_ = label({}, tr("Adresse MAC"));
    version_ = label({}, tr("Versions"));
    deviceId_ = label({}, tr("Device Id"));
    form->addRow(mac_);
    form->addRow(version_);
    form->addRow(deviceId_);
    ssid_ = new QLineEdit;
    ssid_->setObjectName("EditSSID");
    ssid_->setAccessibleName(tr("SSID"));
    ssid_->setToolTip(tr("Entrée écrit le SSID dans le boîtier"));
    form->addRow(tr("SSID :"), ssid_);
    wpa_ = new QLineEdit;
    wpa_->setObjectName("EditWPA");
    wpa_->setAccessibleName(tr("Clé WPA"));
    wpa_->setToolTip(tr("Entrée écrit la clé dans le boîtier"));
    // The key is a secret: hidden unless the user asks to see it.
    wpa_->setEchoMode(QLineEdit::Password);
    // QLineEdit also truncates pasted text to this length.
    wpa_->setMaxLength(static_cast<int>(box::kWpaEditLimit));
    QAction* reveal = wpa_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
    reveal->setCheckable(true);
    reveal->setText(tr("Afficher la clé"));
    reveal->setToolTip(reveal->text());
    connect(reveal, &QAction::toggled, wpa_, [this](bool shown) {
      wpa_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    form->addRow(tr("Clé WPA :"), wpa_);
    connect(ssid_, &QLineEdit::returnPressed, this,
            [this] { writeText(box::BoxText::kSsid, ssid_); });
    connect(wpa_, &QLineEdit::returnPressed, this,
            [this] { writeText(box::BoxText::kWpaKey, wpa_); });
  }

  // Network: read only.
  {
    auto* form = new QFormLayout(groups_[kNetwork]);
    // names, the spies' labels and addresses_ share indices, so entry i of each refers to the same
    // address.
    const char* names[] = {"MaskEditAdrIP", "MaskEditBackUp",  "MaskEditGateWay",
                           "MaskEditHost",  "MaskEditNetMask", "MaskEditBroadcast"};
    const auto spies = box::IpAddressSpies();
    for (std::size_t i = 0; i < addresses_.size(); ++i) {
      auto* edit = new QLineEdit;
      edit->setObjectName(names[i]);
      edit->setReadOnly(true);
      const QString caption = text(spies[i].label);
      // The caption minus colons and edge spaces, e.g. "Gateway :" gives "Gateway".
      edit->setAccessibleName(caption.trimmed().remove(':').trimmed());
      form->addRow(caption, edit);
      addresses_[i] = edit;
    }
    // Index 5 is the broadcast field, matching MaskEditBroadcast in names.
    addresses_[5]->setToolTip(tr("Broadcast primary address used to send the UDP message"));
  }

  // Ports.
  {
    auto* form = new QFormLayout(groups_[kPort]);
    const char* names[] = {"SpinEditLocalPort", "SpinEditRemotePort", "SpinEditBroadcastPort"};
    const auto spies = box::PortSpies();
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      auto* spin = new QSpinBox;
      spin->setObjectName(names[i]);
      // The full 16-bit port range, 0 to 65535.
      spin->setRange(0, 0xFFFF);
      spin->setToolTip(text(spies[i].hint));
      spin->setAccessibleName(text(spies[i].hint));
      form->addRow(text(spies[i].label), spin);
      armOnChange(spin, spies[i].spy);
      ports_[i] = spin;
    }
  }

  // IP protocols: any click writes the whole bit set.
  {
    auto* column = new QVBoxLayout(groups_[kProtocol]);
    const auto names = box::ProtocolNames();
    for (std::size_t i = 0; i < protocols_.size(); ++i) {
      auto* check = new QCheckBox(text(names[i]));
      check->setAccessibleName(text(names[i]).trimmed());
      column->addWidget(check);
      // Each click rebuilds the flags from every check box, so the box receives the complete set
      // in one write rather than a single bit.
      connect(check, &QCheckBox::clicked, this, [this] {
        std::array<bool, box::kProtocolCount> flags{};
        for (std::size_t b = 0; b < flags.size(); ++b) flags[b] = protocols_[b]->isChecked();
        write("WiFi_PROTOCOL", box::ProtocolValue(flags));
      });
      protocols_[i] = check;
    }
  }

  // WiFi radio.
  {
    auto* form = new QFormLayout(groups_[kWiFi]);
    power_ = new QCheckBox;
    power_->setObjectName("ChkBoxPowerWiFi");
    power_->setAccessibleName(tr("Radio WiFi"));
    form->addRow(power_);
    // clicked comes only from the user, so setChecked in showWiFi sends no command; the caption
    // follows the new check state.
    connect(power_, &QCheckBox::clicked, this, [this](bool on) {
      command(box::BoxCommand::kSwitchWiFi);
      power_->setText(text(box::PowerCaption(on)));
    });
    dhcp_ = choiceCombo(box::DhcpChoice(), tr("DHCP mode"));
    join_ = choiceCombo(box::JoinChoice(), tr("Associating"));
    auth_ = choiceCombo(box::AuthChoice(), tr("Authentification"));
    channel_ = choiceCombo(box::ChannelChoice(), tr("Channel"));
    frequency_ = label({}, tr("Fréquence"));
    form->addRow(tr("DHCP mode :"), dhcp_);
    form->addRow(tr("Associating :"), join_);
    form->addRow(tr("Authentification :"), auth_);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(channel_);
    channelRow->addWidget(frequency_);
    form->addRow(tr("Channel :"), channelRow);
    connect(dhcp_, &QComboBox::activated, this,
            [this] { writeChoice(dhcp_, "WiFi_DHCP", box::DhcpChoice()); });
    connect(join_, &QComboBox::activated, this,
            [this] { writeChoice(join_, "WiFi_JOIN", box::JoinChoice()); });
    connect(auth_, &QComboBox::activated, this,
            [this] { writeChoice(auth_, "WiFi_AUTH", box::AuthChoice()); });
    // The frequency label follows the picked channel index without a new read.
    connect(channel_, &QComboBox::activated, this, [this](int item) {
      writeChoice(channel_, "WiFi_CHANNEL", box::ChannelChoice());
      frequency_->setText(text(box::FrequencyText(item)));
    });
  }

  // NMEA.
  {
    auto* form = new QFormLayout(groups_[kNmea]);
    refresh_ = label({}, tr("Time out NMEA In"));
    slowReload_ = label({}, tr("Time out slow reload"));
    fastReload_ = label({}, tr("Time out fast reload"));
    baud_ = choiceCombo(box::BaudChoice(), tr("Baudrate NMEA Out"));
    form->addRow(tr("Time out NMEA In (sec) :"), refresh_);
    form->addRow(tr("Time out slow reload (sec) :"), slowReload_);
    form->addRow(tr("Time out fast reload (sec) :"), fastReload_);
    form->addRow(tr("Baudrate NMEA Out :"), baud_);
    connect(baud_, &QComboBox::activated, this,
            [this] { writeChoice(baud_, "Baudrate NMEA OUT", box::BaudChoice()); });
  }

  // Data logger.
  {
    auto* form = new QFormLayout(groups_[kDatalogger]);
    memorySize_ = label({}, tr("Taille de la carte"));
    memoryUsed_ = label({}, tr("Place occupée"));
    sdCard_ = new QProgressBar;
    sdCard_->setObjectName("ProgressBarSDCard");
    sdCard_->setAccessibleName(tr("Occupation de la carte"));
    sdCard_->setRange(0, 100);
    source_ = choiceCombo(box::SourceChoice(), tr("Data input"));
    format_ = choiceCombo(box::FormatChoice(), tr("File format"));
    duration_ = new QLineEdit;
    duration_->setAccessibleName(tr("File duration"));
    // At most four characters of minutes.
    duration_->setMaxLength(4);
    form->addRow(memorySize_);
    form->addRow(memoryUsed_);
    form->addRow(sdCard_);
    form->addRow(tr("Data input :"), source_);
    form->addRow(tr("File format :"), format_);
    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(duration_);
    durationRow->addWidget(new QLabel(tr("minutes")));
    form->addRow(tr("File duration :"), durationRow);
    // After the source is written, the logger group is read back so its other values come from the
    // box; readGroup does nothing if the group is hidden.
    connect(source_, &QComboBox::activated, this, [this](int item) {
      write("SDCARD_SOURCE_LOGGER", box::SourceChoice().value(item));
      readGroup(kDatalogger);
    });
    connect(format_, &QComboBox::activated, this,
            [this] { writeChoice(format_, "SDCARD_FORMAT_LOGGER", box::FormatChoice()); });
    // textEdited fires only for typing, not for setText, so the flag means the user changed the
    // text.
    connect(duration_, &QLineEdit::textEdited, this, [this] { durationArmed_ = true; });
    connect(duration_, &QLineEdit::editingFinished, this, [this] {
      // exchange clears the flag and returns its old value, so Enter followed by focus loss writes
      // only once.
      if (!std::exchange(durationArmed_, false)) return;
      std::int32_t minutes = 0;
      try {
        // A refused duration shows the error and writes nothing. The flag is already cleared, so
        // leaving the field again does not retry until the text is edited.
        minutes = box::ParseDuration(duration_->text().toStdString());
      } catch (const std::exception& failure) {
        QMessageBox::critical(this, window()->windowTitle(), text(failure.what()));
        return;
      }
      // The field shows the number as parsed, in plain decimal.
      duration_->setText(QString::number(minutes));
      write("SDCARD_FILE_DURATION", minutes);
    });
  }

  // NMEA2000.
  {
    auto* form = new QFormLayout(groups_[kNmea2000]);
    pgnUse_ = label({}, tr("TX PGN use"));
    databaseVersion_ = label({}, tr("Database version"));
    form->addRow(pgnUse_);
    form->addRow(databaseVersion_);
    const auto spies = box::InstanceSpies();
    for (std::size_t i = 0; i < instances_.size(); ++i) {
      auto* spin = new QSpinBox;
      // Each instance spin's upper bound comes from its spy.
      spin->setRange(0, spies[i].max);
      spin->setToolTip(text(spies[i].hint));
      spin->setAccessibleName(text(spies[i].hint));
      form->addRow(text(spies[i].hint) + " :", spin);
      armOnChange(spin, spies[i].spy);
      instances_[i] = spin;
    }
  }

  // Buttons.
  const QString captions[] = {tr("Lecture"), tr("Init. NMEA"), tr(" Format SD-Card"),
                              tr("Reset WiFi")};
  auto* buttonRow = new QHBoxLayout;
  // buttons_ follows captions: index 0 reads everything and indices 1 to 3 send commands. The
  // accessible name drops the leading space of " Format SD-Card".
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = new QPushButton(captions[i]);
    buttons_[i]->setAccessibleName(captions[i].trimmed());
    buttonRow->addWidget(buttons_[i]);
  }
  buttonRow->addStretch();
  connect(buttons_[0], &QPushButton::clicked, this, &BoxGroup::readAll);
  connect(buttons_[1], &QPushButton::clicked, this,
          [this] { command(box::BoxCommand::kInitNmea); });
  connect(buttons_[2], &QPushButton::clicked, this,
          [this] { command(box::BoxCommand::kFormatSdCard); });
  connect(buttons_[3], &QPushButton::clicked, this,
          [this] { command(box::BoxCommand::kResetWiFi); });

  // Identification and the button row span both columns. The data logger and NMEA2000 groups share
  // row 3, column 1, and select sets which of them is visible.
  auto* grid = new QGridLayout(this);
  grid->addWidget(groups_[kIdentification], 0, 0, 1, 2);
  grid->addWidget(groups_[kNetwork], 1, 0);
  grid->addWidget(groups_[kWiFi], 1, 1);
  grid->addWidget(groups_[kPort], 2, 0);
  grid->addWidget(groups_[kProtocol], 2, 1);
  grid->addWidget(groups_[kNmea], 3, 0);
  grid->addWidget(groups_[kDatalogger], 3, 1);
  grid->addWidget(groups_[kNmea2000], 3, 1);
  grid->addLayout(buttonRow, 4, 0, 1, 2);
}

// Reselecting the same caption and instrument changes nothing, so read values stay; any other
// selection shows placeholders again.
void BoxGroup::select(const QString& caption, int instrumentId) {
  if (caption == title() && instrumentId == instrumentId_) return;
  setTitle(caption);
  instrumentId_ = instrumentId;
  groups_[kDatalogger]->setVisible(box::ShowsDatalogger(instrumentId));
  groups_[kNmea2000]->setVisible(box::ShowsNmea2000(instrumentId));
  showView(box::BoxView{}, kIdentification, true);
}

void BoxGroup::readAll() {
  // The buttons are off while the read runs. view is captured by reference, so it is shown only
  // after run_ returns, and it stays default (placeholders) if run_ never calls the operation.
  setButtonsEnabled(false);
  box::BoxView view;
  run_([&](zelbus::NamedSpies& spies) { view = box::ReadBox(spies, instrumentId_); });
  showView(view, kIdentification, true);
  setButtonsEnabled(true);
}

void BoxGroup::readGroup(Group group) {
  // Hidden groups are never read.
  if (!groups_[group]->isVisible()) return;
  box::BoxView view;
  // read stays false when run_ does not call the operation, which leaves the group's current
  // values on screen.
  bool read = false;
  run_([&](zelbus::NamedSpies& spies) {
    switch (group) {
      case kIdentification: view.identification = box::ReadIdentification(spies); break;
      case kNetwork: view.network = box::ReadNetwork(spies); break;
      case kPort: view.ports = box::ReadPorts(spies); break;
      case kProtocol: view.protocol = box::ReadProtocol(spies); break;
      case kWiFi: view.wifi = box::ReadWiFi(spies); break;
      case kNmea: view.nmea = box::ReadNmea(spies); break;
      case kDatalogger: view.datalogger = box::ReadDatalogger(spies); break;
      case kNmea2000: view.nmea2000 = box::ReadNmea2000(spies); break;
    }
    read = true;
  });
  // all=false limits the display to this group.
  if (read) showView(view, group, false);
}

void BoxGroup::showView(const box::BoxView& view, Group only, bool all) {
  // For example, only=kPort with all=false shows just the ports; with all=true, only is ignored.
  const auto shows = [&](Group group) { return all || group == only; };
  if (shows(kIdentification)) showIdentification(view.identification);
  if (shows(kNetwork)) showNetwork(view.network);
  if (shows(kPort)) showPorts(view.ports);
  if (shows(kProtocol)) showProtocol(view.protocol);
  if (shows(kWiFi)) showWiFi(view.wifi);
  if (shows(kNmea)) showNmea(view.nmea);
  if (shows(kDatalogger)) showDatalogger(view.datalogger);
  if (shows(kNmea2000)) showNmea2000(view.nmea2000);
}

void BoxGroup::showIdentification(const box::IdentificationView& view) {
  mac_->setText(text(view.mac));
  version_->setText(text(view.version));
  deviceId_->setText(text(view.deviceId));
  ssid_->setText(text(view.ssid));
  wpa_->setText(text(view.wpaKey));
}

void BoxGroup::showNetwork(const box::NetworkView& view) {
  for (std::size_t i = 0; i < addresses_.size(); ++i)
    addresses_[i]->setText(text(view.addresses[i]));
}

void BoxGroup::showPorts(const box::PortsView& view) {
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    // Blocking valueChanged keeps the read value from arming the spin. The flag is also cleared,
    // so a pending edit is dropped instead of written on the next editingFinished.
    const QSignalBlocker quiet(ports_[i]);
    ports_[i]->setValue(view.ports[i]);
    ports_[i]->setProperty("armed", false);
  }
}

void BoxGroup::showProtocol(const box::ProtocolView& view) {
  // setChecked does not emit clicked, so showing flags writes nothing.
  for (std::size_t i = 0; i < protocols_.size(); ++i) protocols_[i]->setChecked(view.flags[i]);
}

void BoxGroup::showWiFi(const box::WiFiView& view) {
  power_->setChecked(view.power);
  power_->setText(text(view.powerCaption));
  showItem(dhcp_, view.dhcp, view.dhcpHint);
  showItem(join_, view.join, view.joinHint);
  showItem(auth_, view.auth, view.authHint);
  showItem(channel_, view.channel);
  frequency_->setText(text(view.frequency));
}

void BoxGroup::showNmea(const box::NmeaView& view) {
  refresh_->setText(text(box::SecondsText(view.refresh)));
  slowReload_->setText(text(box::SecondsText(view.slowReload)));
  fastReload_->setText(text(box::SecondsText(view.fastReload)));
  showItem(baud_, view.baud);
}

void BoxGroup::showDatalogger(const box::DataloggerView& view) {
  memorySize_->setText(text(view.size));
  memoryUsed_->setText(text(view.used));
  // An unknown fill level shows as 0 %.
  sdCard_->setValue(view.progress.value_or(0));
  showItem(source_, view.source);
  showItem(format_, view.format);
  duration_->setText(text(view.duration));
  // A pending typed duration is discarded by the new display.
  durationArmed_ = false;
}

void BoxGroup::showNmea2000(const box::Nmea2000View& view) {
  pgnUse_->setText(text(view.pgnUse));
  databaseVersion_->setText(text(view.databaseVersion));
  for (std::size_t i = 0; i < instances_.size(); ++i) {
    const QSignalBlocker quiet(instances_[i]);
    instances_[i]->setValue(view.instances[i]);
    instances_[i]->setProperty("armed", false);
  }
}

void BoxGroup::write(const char* spy, std::int32_t value) {
  run_([&](zelbus::NamedSpies& spies) { spies.Write(spy, value); });
}

void BoxGroup::writeText(box::BoxText which, QLineEdit* edit) {
  // The box keeps its texts in Windows-1252.
  const std::string value = zelbus::text1252::fromUtf8(edit->text().toStdString());
  try {
    // Called only for its check: a refused text throws BoxInputError, the reason is shown, and
    // nothing is written.
    box::TextWords(which, value);
  } catch (const box::BoxInputError& refused) {
    QMessageBox::warning(this, window()->windowTitle(), text(refused.what()));
    return;
  }
  run_([&](zelbus::NamedSpies& spies) { box::WriteBoxText(spies, which, value); });
}

void BoxGroup::writeChoice(QComboBox* combo, const char* spy, const box::Choice& choice) {
  const int item = combo->currentIndex();
  // -1 means no item is chosen, so nothing is written.
  if (item < 0) return;
  const std::int32_t value = choice.value(item);
  // The tooltip takes the hint for the new value before the write goes out.
  combo->setToolTip(text(choice.hint(value)));
  write(spy, value);
}

void BoxGroup::command(box::BoxCommand which) {
  // Commands with a confirmation text ask first, with Cancel as the default button; the others are
  // written at once.
  if (const auto question = box::CommandConfirmation(which)) {
    const auto answer =
        QMessageBox::warning(this, window()->windowTitle(), text(*question),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
  }
  // The command is sent as its enum value on the init key spy.
  write(box::kInitKeySpy, static_cast<std::int32_t>(which));
}

// Typing arms the spin, and showPorts and showNmea2000 block that signal. On editingFinished an
// armed spin disarms and then writes, so typing 8080 and pressing Enter writes once and the later
// focus loss writes nothing.
void BoxGroup::armOnChange(QSpinBox* spin, const char* spy) {
  connect(spin, &QSpinBox::valueChanged, spin, [spin] { spin->setProperty("armed", true); });
  connect(spin, &QSpinBox::editingFinished, this, [this, spin, spy] {
    if (!spin->property("armed").toBool()) return;
    spin->setProperty("armed", false);
    write(spy, spin->value());
  });
}

void BoxGroup::setButtonsEnabled(bool enabled) {
  for (QPushButton* button : buttons_) button->setEnabled(enabled);
}

}  // namespace maintix
