/*
 * Builds the Informations tab: the summary labels in a two-column grid, a manual link row below
 * them, and a hidden, disabled group, all in a scroll area. show fills the labels from a page
 * record and turns the manual's name into a file link under the given folder; clear blanks them.
 * addGroup inserts further widgets between the summary and the trailing stretch.
 */
#include "app/information_page.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace maintix {

InformationPage::InformationPage(QWidget* parent) : QWidget(parent) {
  setObjectName("TabInformation");
  auto* general = new QGroupBox(tr("Paramètres généraux"));
  general->setObjectName("GroupBoxGeneral");
  auto* grid = new QGridLayout(general);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    auto* label = new QLabel(general);
    label->setObjectName(QString("LblInfo%1").arg(i + 1));
    label->setAccessibleName(tr("Information %1").arg(i + 1));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The two stacks side by side: slots 1 to 3 on the left, 4 to 9 on the right.
    const bool first = i < zelbus::InformationPage::kFirstStackEnd;
    // Right-stack slots are moved up by 3 so they start at row 0: index 3 goes to row 0 and index
    // 8 to row 5 of column 1.
    const int row = first ? static_cast<int>(i) : static_cast<int>(i - 3);
    grid->addWidget(label, row, first ? 0 : 1);
    slots_[i] = label;
  }
  auto* notice = new QLabel(tr("Notice :"), general);
  manual_ = new QLabel(general);
  manual_->setObjectName("LblUserManualHyperTxt");
  manual_->setAccessibleName(tr("Notice de l'instrument"));
  manual_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  notice->setBuddy(manual_);
  // The manual opens in the desktop's viewer for its kind of file.
  connect(manual_, &QLabel::linkActivated, this,
          [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  // Row 6 is below the right stack's rows 0 to 5, so the manual row sits under both stacks.
  grid->addWidget(notice, 6, 0, Qt::AlignRight);
  grid->addWidget(manual_, 6, 1);
  grid->setColumnStretch(1, 1);

  // Its contents never had a use: the group stays hidden.
  specific_ = new QGroupBox(tr("Paramères spécifiques"));
  specific_->setObjectName("GroupBoxSpecific");
  auto* read = new QPushButton(tr(" Read"), specific_);
  read->setEnabled(false);
  (new QVBoxLayout(specific_))->addWidget(read);
  specific_->hide();

  // The box group is tall: the page scrolls rather than widen the window or squeeze the tree.
  auto* content = new QWidget;
  layout_ = new QVBoxLayout(content);
  layout_->addWidget(general);
  layout_->addWidget(specific_);
  layout_->addStretch();
  auto* scroll = new QScrollArea(this);
  // The content follows the scroll area's width, so only vertical scrolling happens.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(scroll);
}

void InformationPage::addGroup(QWidget* group) {
  // Inserting at count() - 1 puts the group just before the trailing stretch, after any group
  // added earlier. Its stretch factor of 1 gives it the spare height.
  layout_->insertWidget(layout_->count() - 1, group, 1);
}

void InformationPage::clear() {
  for (QLabel* label : slots_) label->clear();
  manual_->clear();
}

void InformationPage::show(const zelbus::InformationPage& page, const QString& manualFolder) {
  specific_->hide();
  for (std::size_t i = 0; i < slots_.size(); ++i)
    slots_[i]->setText(QString::fromStdString(page.slots[i]));
  const QString manual = QString::fromStdString(page.manual);
  // A page without a manual leaves the link empty rather than pointing at the folder itself.
  if (manual.isEmpty()) {
    manual_->clear();
    return;
  }
  const QUrl file = QUrl::fromLocalFile(QDir(manualFolder).filePath(manual));
  // The href is the file URL, and the shown name is HTML-escaped so characters such as & or <
  // appear literally: "a&b.pdf" is shown from "a&amp;b.pdf".
  manual_->setText(QString("<a href=\"%1\">%2</a>").arg(file.toString(), manual.toHtmlEscaped()));
}

}  // namespace maintix
