#pragma once

#include <QDialog>

class QLabel;

namespace maintix {

// "A propos": the program's version and date, the drivers' versions, where the data comes
// from, and the two links.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  AboutBox(const QString& webSite, const QString& support, QWidget* parent = nullptr);
  // A line on the data the program uses (the demo data on a fresh machine), empty for none.
  void setDataNote(const QString& note);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* version_;
  QLabel* copyright_;
  QLabel* comments_;
  QLabel* driverVersion_;
  QLabel* usbVersion_;
  QLabel* dataNote_;
};

}  // namespace maintix
