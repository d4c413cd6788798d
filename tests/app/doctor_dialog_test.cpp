/*
 * Checks that the Options menu holds the Doctor action with its French caption, and that the
 * dialog it opens lists each port's checks as headings with their lines. The wait is armed with
 * whenShown before the action is triggered, because the dialog is modal and trigger returns only
 * after the callback rejects it. shownChecks flattens the tree so that one comparison covers
 * headings, verdicts and advice.
 */
#include "app/doctor_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "gui_support.h"

namespace maintix {
namespace {

using test::FreshHome;
using test::named;
using test::press;
using test::Window;

// The checks as the dialog shows them: each heading, then its lines, one string each.
QStringList shownChecks(QTreeWidget* tree) {
  QStringList lines;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* group = tree->topLevelItem(i);
    lines << group->text(0);
    for (int j = 0; j < group->childCount(); ++j)
      lines << group->child(j)->text(0) + " | " + group->child(j)->text(1);
  }
  return lines;
}

TEST(DoctorDialog, OptionsMenuChecksThePortTypedAndTheDemoBoat) {
  FreshHome home;
  Window w;
  auto* options = w.window.menuBar()->findChild<QMenu*>("MenuOptions");
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->actions().contains(w.window.action("Doctor")));
  EXPECT_EQ(w.window.action("Doctor")->text(), "Diagnostic de la liaison...");

  QStringList missingPort, demoBoat;
  test::whenShown<DoctorDialog>([&](DoctorDialog* dialog) {
    auto* port = named<QComboBox>(dialog, "Port");
    auto* checks = named<QTreeWidget>(dialog, "Vérifications");
    port->setCurrentText("/dev/ttyNOPE");
    press(dialog, "Vérifier");
    missingPort = shownChecks(checks);
    port->setCurrentText("sim:");
    press(dialog, "Vérifier");
    demoBoat = shownChecks(checks);
    dialog->reject();
  });
  w.window.action("Doctor")->trigger();
  // A missing port gives one failed line with its advice in column 1. The sim: port gives three
  // passed lines whose second column is empty, which is why each ends in " | ".
  EXPECT_EQ(missingPort,
            (QStringList{"Port série /dev/ttyNOPE",
                         "✗ /dev/ttyNOPE n'existe pas | Vérifiez le nom du port et que le "
                         "périphérique est branché ; zelbus ports liste les ports du système"}));
  EXPECT_EQ(
      demoBoat,
      (QStringList{"Écoute du bus sur sim:", "✓ Activité sur le bus : 874 mots en 2 s | ",
                   "✓ Appels du maître : 36 adresses appelées | ", "✓ Adresse obtenue : 2 | "}));
}

}  // namespace
}  // namespace maintix
