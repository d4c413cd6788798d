#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;

namespace maintix {

// The picture of a kind or a channel with "Modifier image..." and "Effacer image...". Changes go
// straight into the bytes given to setPicture; a file that cannot be loaded is reported and the
// picture kept.
class RecordPictureBox : public QWidget {
  Q_OBJECT

 public:
  explicit RecordPictureBox(QWidget* parent = nullptr);

  // `picture` must outlive the box or be replaced.
  void setPicture(std::vector<std::uint8_t>* picture);

 private:
  void choose();
  void clear();
  void refresh();

  std::vector<std::uint8_t>* picture_ = nullptr;
  QLabel* image_;
  QPushButton* change_;
  QPushButton* clear_;
};

}  // namespace maintix
