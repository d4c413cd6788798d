#pragma once

#include <QDialog>
#include <exception>
#include <functional>

class QLabel;
class QTimer;

namespace maintix {

// The modal wait dialog (TWaitDlg) of the long bus operations: "Réseau Zelbus", a turning
// picture, and "Annuler", which only raises the cancel flag that the operation asks.
class WaitDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kFrames = 8;
  static constexpr int kFrameMs = 250;

  explicit WaitDialog(QWidget* parent = nullptr);

  // Shows the dialog and runs `operation` once it shows; returns when it ends. An error of the
  // operation closes the dialog and is raised again here.
  void run(const std::function<void()>& operation);
  bool cancelled() const { return cancelled_; }
  int frame() const { return frame_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void reject() override;

 private:
  void start();
  void drawFrame();

  QLabel* picture_ = nullptr;
  QTimer* animation_ = nullptr;
  std::function<void()> operation_;
  std::exception_ptr failure_;
  bool cancelled_ = false;
  bool running_ = false;
  int frame_ = 0;
};

}  // namespace maintix
