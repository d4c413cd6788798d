#pragma once

#include <QDialog>

#include "database/db_instrument_kind.h"

namespace maintix {

class NameListEditor;
class RecordPictureBox;

// "Editeur de type d'instrument %s": edits a private copy of a kind (picture and names); the
// caller copies it back only when the dialog ends with OK.
class KindEditorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit KindEditorDialog(QWidget* parent = nullptr);

  void setKind(const zelbus::TDBInstrumentKind& kind);
  const zelbus::TDBInstrumentKind& kind() const { return kind_; }

 private:
  zelbus::TDBInstrumentKind kind_;
  RecordPictureBox* picture_;
  NameListEditor* names_;
};

}  // namespace maintix
