/*
 * Shows a list of lines in an editable text box. Save accepts and Close rejects, and after an
 * accepted run the caller reads the possibly edited text back through lines().
 */
#include "app/debug_view.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/accessible_names.h"

namespace maintix {

DebugView::DebugView(const QStringList& lines, QWidget* parent) : QDialog(parent) {
  setObjectName("TFrmDebug");
  setWindowTitle(tr("Contenu du fichier à envoyer"));
  setModal(true);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo");
  memo_->setAccessibleName(tr("Contenu du fichier"));
  // No wrapping, so each visible line in the box is one list entry.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setPlainText(lines.join('\n'));
  auto* save = new QPushButton(tr("Enregistrer les modifications"), this);
  save->setObjectName("BtnSave");
  auto* close = new QPushButton(tr("Fermer"), this);
  close->setObjectName("BtnClose");
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addLayout(buttons);
  resize(640, 480);
  nameControls(this);
}

QStringList DebugView::lines() const {
  // Splitting on '\n' undoes the join in the constructor: {"a","b"} becomes "a\nb" and back
  // {"a","b"}. An empty list comes back as one empty string, and a trailing newline adds an empty
  // last entry.
  return memo_->toPlainText().split('\n');
}

}  // namespace maintix
