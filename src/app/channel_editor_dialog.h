#pragma once

#include <QDialog>

#include "app/conversion_test_tab.h"
#include "database/db_channel.h"

class QLabel;
class QSpinBox;

namespace maintix {

class NameListEditor;
class RecordPictureBox;

// "Editeur de canal %s": edits a private copy of a predefined channel (picture, address, names
// and conversions); the caller copies it back only when the dialog ends with OK.
class ChannelEditorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ChannelEditorDialog(ConversionContextSource context, QWidget* parent = nullptr);

  void setChannel(const zelbus::TDBChannel& channel);
  const zelbus::TDBChannel& channel() const { return channel_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* generalTab();

  zelbus::TDBChannel channel_;
  ConversionContextSource context_;
  RecordPictureBox* picture_;
  QSpinBox* address_;
  QLabel* addressHex_;
  NameListEditor* names_;
  ConversionTestTab* rawToDisp_;
  ConversionTestTab* dispToRaw_;
  bool writing_ = false;
};

}  // namespace maintix
