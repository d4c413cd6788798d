/*
 * Lets the user pick a language code from a combo box that is refilled with every language except
 * French each time the dialog is shown. OK is enabled only while an item is selected, and
 * language() returns the selected item's code, stored as the item's data.
 */
#include "app/language_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/accessible_names.h"
#include "database/language.h"

namespace maintix {

LanguageDialog::LanguageDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TLanguageDlg");
  setWindowTitle(tr("Choix de la langue"));
  setModal(true);
  languages_ = new QComboBox(this);
  languages_->setObjectName("CBLanguage");
  languages_->setAccessibleName(tr("Langue"));
  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName("BtnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(tr("Annuler"), this);
  cancel->setObjectName("BtnCancel");
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // clear() drops the index to -1, which disables OK through this handler until an item is
  // selected again.
  connect(languages_, &QComboBox::currentIndexChanged, this,
          [this](int index) { ok_->setEnabled(index >= 0); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(languages_);
  layout->addLayout(buttons);
  nameControls(this);
}

int LanguageDialog::language() const {
  // The code is the item's data, not its position; with no selection the result is 0.
  return languages_->currentIndex() >= 0 ? languages_->currentData().toInt() : 0;
}

void LanguageDialog::showEvent(QShowEvent* event) {
  // Refilled on each show, so the list always starts fresh with the first language selected.
  languages_->clear();
  // French is every record's first language: a translation is into another.
  for (const auto& entry : zelbus::LanguageNames())
    if (entry.code != zelbus::language::kFrench)
      languages_->addItem(QString::fromUtf8(entry.name), entry.code);
  languages_->setCurrentIndex(languages_->count() > 0 ? 0 : -1);
  // Set directly, because the change signal does not fire when the index ends up unchanged.
  ok_->setEnabled(languages_->currentIndex() >= 0);
  QDialog::showEvent(event);
}

}  // namespace maintix
