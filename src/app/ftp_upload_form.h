#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "update/update_check.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace maintix {

// The update progress window ("Téléchargement des mises à jour"): the step being done, the
// speed, the progress bar and the caption's percentage while files come, Cancel that stops a
// transfer at once, then the result with OK; it closes two seconds after a click on it, or at
// once on OK. The check runs inside it, on the window's thread, which it keeps responsive.
class FtpUploadForm : public QDialog, private zelbus::update::UpdateView {
  Q_OBJECT

 public:
  explicit FtpUploadForm(QWidget* parent = nullptr);

  // Shows the window modally and runs one whole check in it.
  zelbus::update::UpdateOutcome runCheck(const zelbus::update::UpdateParameters& parameters);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void formShow();
  void finish(const zelbus::update::UpdateOutcome& outcome);
  void abortTransfer();

  bool ask(const std::string& question) override;
  void warn(const std::string& text) override;
  void fail(const std::string& text) override;
  void showStep(const std::string& text) override;
  void showBar(bool visible, std::uint64_t maximum) override;
  void showTransfer(const zelbus::update::TransferView& transfer) override;
  void endTransfers() override;
  void noteDownload(const std::string& line) override;
  bool keepGoing() override;

  QLabel* label1_;
  QLabel* label2_;
  QLabel* label3_;
  QProgressBar* progressBar_;
  QPushButton* abortButton_;
  QPushButton* okButton_;
  QPlainTextEdit* memo_;
  QTimer* closeTimer_;
  bool aborted_ = false;
};

// The whole update check from the window: the status panel's texts, the progress window, then
// the newer application of the application folder offered, checked and handed over. True when
// a new application was handed over: the main window then closes.
bool runUpdateCheck(QWidget* window, FtpUploadForm& form,
                    const zelbus::update::UpdateParameters& parameters, const QString& publicKey,
                    const std::function<void(const QString&)>& status);

}  // namespace maintix
