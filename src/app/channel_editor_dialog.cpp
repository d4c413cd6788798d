/*
 * Edits a private copy of one predefined channel, held in channel_, through a general tab and two
 * conversion test tabs. The general tab edits the picture, the address and the names. The two
 * conversion tabs write their scripts into the copy and test its conversions with the context the
 * source gives at each test. setChannel() fills every control with writing_ off, so that filling
 * writes nothing back. showEvent() turns writing on for the dialog and both tabs, and hideEvent()
 * turns it off again. The caller reads channel() after exec() accepts.
 */
#include "app/channel_editor_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/accessible_names.h"
#include "app/dialog_buttons.h"
#include "app/name_list_editor.h"
#include "app/record_picture_box.h"
#include "platform/conversion_error.h"
#include "platform/text_1252.h"

namespace maintix {

namespace {

// Data channels: below them lie the list-creation slot and the displays.
constexpr int kFirstChannel = 21;
// The address box accepts only 21 to 238. setChannel() clamps a record's address into this range
// for display, but writes the clamped value back only if the user then changes the box.
constexpr int kLastChannel = 238;
// The raw value a channel's test starts from.
constexpr int kDefaultTestRaw = 21;

// Gives two uppercase hex digits followed by a lowercase 'h'. For example, 21 gives "15h" and 238
// gives "EEh".
QString hexByte(int value) {
  return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper() + QLatin1Char('h');
}

}  // namespace

ChannelEditorDialog::ChannelEditorDialog(ConversionContextSource context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  setObjectName("TDBChannelDlg");
  auto* tabs = new QTabWidget(this);
  tabs->addTab(generalTab(), tr("Général"));

  rawToDisp_ = new ConversionTestTab(
      ConversionTestTab::Direction::kRawToDisp,
      tr("Conversion raw (x), langue (l), unit (uvb, up, uvv, ut) -> Str (s), Reel (r)"), this);
  rawToDisp_->setInput(kDefaultTestRaw);
  rawToDisp_->onScriptChanged = [this](const std::string& script) { channel_.RawToDisp = script; };
  // The test input arrives as a long double and is truncated through a 64-bit integer into 16
  // bits, which wraps modulo 65536. For example, 70000 becomes 4464 and -1 becomes 65535.
  rawToDisp_->setRunner([this](long double input) {
    ConversionTestTab::Outcome outcome;
    const auto raw = static_cast<std::uint16_t>(static_cast<std::int64_t>(input));
    // Converts with the copy's current RawToDisp script. On success the tab shows the display
    // text, converted from Windows-1252, together with the real value.
    if (channel_.RawToReal(raw, context_())) {
      outcome.output =
          tr("s=%1; r=%2")
              .arg(QString::fromStdString(zelbus::text1252::toUtf8(channel_.DisplayText)),
                   QString::fromStdString(zelbus::conversion::RealText(channel_.RealValue)));
    } else {
      // The message and the position come from the copy, so the tab can place the caret in its
      // formula.
      outcome.error = QString::fromStdString(channel_.ConversionErrorText());
      outcome.errorPos = channel_.ConversionErrorPos();
    }
    return outcome;
  });
  tabs->addTab(rawToDisp_, tr("Conversion Raw->Disp"));

  dispToRaw_ = new ConversionTestTab(
      ConversionTestTab::Direction::kDispToRaw,
      tr("Conversion Disp(r), langue (l), unit (uvb, up, uvv, ut) -> Raw (x)"), this);
  dispToRaw_->setInputDecimals(1);
  dispToRaw_->onScriptChanged = [this](const std::string& script) { channel_.DispToRaw = script; };
  dispToRaw_->setRunner([this](long double input) {
    ConversionTestTab::Outcome outcome;
    // RealToRaw always returns a number. Only an empty error text tells whether it succeeded.
    const std::int32_t raw = channel_.RealToRaw(input, context_());
    if (channel_.ConversionErrorText().empty()) {
      outcome.output = tr("x=%1").arg(raw);
    } else {
      outcome.error = QString::fromStdString(channel_.ConversionErrorText());
      outcome.errorPos = channel_.ConversionErrorPos();
    }
    return outcome;
  });
  tabs->addTab(dispToRaw_, tr("Conversion Disp->Raw"));

  QDialogButtonBox* buttons = okCancelButtons(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  resize(520, 420);
  nameControls(this);
  // This must run after both conversion tabs and the general tab exist, because setChannel()
  // touches all of their controls. The default channel gives every control a value before the
  // first real setChannel().
  setChannel(zelbus::TDBChannel());
}

QWidget* ChannelEditorDialog::generalTab() {
  auto* tab = new QWidget(this);
  picture_ = new RecordPictureBox(tab);
  address_ = new QSpinBox(tab);
  address_->setObjectName("SEAddress");
  address_->setRange(kFirstChannel, kLastChannel);
  auto* addressLabel = new QLabel(tr("Adresse"), tab);
  addressLabel->setBuddy(address_);
  addressHex_ = new QLabel(tab);
  addressHex_->setObjectName("LblHexValue");
  addressHex_->setAccessibleName(tr("Adresse hexadécimale"));
  // The hex label always follows the box. The copy's address changes only while writing, so values
  // set by setChannel() stay out of the record.
  connect(address_, &QSpinBox::valueChanged, this, [this](int value) {
    addressHex_->setText(hexByte(value));
    if (writing_) channel_.Address = static_cast<std::uint8_t>(value);
  });
  auto* namesGroup = new QGroupBox(tr("Autres désignations"), tab);
  names_ = new NameListEditor("PopupMenuDBChannel", namesGroup);
  auto* namesLayout = new QVBoxLayout(namesGroup);
  namesLayout->addWidget(names_);

  auto* addressLine = new QHBoxLayout;
  addressLine->addWidget(addressLabel);
  addressLine->addWidget(address_);
  addressLine->addWidget(addressHex_);
  addressLine->addStretch();
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(picture_);
  layout->addLayout(addressLine);
  layout->addWidget(namesGroup, 1);
  return tab;
}

void ChannelEditorDialog::setChannel(const zelbus::TDBChannel& channel) {
  // The previous flag is saved and restored, so a call made while the dialog is shown fills
  // silently and then resumes writing.
  const bool writing = writing_;
  writing_ = false;
  channel_.Assign(channel);
  const QString name =
      channel_.Names.empty()
          ? QString()
          : QString::fromStdString(zelbus::text1252::toUtf8(channel_.Names.front().Text));
  setWindowTitle(tr("Editeur de canal %1").arg(name));
  // The picture box and the name editor get pointers into channel_. They edit the copy in place,
  // and Assign() keeps the same object, so those pointers stay valid.
  picture_->setPicture(&channel_.Picture);
  address_->setValue(std::clamp<int>(channel_.Address, kFirstChannel, kLastChannel));
  addressHex_->setText(hexByte(address_->value()));
  names_->setNames(&channel_.Names);
  rawToDisp_->setScript(channel_.RawToDisp);
  // Clears any output left over from testing the previous channel.
  rawToDisp_->resetOutput();
  dispToRaw_->setScript(channel_.DispToRaw);
  dispToRaw_->resetOutput();
  writing_ = writing;
}

void ChannelEditorDialog::showEvent(QShowEvent* event) {
  // Edits write into the copy only while the dialog is shown.
  writing_ = true;
  rawToDisp_->setWriting(true);
  dispToRaw_->setWriting(true);
  QDialog::showEvent(event);
}

void ChannelEditorDialog::hideEvent(QHideEvent* event) {
  writing_ = false;
  rawToDisp_->setWriting(false);
  dispToRaw_->setWriting(false);
  QDialog::hideEvent(event);
}

}  // namespace maintix
