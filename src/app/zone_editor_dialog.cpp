/*
 * Edits the copy zone_ of one zone in tabs: address and length, other names, per-language
 * descriptions, two conversion scripts that can each be tested on a sample value, and the reset
 * value. setZone loads the copy into the controls with writing_ off. showEvent turns writing_ on,
 * so from then on each control change is written straight into zone_, and hideEvent turns it off.
 * The test tabs run zone_'s own conversions with the context source's current value.
 */
#include "app/zone_editor_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/accessible_names.h"
#include "app/dialog_buttons.h"
#include "app/name_list_editor.h"
#include "app/syntax_help_window.h"
#include "database/language.h"
#include "platform/text_1252.h"

namespace maintix {

namespace {

// The longest description a zone keeps per language.
constexpr int kHintCharacters = 2048;

// Upper-case hex, zero-padded, with an h suffix: hex(255, 4) gives 00FFh.
QString hex(int value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper() + QLatin1Char('h');
}

// Returns the first entry in that language, or null when there is none; a later entry in the same
// language is never reached.
zelbus::NameEntry* entryIn(zelbus::NameList& list, int language) {
  auto found = std::find_if(list.begin(), list.end(), [language](const zelbus::NameEntry& entry) {
    return entry.Language == language;
  });
  return found == list.end() ? nullptr : &*found;
}

QString realText(long double value) {
  return QString::fromStdString(zelbus::conversion::RealText(value));
}

}  // namespace

ZoneEditorDialog::ZoneEditorDialog(ConversionContextSource context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  setObjectName("TSpyDlg");
  auto* tabs = new QTabWidget(this);
  tabs->addTab(generalTab(), tr("Général"));
  tabs->addTab(descriptionTab(), tr("Description"));

  rawToDisp_ = new ConversionTestTab(
      ConversionTestTab::Direction::kRawToDisp,
      tr("Conversion raw (x), langue (l), unit (uvb, up, uvv, ut) -> Str (s), Reel (r)"), this);
  // Script edits go into zone_, which the runner below converts with.
  rawToDisp_->onScriptChanged = [this](const std::string& script) { zone_.RawToDisp = script; };
  rawToDisp_->setRunner([this](long double input) {
    ConversionTestTab::Outcome outcome;
    // Goes through a 64-bit integer before 32 bits, so a negative sample wraps: -1 becomes
    // 4294967295.
    if (zone_.RawToReal(static_cast<std::uint32_t>(static_cast<std::int64_t>(input)), context_())) {
      // On success the last conversion holds both the display text, in code page 1252, and the
      // real value.
      const auto& result = zone_.LastConversion();
      outcome.output =
          tr("s=%1; r=%2")
              .arg(QString::fromStdString(zelbus::text1252::toUtf8(result.DisplayText)),
                   realText(result.RealValue));
    } else {
      outcome.error = QString::fromStdString(zone_.LastConversion().ErrorText);
      outcome.errorPos = zone_.LastConversion().ErrorPos;
    }
    return outcome;
  });
  tabs->addTab(rawToDisp_, tr("Conversion Raw->Disp"));

  dispToRaw_ = new ConversionTestTab(
      ConversionTestTab::Direction::kDispToRaw,
      tr("Conversion Disp(r), langue (l), unit (uvb, up, uvv, ut) -> Raw (x)"), this);
  dispToRaw_->onScriptChanged = [this](const std::string& script) { zone_.DispToRaw = script; };
  dispToRaw_->setRunner([this](long double input) {
    ConversionTestTab::Outcome outcome;
    // A raw value comes back either way, so success is judged by an empty error text.
    const std::uint32_t raw = zone_.RealToRaw(input, context_());
    if (zone_.LastConversion().ErrorText.empty()) {
      outcome.output = tr("x=%1").arg(raw);
    } else {
      outcome.error = QString::fromStdString(zone_.LastConversion().ErrorText);
      outcome.errorPos = zone_.LastConversion().ErrorPos;
    }
    return outcome;
  });
  tabs->addTab(dispToRaw_, tr("Conversion Disp->Raw"));
  tabs->addTab(resetTab(), tr("Réinitialisation"));

  QDialogButtonBox* buttons = okCancelButtons(this);
  auto* help = buttons->addButton(tr("Aide"), QDialogButtonBox::HelpRole);
  help->setObjectName("BtnHelp");
  connect(buttons, &QDialogButtonBox::helpRequested, this, &ZoneEditorDialog::showHelp);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  resize(560, 420);
  nameControls(this);
  // Starts from an empty zone so every control is filled before the first real setZone.
  setZone(zelbus::TDBSpy());
}

QWidget* ZoneEditorDialog::generalTab() {
  auto* tab = new QWidget(this);
  address_ = new QSpinBox(tab);
  address_->setObjectName("SEAddress");
  address_->setRange(0, 65535);
  addressHex_ = new QLabel(tab);
  addressHex_->setObjectName("LblHexValue");
  addressHex_->setAccessibleName(tr("Adresse hexadécimale"));
  length_ = new QSpinBox(tab);
  length_->setObjectName("SELen");
  // Length is held to 1 or 2; a length of 2 widens the reset value's hex to 8 digits.
  length_->setRange(1, 2);
  lengthHex_ = new QLabel(tab);
  lengthHex_->setObjectName("LblHexLen");
  lengthHex_->setAccessibleName(tr("Longueur hexadécimale"));
  connect(address_, &QSpinBox::valueChanged, this, [this](int value) {
    addressHex_->setText(hex(value, 4));
    // Written into zone_ only while shown and not being filled by setZone; the hex label follows
    // either way.
    if (writing_) zone_.Address = value;
  });
  connect(length_, &QSpinBox::valueChanged, this, [this](int value) {
    lengthHex_->setText(hex(value, 4));
    if (writing_) zone_.Length = value;
    // Length sets the reset value's hex width, so that label is redrawn.
    showResetValue();
  });

  auto* addressLine = new QHBoxLayout;
  addressLine->addWidget(address_);
  addressLine->addWidget(addressHex_);
  addressLine->addStretch();
  auto* lengthLine = new QHBoxLayout;
  lengthLine->addWidget(length_);
  lengthLine->addWidget(lengthHex_);
  lengthLine->addStretch();
  auto* addressLabel = new QLabel(tr("Adresse"), tab);
  addressLabel->setBuddy(address_);
  auto* lengthLabel = new QLabel(tr("Longueur"), tab);
  lengthLabel->setBuddy(length_);
  auto* form = new QFormLayout;
  form->addRow(addressLabel, addressLine);
  form->addRow(lengthLabel, lengthLine);

  auto* namesGroup = new QGroupBox(tr("Autres désignations"), tab);
  // setZone hands this editor the address of zone_.Names.
  names_ = new NameListEditor("PopupMenuSpyNames", namesGroup);
  auto* namesLayout = new QVBoxLayout(namesGroup);
  namesLayout->addWidget(names_);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(form);
  layout->addWidget(namesGroup, 1);
  return tab;
}

QWidget* ZoneEditorDialog::descriptionTab() {
  auto* tab = new QWidget(this);
  hintLanguage_ = new QComboBox(tab);
  hintLanguage_->setObjectName("CBLanguage");
  for (const auto& entry : zelbus::LanguageNames())
    hintLanguage_->addItem(QString::fromUtf8(entry.name), entry.code);
  auto* languageLabel = new QLabel(tr("Choix de la langue"), tab);
  languageLabel->setBuddy(hintLanguage_);
  hint_ = new QPlainTextEdit(tab);
  hint_->setObjectName("MemoHint");
  auto* hintLabel = new QLabel(tr("Texte descriptif de la fonction"), tab);
  hintLabel->setBuddy(hint_);
  connect(hintLanguage_, &QComboBox::currentIndexChanged, this, &ZoneEditorDialog::showHint);
  connect(hint_, &QPlainTextEdit::textChanged, this, &ZoneEditorDialog::storeHint);

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(languageLabel);
  layout->addWidget(hintLanguage_);
  layout->addWidget(hintLabel);
  layout->addWidget(hint_, 1);
  return tab;
}

QWidget* ZoneEditorDialog::resetTab() {
  auto* tab = new QWidget(this);
  auto* group = new QGroupBox(tr("Valeur brute de reset"), tab);
  group->setObjectName("RGResetValue");
  resetMode_ = new QButtonGroup(group);
  auto* groupLayout = new QVBoxLayout(group);
  const QString modes[] = {tr("Aucune"), tr("Valeur fixe"), tr("Année/mois"), tr("Jour/Heure"),
                           tr("Min/Sec")};
  // Button ids 0 to 4 follow the labels' order and are stored as ResetMode.
  for (int mode = 0; mode < 5; ++mode) {
    auto* button = new QRadioButton(modes[mode], group);
    resetMode_->addButton(button, mode);
    groupLayout->addWidget(button);
  }
  resetValue_ = new QSpinBox(tab);
  resetValue_->setObjectName("SEResetValue");
  resetValue_->setRange(0, 65535);
  resetValue_->setAccessibleName(tr("Valeur fixe de reset"));
  resetValueHex_ = new QLabel(tab);
  resetValueHex_->setObjectName("LblResetValue");
  resetValueHex_->setAccessibleName(tr("Valeur fixe hexadécimale"));
  connect(resetMode_, &QButtonGroup::idClicked, this, [this](int mode) {
    if (writing_) zone_.ResetMode = static_cast<std::uint8_t>(mode);
    showResetValue();
  });
  connect(resetValue_, &QSpinBox::valueChanged, this, [this](int value) {
    if (writing_) zone_.ResetValue = value;
    showResetValue();
  });

  auto* valueLine = new QHBoxLayout;
  valueLine->addWidget(resetValue_);
  valueLine->addWidget(resetValueHex_);
  valueLine->addStretch();
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(group);
  layout->addLayout(valueLine);
  layout->addStretch();
  return tab;
}

void ZoneEditorDialog::setZone(const zelbus::TDBSpy& zone) {
  // writing_ is saved and cleared so that filling the controls does not write back into zone_.
  // Restoring it afterwards keeps editing live when this is called while the dialog is shown.
  const bool writing = writing_;
  writing_ = false;
  zone_.Assign(zone);
  const QString name =
      zone_.Names.empty()
          ? QString()
          : QString::fromStdString(zelbus::text1252::toUtf8(zone_.Names.front().Text));
  setWindowTitle(tr("Editeur de zone pour %1").arg(name));
  address_->setValue(zone_.Address);
  addressHex_->setText(hex(zone_.Address, 4));
  // Clamped because the box takes only 1 or 2, while the label shows the stored length: a length
  // of 3 shows 0003h with the box at 2.
  length_->setValue(std::clamp(zone_.Length, 1, 2));
  lengthHex_->setText(hex(zone_.Length, 4));
  names_->setNames(&zone_.Names);
  // Opens on the current language, or on the first entry when it is not listed.
  const int current = hintLanguage_->findData(zelbus::CurrentLanguage());
  hintLanguage_->setCurrentIndex(current >= 0 ? current : 0);
  showHint();
  rawToDisp_->setScript(zone_.RawToDisp);
  rawToDisp_->resetOutput();
  dispToRaw_->setScript(zone_.DispToRaw);
  dispToRaw_->resetOutput();
  // A mode with no button, above 4, leaves the previous check as it was.
  if (QAbstractButton* mode = resetMode_->button(zone_.ResetMode)) mode->setChecked(true);
  resetValue_->setValue(zone_.ResetValue);
  showResetValue();
  writing_ = writing;
}

void ZoneEditorDialog::showHint() {
  const bool writing = writing_;
  writing_ = false;
  // Without an entry in this language the box is empty and read-only, since storeHint would have
  // nowhere to write; no entry is created here.
  const zelbus::NameEntry* entry = entryIn(zone_.Hints, hintLanguage_->currentData().toInt());
  hint_->setPlainText(entry ? scriptText(entry->Text) : QString());
  hint_->setReadOnly(entry == nullptr);
  writing_ = writing;
}

void ZoneEditorDialog::storeHint() {
  QString text = hint_->toPlainText();
  // Pasting 2100 characters keeps the first 2048. setPlainText fires textChanged again, and that
  // nested call stops early because writing_ is false.
  if (text.size() > kHintCharacters) {
    // Typed or pasted beyond the limit: the end is cut, the caret stays at the end.
    text.truncate(kHintCharacters);
    const bool writing = writing_;
    writing_ = false;
    hint_->setPlainText(text);
    hint_->moveCursor(QTextCursor::End);
    writing_ = writing;
  }
  // Only an existing entry in the selected language is updated, with the text passed through
  // recordScript.
  if (!writing_) return;
  if (zelbus::NameEntry* entry = entryIn(zone_.Hints, hintLanguage_->currentData().toInt()))
    entry->Text = recordScript(text);
}

void ZoneEditorDialog::showResetValue() {
  // The fixed value is editable only in fixed-value mode. Its hex is 8 digits for length 2 and 4
  // otherwise, so 255 shows 000000FFh or 00FFh.
  const bool fixed = resetMode_->checkedId() == static_cast<int>(zelbus::SpyResetMode::kFixedValue);
  resetValue_->setEnabled(fixed);
  resetValueHex_->setEnabled(fixed);
  resetValueHex_->setText(hex(resetValue_->value(), length_->value() == 2 ? 8 : 4));
}

void ZoneEditorDialog::showHelp() {
  // Built on first use, then reused, raised and focused.
  if (!help_) help_ = new SyntaxHelpWindow(this);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void ZoneEditorDialog::showEvent(QShowEvent* event) {
  // Edits count only once the dialog is on screen; both conversion tabs follow the same switch.
  writing_ = true;
  rawToDisp_->setWriting(true);
  dispToRaw_->setWriting(true);
  QDialog::showEvent(event);
}

void ZoneEditorDialog::hideEvent(QHideEvent* event) {
  writing_ = false;
  rawToDisp_->setWriting(false);
  dispToRaw_->setWriting(false);
  // Hiding the dialog also closes its help window.
  if (help_) help_->close();
  QDialog::hideEvent(event);
}

}  // namespace maintix
