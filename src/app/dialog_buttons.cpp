/*
 * Adds an OK/Annuler button box to a dialog and wires the box's accept and reject signals to end
 * that dialog.
 */
#include "app/dialog_buttons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace maintix {

QDialogButtonBox* okCancelButtons(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QCoreApplication::translate("maintix::DialogButtons", "OK"),
                                       QDialogButtonBox::AcceptRole);
  ok->setObjectName("BtnOK");
  // Being the default button, OK is the one Enter presses.
  ok->setDefault(true);
  buttons
      ->addButton(QCoreApplication::translate("maintix::DialogButtons", "Annuler"),
                  QDialogButtonBox::RejectRole)
      ->setObjectName("BtnCancel");
  // The box emits accepted or rejected from the role each button was added with, so OK accepts and
  // Annuler rejects.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace maintix
