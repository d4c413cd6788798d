#pragma once

#include <QWidget>
#include <array>

#include "diagnosis/information.h"

class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace maintix {

// The "Informations" page (TSDataLog): the nine slots of the instrument's summary in two stacks,
// the link to its user manual, and room for the box group.
class InformationPage : public QWidget {
  Q_OBJECT

 public:
  explicit InformationPage(QWidget* parent = nullptr);

  // Shows a filled page; the manual is a file of `manualFolder`.
  void show(const zelbus::InformationPage& page, const QString& manualFolder);
  using QWidget::show;
  void clear();
  QLabel* slot(int index) const { return slots_.at(index); }
  QLabel* manualLink() const { return manual_; }
  // Where the box group goes, under the summary.
  void addGroup(QWidget* group);

 private:
  std::array<QLabel*, zelbus::InformationPage::kSlots> slots_{};
  QLabel* manual_ = nullptr;
  QGroupBox* specific_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
};

}  // namespace maintix
