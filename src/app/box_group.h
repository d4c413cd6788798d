#pragma once

#include <QGroupBox>
#include <array>
#include <functional>

#include "box/box_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace maintix {

// The box group of the "Informations" page (GroupBoxWiFi): the settings of the WiFi box and of
// the NMEA2000 gateway in eight sub-groups (GroupBox1 to GroupBox8). Nothing is read on its own:
// a new box shows the placeholders, "Lecture" reads every group and each group's pop-up menu
// reads that group. Each change of a control writes its named spies at once.
class BoxGroup : public QGroupBox {
  Q_OBJECT

 public:
  // Runs an operation on the named spies of the selected box, through the active link.
  using SpiesRunner = std::function<void(const std::function<void(zelbus::NamedSpies&)>&)>;

  explicit BoxGroup(SpiesRunner run, QWidget* parent = nullptr);

  // The box of the selected node: a caption other than the group's puts every group in reset
  // mode and shows the data logger or the NMEA2000 group as the instrument has it.
  void select(const QString& caption, int instrumentId);
  // "Lecture": every group shown.
  void readAll();

 private:
  enum Group { kIdentification, kNetwork, kPort, kProtocol, kWiFi, kNmea, kDatalogger, kNmea2000 };

  void build();
  void readGroup(Group group);
  void showView(const zelbus::box::BoxView& view, Group only, bool all);
  void showIdentification(const zelbus::box::IdentificationView& view);
  void showNetwork(const zelbus::box::NetworkView& view);
  void showPorts(const zelbus::box::PortsView& view);
  void showProtocol(const zelbus::box::ProtocolView& view);
  void showWiFi(const zelbus::box::WiFiView& view);
  void showNmea(const zelbus::box::NmeaView& view);
  void showDatalogger(const zelbus::box::DataloggerView& view);
  void showNmea2000(const zelbus::box::Nmea2000View& view);

  // Writes one named spy of the selected box.
  void write(const char* spy, std::int32_t value);
  void writeText(zelbus::box::BoxText text, QLineEdit* edit);
  void writeChoice(QComboBox* combo, const char* spy, const zelbus::box::Choice& choice);
  void command(zelbus::box::BoxCommand command);
  // A spin edit writes its value when the user leaves it or presses Enter after a change.
  void armOnChange(QSpinBox* spin, const char* spy);
  void setButtonsEnabled(bool enabled);

  SpiesRunner run_;
  int instrumentId_ = 0;
  std::array<QGroupBox*, 8> groups_{};

  QLabel* mac_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* deviceId_ = nullptr;
  QLineEdit* ssid_ = nullptr;
  QLineEdit* wpa_ = nullptr;
  std::array<QLineEdit*, 6> addresses_{};
  std::array<QSpinBox*, 3> ports_{};
  std::array<QCheckBox*, zelbus::box::kProtocolCount> protocols_{};
  QCheckBox* power_ = nullptr;
  QComboBox* dhcp_ = nullptr;
  QComboBox* join_ = nullptr;
  QComboBox* auth_ = nullptr;
  QComboBox* channel_ = nullptr;
  QLabel* frequency_ = nullptr;
  QLabel* refresh_ = nullptr;
  QLabel* slowReload_ = nullptr;
  QLabel* fastReload_ = nullptr;
  QComboBox* baud_ = nullptr;
  QLabel* memorySize_ = nullptr;
  QLabel* memoryUsed_ = nullptr;
  QProgressBar* sdCard_ = nullptr;
  QComboBox* source_ = nullptr;
  QComboBox* format_ = nullptr;
  QLineEdit* duration_ = nullptr;
  bool durationArmed_ = false;
  QLabel* pgnUse_ = nullptr;
  QLabel* databaseVersion_ = nullptr;
  std::array<QSpinBox*, 3> instances_{};
  std::array<QPushButton*, 4> buttons_{};
};

}  // namespace maintix
