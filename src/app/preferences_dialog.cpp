/*
 * Builds the "Préférences" dialog in code and moves values between its controls and an
 * ApplicationSettings. load fills the controls, store copies them back, and nothing reaches the
 * settings until the caller calls store. Each unit setting is the id of the checked radio button
 * in its group, which is that choice's position in the list given to radioGroup. setLinkClosed
 * locks the port and the number format while a link is open. checkNow_ records that the user
 * ticked the automatic update box during this showing, and done emits updateCheckRequested once
 * the dialog has closed.
 */
#include "app/preferences_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/accessible_names.h"

namespace maintix {

namespace {

// checkedId gives -1 when no button is checked; that is stored as choice 0.
int checkedIndex(const QButtonGroup* group) {
  return std::max(group->checkedId(), 0);
}

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TPrefDlg");
  setWindowTitle(tr("Préférences"));
  setModal(true);

  auto* link = new QGroupBox(tr("Communications zelbus"), this);
  link->setObjectName("GroupBoxLink");
  portLabel_ = new QLabel(tr("Port utilisé"), link);
  portLabel_->setObjectName("LblPort");
  port_ = new QComboBox(link);
  port_->setObjectName("CBPort");
  // Wide enough for about 28 characters whatever the items are, so long port names are not cut.
  port_->setMinimumContentsLength(28);
  portLabel_->setBuddy(port_);
  useNetworkUnits_ = new QCheckBox(tr("Utiliser les unités du réseau"), link);
  useNetworkUnits_->setObjectName("CBUseNetworkUnits");
  manageLinkFailure_ = new QCheckBox(tr("Déconnecter si rupture de liaison"), link);
  manageLinkFailure_->setObjectName("CBManageLinkFailure");
  auto* versionLabel = new QLabel(tr("Version afficheur du driver PC"), link);
  displayVersion_ = new QSpinBox(link);
  displayVersion_->setObjectName("SEVerAff");
  // The spin box bounds the version to 0..kMaxPcAffVersion, so store's cast receives only values
  // in that range.
  displayVersion_->setRange(0, zelbus::session::ApplicationSettings::kMaxPcAffVersion);
  versionLabel->setBuddy(displayVersion_);
  lastValue_ = new QCheckBox(tr("Maintenir la dernière donnée"), link);
  lastValue_->setObjectName("CBLastValue");
  auto* linkLayout = new QGridLayout(link);
  linkLayout->addWidget(portLabel_, 0, 0);
  linkLayout->addWidget(port_, 0, 1);
  linkLayout->addWidget(useNetworkUnits_, 1, 0, 1, 2);
  linkLayout->addWidget(manageLinkFailure_, 2, 0, 1, 2);
  linkLayout->addWidget(versionLabel, 3, 0);
  linkLayout->addWidget(displayVersion_, 3, 1);
  // Rows 0 to 4: port, two full-width check boxes, version, then another full-width check box.
  linkLayout->addWidget(lastValue_, 4, 0, 1, 2);

  // Creates each unit group box under the dialog with its object name.
  const auto box = [this](const char* name, const QString& title) {
    auto* group = new QGroupBox(title, this);
    group->setObjectName(name);
    return group;
  };
  auto* boatSpeedBox = box("RGBoatSpeed", tr("Vitesse bateau"));
  // km/h is id 0 and Noeuds id 1, so a boatSpeedUnit of 1 means knots; the same order rule holds
  // for depth, wind speed and temperature.
  boatSpeed_ = radioGroup(boatSpeedBox, {tr("km/h"), tr("Noeuds")});
  auto* depthBox = box("RGDepth", tr("Profondeur"));
  depth_ = radioGroup(depthBox, {tr("Pieds"), tr("Mètres")});
  auto* windSpeedBox = box("RGWindSpeed", tr("Vitesse vent"));
  windSpeed_ = radioGroup(windSpeedBox, {tr("Noeuds"), tr("m/s")});
  auto* temperatureBox = box("RGTemp", tr("Température"));
  temperature_ = radioGroup(temperatureBox, {tr("°F"), tr("°C")});
  displayFormatBox_ = box("RGDisplayFormat", tr("Format d'affichage des numéros de canaux"));
  // Hexadecimal is id 0 and decimal id 1, matching decimalChannelDisplay false and true in load
  // and store.
  displayFormat_ = radioGroup(displayFormatBox_, {tr("Héxadécimal"), tr("Décimal")});
  // This grid has no parent yet; the dialog's layout takes it below.
  auto* units = new QGridLayout;
  units->addWidget(boatSpeedBox, 0, 0);
  units->addWidget(depthBox, 0, 1);
  units->addWidget(windSpeedBox, 1, 0);
  units->addWidget(temperatureBox, 1, 1);

  auto* nameLabel = new QLabel(tr("Nom du bateau"), this);
  boatName_ = new QLineEdit(this);
  boatName_->setObjectName("LblEBoatName");
  nameLabel->setBuddy(boatName_);
  auto* nameLayout = new QFormLayout;
  nameLayout->addRow(nameLabel, boatName_);

