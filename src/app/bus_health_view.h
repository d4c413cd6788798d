#pragma once

#include <QTableWidget>
#include <vector>

#include "session/bus_health.h"

namespace maintix {

// The bus health table: a row per data channel with its counters and its reply rate, the weak
// channels in bold red. The window passes it each BusHealth::update(); rows are updated in place,
// so the user's sort, selection and scroll stay.
class BusHealthView : public QTableWidget {
  Q_OBJECT

 public:
  enum Column { kNode, kPolls, kValueErrors, kBroken, kIdentityRequests, kIdentityErrors, kRate };

  explicit BusHealthView(QWidget* parent = nullptr);

  using QTableWidget::show;
  void show(const std::vector<zelbus::session::BusHealthRow>& rows);
  // The channel shown in a row.
  int channelAt(int row) const;

 private:
  void fill(int row, const zelbus::session::BusHealthRow& health);
};

}  // namespace maintix
