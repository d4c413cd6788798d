/*
 * Builds the modal debug settings window: five check boxes, a read-only note on where messages go,
 * and a Close button that accepts the dialog. The dialog stores and applies nothing itself; the
 * caller reads the check boxes' states through the public members after it closes. The first two
 * boxes start checked and the other three unchecked.
 */
#include "app/debug_config_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/accessible_names.h"

namespace maintix {

DebugConfigDialog::DebugConfigDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TFrmConfigDebog");
  setWindowTitle(tr("Configuration de débogage"));
  setModal(true);
  // Each box is parented to the dialog, which owns and deletes it; the lambda only sets its object
  // name, text and starting state.
  const auto box = [this](const char* name, const QString& text, bool checked) {
    auto* check = new QCheckBox(text, this);
    check->setObjectName(name);
    check->setChecked(checked);
    return check;
  };
  listCreation =
      box("CheckBoxCrea", tr("Activer les messages durant la phase de création de liste"), true);
  productUpdate = box("CheckBoxMaj",
                      tr("Activer les messages durant la phase de mise à jour d'un produit"), true);
  uploadFile =
      box("CheckBoxFileMaj",
          tr("Activer le contenu du fichier décrypté avant la mise à jour d'un produit"), false);
  usbMessages = box("CheckBoxMessageUSB", tr("Activer les messages d'échange USB"), false);
  usbFrames = box("CheckBoxSendTrameUSB", tr("Activer les trames USB bas niveau"), false);
  auto* note = new QPlainTextEdit(this);
  note->setObjectName("MemoNote");
  note->setReadOnly(true);
  note->setAccessibleName(tr("Note"));
  note->setPlainText(
      tr("Les messages sont écrits dans la sortie de débogage du système (le journal, ou le "
         "fichier que MAINTIX_LOG_FILE désigne). Préférez le journal d'événements, plus rapide."));
  note->setMaximumHeight(80);
  auto* close = new QPushButton(tr("&Fermer"), this);
  close->setObjectName("BtnClose");
  // Close is the only button and always accepts, so the boxes' states are what the caller gets,
  // with no cancel path.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  // The order of this list is the top-to-bottom order on screen.
  for (QCheckBox* check : {listCreation, productUpdate, uploadFile, usbMessages, usbFrames})
    layout->addWidget(check);
  layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  nameControls(this);
}

}  // namespace maintix
