/*
 * Lists the rows of a trace view it does not own, converting a row's text only when data asks for
 * it. setView wraps the pointer change in a model reset, so attached views drop what they knew of
 * the old rows.
 */
#include "app/trace_lines_model.h"

#include <limits>

#include "platform/text_1252.h"

namespace maintix {

void TraceLinesModel::setView(const zelbus::trace::TraceView* view) {
  beginResetModel();
  view_ = view;
  endResetModel();
}

int TraceLinesModel::rowCount(const QModelIndex& parent) const {
  // A list model has no children: a valid parent gets no rows, as does an absent view.
  if (parent.isValid() || !view_) return 0;
  // A list view counts its rows in an int; two hours of traffic are far below.
  return static_cast<int>(
      std::min<std::size_t>(view_->RowCount(), std::numeric_limits<int>::max()));
}

QVariant TraceLinesModel::data(const QModelIndex& index, int role) const {
  // Only display text, and only for rows within the view's current count.
  if (role != Qt::DisplayRole || !view_ || !index.isValid() ||
      static_cast<std::size_t>(index.row()) >= view_->RowCount())
    return {};
  return text(view_->Row(static_cast<std::size_t>(index.row())));
}

QString TraceLinesModel::text(std::string_view line) {
  // Pure ASCII is copied directly as Latin-1; any other byte goes through the Windows-1252 to
  // UTF-8 conversion.
  if (zelbus::text1252::isAscii(line))
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  return QString::fromStdString(zelbus::text1252::toUtf8(line));
}

}  // namespace maintix
