/*
 * Offers a port, picked from a list or typed, and a Vérifier button that runs the link check and
 * lists its results in a tree. Each group of results becomes an expanded heading, and each check a
 * row marked ✓ or ✗ with its remedy in the second column. When the window's link is open, the
 * button is disabled and a note says to disconnect first. The check runs synchronously on the
 * window's thread under a wait cursor.
 */
#include "app/doctor_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "session/link_doctor.h"
#include "usb/ftdi_object.h"

namespace maintix {

namespace {

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

DoctorDialog::DoctorDialog(const std::vector<std::string>& ports, const std::string& port,
                           bool linkClosed, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Doctor");
  setWindowTitle(tr("Diagnostic de la liaison"));
  port_ = new QComboBox(this);
  port_->setObjectName("CmbBoxPort");
  port_->setAccessibleName(tr("Port"));
  // Editable, so a port that is not in the list can still be typed.
  port_->setEditable(true);
  for (const std::string& name : ports) port_->addItem(text(name));
  // Selects the matching item, or puts the text in the edit field when no item matches.
  port_->setCurrentText(text(port));
  checkButton_ = new QPushButton(tr("Vérifier"), this);
  checkButton_->setObjectName("BtnCheck");
  checkButton_->setAccessibleName(tr("Vérifier"));
  // The check opens the port itself, so it is only offered while the window's link is closed.
  checkButton_->setEnabled(linkClosed);
  connect(checkButton_, &QPushButton::clicked, this, &DoctorDialog::check);

  checks_ = new QTreeWidget(this);
  checks_->setObjectName("TVChecks");
  checks_->setAccessibleName(tr("Vérifications"));
  checks_->setHeaderLabels({tr("Vérification"), tr("Que faire")});
  checks_->setMinimumSize(720, 280);

  auto* portRow = new QHBoxLayout;
  auto* portLabel = new QLabel(tr("Port :"), this);
  portLabel->setBuddy(port_);
  portRow->addWidget(portLabel);
  portRow->addWidget(port_, 1);
  portRow->addWidget(checkButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(portRow);
  if (!linkClosed) {
    auto* note =
        new QLabel(tr("Déconnectez-vous d'abord : la vérification ouvre le port elle-même."), this);
    note->setObjectName("LblLinkOpen");
    layout->addWidget(note);
  }
  layout->addWidget(checks_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void DoctorDialog::check() {
  // Each run replaces the previous results.
  checks_->clear();
  // The check blocks until done; the wait cursor shows this and is restored once checkLink
  // returns.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto groups =
      zelbus::session::checkLink(port_->currentText().toStdString(), zelbus::defaultD2xxLibrary());
  QApplication::restoreOverrideCursor();
  for (const auto& group : groups) {
    auto* heading = new QTreeWidgetItem(checks_, {text(group.title)});
    for (const auto& check : group.checks) {
      auto* item = new QTreeWidgetItem(
          heading, {(check.passed ? "✓ " : "✗ ") + text(check.text), text(check.remedy)});
      // The tooltip shows the whole remedy when the column is too narrow for it.
      item->setToolTip(1, text(check.remedy));
    }
    heading->setExpanded(true);
  }
  // Columns are sized after every row exists, so the widths fit the longest texts.
  checks_->header()->resizeSections(QHeaderView::ResizeToContents);
}

}  // namespace maintix
