/*
 * Edits a private copy of an instrument kind. The picture box and the name list editor are given
 * pointers into that copy, so their changes land in kind_, which the caller reads through kind()
 * after OK. The title shows the kind's first name.
 */
#include "app/kind_editor_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/accessible_names.h"
#include "app/dialog_buttons.h"
#include "app/name_list_editor.h"
#include "app/record_picture_box.h"
#include "platform/text_1252.h"

namespace maintix {

KindEditorDialog::KindEditorDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TInstrumentKindDlg");
  picture_ = new RecordPictureBox(this);
  auto* namesGroup = new QGroupBox(tr("Autres désignations"), this);
  names_ = new NameListEditor("PopupMenuInstrumentKind", namesGroup);
  auto* namesLayout = new QVBoxLayout(namesGroup);
  namesLayout->addWidget(names_);

  QDialogButtonBox* buttons = okCancelButtons(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_);
  layout->addWidget(namesGroup, 1);
  layout->addWidget(buttons);
  resize(420, 360);
  nameControls(this);
  // Starting from an empty kind means the widgets hold valid pointers before any setKind call.
  setKind(zelbus::TDBInstrumentKind());
}

void KindEditorDialog::setKind(const zelbus::TDBInstrumentKind& kind) {
  // Copies into kind_; the pointers handed to the widgets below point at kind_'s own members,
  // which live as long as the dialog.
  kind_.Assign(kind);
  // Names are stored in the 1252 encoding and converted to UTF-8 for the title; a kind with no
  // names gets an empty name.
  const QString name =
      kind_.Names.empty()
          ? QString()
          : QString::fromStdString(zelbus::text1252::toUtf8(kind_.Names.front().Text));
  setWindowTitle(tr("Editeur de type d'instrument %1").arg(name));
  picture_->setPicture(&kind_.Picture);
  names_->setNames(&kind_.Names);
}

}  // namespace maintix
