/*
 * Builds a dialog that lists each difference of a settings comparison as one sortable row of five
 * texts, with the comparison's problem, when it has one, as a label above the list. An empty
 * question gives a plain list closed by Close. Otherwise the question is shown under the list: OK
 * accepts and Cancel, the default button, rejects, so the caller reads the choice from the
 * dialog's result.
 */
#include "app/settings_differences_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/sortable_list.h"

namespace maintix {

namespace {

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

SettingsDifferencesDialog::SettingsDifferencesDialog(const zelbus::SettingsComparison& comparison,
                                                     const QString& question, QWidget* parent)
    : QDialog(parent) {
  setObjectName("SettingsDifferences");
  setWindowTitle(tr("Différences de réglages"));
  auto* list = new QTreeWidget(this);
  list->setObjectName("LVDifferences");
  list->setAccessibleName(tr("Différences"));
  list->setRootIsDecorated(false);
  list->setHeaderLabels({tr("Zone"), tr("Adresse"), tr("Valeur de l'instrument"),
                         tr("Valeur du fichier"), tr("Remarque")});
  // One row per difference, in the comparison's order until a header is clicked.
  for (const zelbus::SettingsDifference& difference : comparison.differences) {
    auto* item = new SortableItem(list);
    item->setText(0, text(difference.Name()));
    item->setText(1, text(difference.AddressText()));
    item->setText(2, text(difference.InstrumentText()));
    item->setText(3, text(difference.SavedText()));
    item->setText(4, text(difference.Note()));
  }
  // Columns are sized to their texts once, after every row is in.
  list->header()->resizeSections(QHeaderView::ResizeToContents);
  // Header clicks sort through SortableItem's case-insensitive comparison of the clicked column.
  sortOnHeaderClick(list);

  auto* layout = new QVBoxLayout(this);
  if (const std::string problem = comparison.Problem(); !problem.empty())
    layout->addWidget(new QLabel(text(problem), this));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(this);
  if (question.isEmpty()) {
    buttons->addButton(QDialogButtonBox::Close);
  } else {
    auto* label = new QLabel(question, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Cancel is the default, so Enter rejects rather than accepts.
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(760, 360);
}

}  // namespace maintix
