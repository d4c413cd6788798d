/*
 * Fills in missing accessible names under a root in two passes: labels first name their buddies,
 * then any widget still unnamed takes its own text, title or label text, or else its object name.
 * The buddy pass must come first, or an edit field would get its object name instead of its
 * label's words.
 */
#include "app/accessible_names.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace maintix {

namespace {

QString visibleLabel(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  return {};
}

}  // namespace

void nameControls(QWidget* root) {
  // The labels that name a control give it their text.
  for (QLabel* label : root->findChildren<QLabel*>())
    if (QWidget* buddy = label->buddy(); buddy && buddy->accessibleName().isEmpty())
      buddy->setAccessibleName(label->text().remove('&'));
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (!widget->accessibleName().isEmpty()) continue;
    // Mnemonic markers are dropped, e.g. "&Ok" becomes "Ok".
    QString name = visibleLabel(widget).remove('&');
    if (name.isEmpty()) name = widget->objectName();
    if (!name.isEmpty()) widget->setAccessibleName(name);
  }
}

}  // namespace maintix
