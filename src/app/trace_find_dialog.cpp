/*
 * A search dialog with a text field and a match-case box that stays open between searches. Each
 * click on Suivant emits findNext with the current text and option. That button's accepted signal
 * is never connected, so the dialog is not closed by it. Fermer and Escape go through rejected to
 * reject. An empty text emits nothing.
 */
#include "app/trace_find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintix {

TraceFindDialog::TraceFindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDialog");
  setWindowTitle(tr("Rechercher"));
  text_ = new QLineEdit(this);
  text_->setObjectName("FindText");
  matchCase_ = new QCheckBox(tr("Respecter la casse"), this);
  matchCase_->setObjectName("FindMatchCase");
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* next = buttons->addButton(tr("Suivant"), QDialogButtonBox::AcceptRole);
  next->setObjectName("FindNext");
  // The default button, so Enter in the text field searches.
  next->setDefault(true);
  QPushButton* close = buttons->addButton(tr("Fermer"), QDialogButtonBox::RejectRole);
  close->setObjectName("FindClose");
  // "Suivant" searches again and again; only "Fermer" (or Escape) closes.
  connect(next, &QPushButton::clicked, this, [this] {
    if (!text_->text().isEmpty()) Q_EMIT findNext(text_->text(), matchCase_->isChecked());
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout;
  auto* label = new QLabel(tr("&Rechercher :"), this);
  // The label's R mnemonic moves focus to the text field.
  label->setBuddy(text_);
  form->addRow(label, text_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(matchCase_);
  layout->addWidget(buttons);
}

QString TraceFindDialog::text() const {
  return text_->text();
}

bool TraceFindDialog::matchCase() const {
  return matchCase_->isChecked();
}

}  // namespace maintix
