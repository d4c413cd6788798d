#pragma once

#include <QAbstractListModel>

#include "trace/trace_view.h"

namespace maintix {

// The lines that the trace filter lets through, for a list view that asks only for the rows it
// paints: a million lines cost a row count, not a million texts.
class TraceLinesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  // The view shown; none for an empty page. Call again after the view's filter changed.
  void setView(const zelbus::trace::TraceView* view);
  const zelbus::trace::TraceView* view() const { return view_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // A row's text: Windows-1252 in the file, one character per byte here.
  static QString text(std::string_view line);

 private:
  const zelbus::trace::TraceView* view_ = nullptr;
};

}  // namespace maintix
