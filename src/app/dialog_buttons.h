#pragma once

class QDialog;
class QDialogButtonBox;

namespace maintix {

// The "OK" (default, BtnOK) and "Annuler" (BtnCancel) buttons of an editor that works on a copy,
// ending the dialog as accepted or rejected; the caller lays the box out and may add buttons.
QDialogButtonBox* okCancelButtons(QDialog* dialog);

}  // namespace maintix
