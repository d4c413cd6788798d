#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>

#include "bus/identity.h"
#include "firmware/ozm_flash_file.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace zelbus {
class TZelbusComm;
}

namespace maintix {

// What the main window gives the upload window for one update.
struct UploadRequest {
  zelbus::TZelbusComm* engine = nullptr;             // the active link engine
  zelbus::FlashSlave target;                         // the instrument's address and identity
  const zelbus::TOZMFlashFile* container = nullptr;  // its program loaded
  QString containerFile;
  std::int32_t uploadSpeed = 9600;  // the database's upload speed of the instrument
  bool totalUpdate = false;         // "Forcer une mise à jour totale"
  bool othersSleepable = false;     // every other node can sleep through the update
  int wakeUpTime = 3;
  QString instrumentName;
  QString containerCaption;  // the firmware list's row: its caption and version
  QString containerVersion;
};

// The upload window (TUploadDlg): the speed choice, then the update with its progress. It ends
// Accepted when the instrument took its new program; Rejected otherwise, with the failure's text
// unless the user refused the update.
class UploadDialog : public QDialog {
  Q_OBJECT

 public:
  explicit UploadDialog(QWidget* parent = nullptr);

  int run(const UploadRequest& request);
  QString failure() const { return failure_; }
  // The update went to the link: the user chose OK and did not refuse the question.
  bool started() const { return started_; }
  // The speed the update went, or goes, at.
  std::uint32_t speed() const;

 private:
  void formShow();
  void trackBarChange();
  void validClick();
  void runUpload();
  void showProgress(int max, int sectorIndex, int sectorCount, int position);

  UploadRequest request_;
  QString failure_;
  bool userCancel_ = false;
  bool started_ = false;
  std::int64_t startNs_ = 0;
  // When the progress was last shown, and for which sector.
  static constexpr int kRefreshMs = 50;
  QElapsedTimer shown_;
  int shownSector_ = -1;
  int shownSectorCount_ = -1;
  QLabel* info_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QProgressBar* sectorProgress_ = nullptr;
  QLabel* sector_ = nullptr;
  QLabel* transfer_ = nullptr;
  QSlider* trackBar_ = nullptr;
  QPushButton* valid_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace maintix