  auto* update = new QGroupBox(tr("Mise à jour"), this);
  update->setObjectName("GroupBoxUpdate");
  updateAuto_ = new QCheckBox(
      tr("Autoriser la mise à jour automatique (connexion au serveur FTP ozm)"), update);
  updateAuto_->setObjectName("CBFTPUpdateAuto");
  (new QVBoxLayout(update))->addWidget(updateAuto_);
  // clicked is raised only by the user, not by setChecked in load, so loading a ticked box never
  // asks for a check; unticking clears checkNow_ again.
  connect(updateAuto_, &QCheckBox::clicked, this,
          [this](bool checked) { checkNow_ = checked && updateAuto_->isEnabled(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(link);
  layout->addLayout(units);
  layout->addWidget(displayFormatBox_);
  layout->addLayout(nameLayout);
  layout->addWidget(update);
  layout->addWidget(buttons);
  nameControls(this);
}

// Button ids follow the order of the choices, and each button's object name is the box's plus its
// id, for example RGDepth1 for Mètres.
QButtonGroup* PreferencesDialog::radioGroup(QGroupBox* box, const QStringList& choices) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < choices.size(); ++i) {
    auto* button = new QRadioButton(choices[i], box);
    button->setObjectName(box->objectName() + QString::number(i));
    group->addButton(button, i);
    layout->addWidget(button);
  }
  return group;
}

void PreferencesDialog::load(const zelbus::session::ApplicationSettings& settings,
                             const std::vector<std::string>& ports, const std::string& port) {
  boatName_->setText(QString::fromStdString(settings.boatName));
  useNetworkUnits_->setChecked(settings.useNetworkUnits);
  manageLinkFailure_->setChecked(settings.manageLinkFailure);
  updateAuto_->setChecked(settings.ftpUpdateAuto);
  boatSpeed_->button(settings.boatSpeedUnit)->setChecked(true);
  depth_->button(settings.depthUnit)->setChecked(true);
  windSpeed_->button(settings.windSpeedUnit)->setChecked(true);
  temperature_->button(settings.tempUnit)->setChecked(true);
  displayVersion_->setValue(settings.pcAffVersion);
  displayFormat_->button(settings.decimalChannelDisplay ? 1 : 0)->setChecked(true);
  lastValue_->setChecked(settings.displayLastValue);

  // A sorted list, as the port selector shows it.
  std::vector<std::string> items = ports;
  // matchPort is given the same sorted list that fills the drop-down, so the index it returns
  // lines up with the drop-down's items.
  std::sort(items.begin(), items.end());
  port_->clear();
  for (const auto& item : items) port_->addItem(QString::fromStdString(item));
  const auto selected = zelbus::session::matchPort(items, port);
  // -1 leaves no item selected when the saved port is not found, and store then keeps the caller's
  // port.
  port_->setCurrentIndex(selected ? static_cast<int>(*selected) : -1);
}

void PreferencesDialog::store(zelbus::session::ApplicationSettings& settings,
                              std::string& port) const {
  settings.boatName = boatName_->text().toStdString();
  settings.useNetworkUnits = useNetworkUnits_->isChecked();
  settings.manageLinkFailure = manageLinkFailure_->isChecked();
  settings.ftpUpdateAuto = updateAuto_->isChecked();
  // With no item selected, the caller's port is left as it was.
  if (port_->currentIndex() >= 0) port = port_->currentText().toStdString();
  settings.boatSpeedUnit = static_cast<std::uint8_t>(checkedIndex(boatSpeed_));
  settings.depthUnit = static_cast<std::uint8_t>(checkedIndex(depth_));
  settings.windSpeedUnit = static_cast<std::uint8_t>(checkedIndex(windSpeed_));
  settings.tempUnit = static_cast<std::uint8_t>(checkedIndex(temperature_));
  settings.pcAffVersion = static_cast<std::uint16_t>(displayVersion_->value());
  // Id 1 is the decimal button.
  settings.decimalChannelDisplay = checkedIndex(displayFormat_) == 1;
  settings.displayLastValue = lastValue_->isChecked();
}

void PreferencesDialog::setLinkClosed(bool closed) {
  // The label is disabled along with the drop-down.
  portLabel_->setEnabled(closed);
  port_->setEnabled(closed);
  displayFormatBox_->setEnabled(closed);
}

void PreferencesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus starts on the boat name, and checkNow_ is cleared so that only a tick during this
  // showing counts.
  boatName_->setFocus();
  checkNow_ = false;
}

void PreferencesDialog::done(int result) {
  // The base call closes the dialog first, so a slot that starts the check runs with the dialog
  // already hidden; the signal follows OK and Cancel alike.
  QDialog::done(result);
  if (checkNow_) {
    checkNow_ = false;
    Q_EMIT updateCheckRequested();
  }
}

}  // namespace maintix
