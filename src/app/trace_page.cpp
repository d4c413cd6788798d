/*
 * A trace tab that loads a set of trace files into a TraceSet, filters its lines through a
 * TraceView and shows the result in a list view through TraceLinesModel. The checkable filter list
 * mirrors the view's item switches. Each change goes to the view and then to refresh, which keeps
 * the current line in sight. The search dialog's findNext searches the view from the last match or
 * from the picked row, and match_ holds the found span that MatchDelegate paints. The page owns
 * set_ and view_, while the model only points at view_, so the model is detached before either is
 * replaced or freed.
 */
#include "app/trace_page.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/trace_find_dialog.h"
#include "app/trace_lines_model.h"
#include "platform/minimize_path.h"
#include "platform/text_1252.h"

namespace maintix {

namespace {

constexpr int kLabelWidth = 350;
// Role under which each filter entry keeps its item index, because sorting reorders the entries.
constexpr Qt::ItemDataRole kItemRole = Qt::UserRole;

// Paints the search's match over its row, as a text box shows its selection.
class MatchDelegate : public QStyledItemDelegate {
 public:
  MatchDelegate(const TracePage& page, QObject* parent)
      : QStyledItemDelegate(parent), page_(page) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const std::optional<TracePage::Match> match = page_.match();
    // Only the row of a match that has a length is painted over.
    if (!match || match->length == 0 || static_cast<std::size_t>(index.row()) != match->row) return;
    const QString text = index.data().toString();
    const QFontMetrics metrics(option.font);
    // Where the style draws the row's text.
    const int margin = option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    // Left edge of the match: for column 4 it is the width of the row's first four characters, in
    // the row's font.
    const int left = option.rect.left() + margin +
                     metrics.horizontalAdvance(text.left(static_cast<qsizetype>(match->column)));
    const QString found =
        text.mid(static_cast<qsizetype>(match->column), static_cast<qsizetype>(match->length));
    const QRect box(left, option.rect.top(), metrics.horizontalAdvance(found),
                    option.rect.height());
    painter->save();
    // The selection colours swapped, with the highlighted-text colour as background and the
    // highlight as pen, so the match stands out even on a selected row.
    painter->fillRect(box, option.palette.highlightedText());
    painter->setPen(option.palette.color(QPalette::Highlight));
    painter->setFont(option.font);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, found);
    painter->restore();
  }

 private:
  // Held by reference: the delegate's parent is the page's list view, so the page outlives it.
  const TracePage& page_;
};

}  // namespace

TracePage::TracePage(const std::vector<QAction*>& actions, QWidget* parent) : QWidget(parent) {
  setObjectName("TabTrace");
  auto* buttons = new QHBoxLayout;
  for (QAction* action : actions) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    // Each button's name is its action's object name with a Btn prefix.
    button->setObjectName("Btn" + action->objectName());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  format_ = new QComboBox(this);
  format_->setObjectName("CmbBoxFormatLog");
  format_->setAccessibleName(tr("Format des fichiers de trace"));
  format_->addItems({"Capture Zelbus Zipped (*.ctz)", "Capture Zelbus Crypted (*.ctc)"});
  buttons->addWidget(format_);

  label_ = new QLabel(this);
  label_->setObjectName("TraceLabel");
  label_->setAccessibleName(tr("Etat de la trace"));
  label_->setMinimumWidth(kLabelWidth);

  model_ = new TraceLinesModel(this);
  lines_ = new QListView(this);
  lines_->setObjectName("TraceLines");
  lines_->setAccessibleName(tr("Lignes de la trace"));
  // Every row as tall as the first: the view then never measures a million rows.
  lines_->setUniformItemSizes(true);
  lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lines_->setSelectionMode(QAbstractItemView::SingleSelection);
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->setModel(model_);
  lines_->setItemDelegate(new MatchDelegate(*this, lines_));
  // A row the user picks, or none, is where the next search starts.
  connect(lines_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Moving to another row ends the match, so the next search starts past the picked row
            // instead of after the match.
            if (match_ &&
                (!current.isValid() || static_cast<std::size_t>(current.row()) != match_->row))
              match_.reset();
          });

  filter_ = new QListWidget(this);
  filter_->setObjectName("FilterList");
  filter_->setAccessibleName(tr("Filtre des lignes"));
  filter_->setSortingEnabled(true);
  // Filled before itemChanged is connected; every entry starts checked.
  fillFilter();
  connect(filter_, &QListWidget::itemChanged, this, &TracePage::filterItemChanged);
  auto* filterAll = new QPushButton(tr("Tout filtrer"), this);
  filterAll->setObjectName("BtnFilterAll");
  filterAll->setToolTip(tr("Cache toutes les lignes de commande et d'heure"));
  connect(filterAll, &QPushButton::clicked, this, [this] { checkAll(false); });
  auto* filterNone = new QPushButton(tr("Ne rien filtrer"), this);
  filterNone->setObjectName("BtnFilterNone");
  filterNone->setToolTip(tr("Montre toutes les lignes"));
  connect(filterNone, &QPushButton::clicked, this, [this] { checkAll(true); });

  auto* filterPane = new QWidget(this);
  auto* filterLayout = new QVBoxLayout(filterPane);
  filterLayout->setContentsMargins(0, 0, 0, 0);
  filterLayout->addWidget(filter_);
  filterLayout->addWidget(filterAll);
  filterLayout->addWidget(filterNone);
  // The lines take the room; the filter's items are five characters.
  filterPane->setFixedWidth(fontMetrics().horizontalAdvance(filterNone->text()) * 2);
  auto* body = new QHBoxLayout;
  body->addWidget(lines_, 1);
  body->addWidget(filterPane);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(label_);
  layout->addLayout(body, 1);

  find_ = new TraceFindDialog(this);
  connect(find_, &TraceFindDialog::findNext, this, &TracePage::findNext);
}

TracePage::~TracePage() {
  // The list view asks its model no more once the trace is gone.
  model_->setView(nullptr);
}

void TracePage::fillFilter() {
  // While filling_ is set, filterItemChanged ignores the signals of entries being added or set.
  filling_ = true;
  for (std::size_t item = 0; item < zelbus::trace::TraceView::kItemCount; ++item) {
    auto* entry = new QListWidgetItem(
        QString::fromStdString(zelbus::trace::TraceView::ItemName(item)), filter_);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Checked);
    entry->setData(kItemRole, static_cast<int>(item));
  }
  filling_ = false;
}

void TracePage::filterItemChanged(QListWidgetItem* item) {
  // Before a load there is no view; load reads the check states from the list instead.
  if (filling_ || !view_) return;
  view_->SetChecked(static_cast<std::size_t>(item->data(kItemRole).toInt()),
                    item->checkState() == Qt::Checked);
  refresh();
}

void TracePage::checkAll(bool checked) {
  // Sets every entry without a view call per entry, then makes one SetAllChecked call and one
  // refresh.
  filling_ = true;
  for (int i = 0; i < filter_->count(); ++i)
    filter_->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
  if (!view_) return;
  view_->SetAllChecked(checked);
  refresh();
}

void TracePage::refresh() {
  // The line at the current row, by its place in the trace, to find it again.
  std::optional<std::size_t> line;
  if (const QModelIndex current = lines_->currentIndex();
      current.isValid() && view_ && static_cast<std::size_t>(current.row()) < view_->RowCount())
    line = view_->LineOf(static_cast<std::size_t>(current.row()));
  // Both callers return before this point when there is no view.
  view_->Refresh();
  match_.reset();
  // The model reset makes the list reread the row count after the filter changed.
  model_->setView(view_.get());
  if (line && view_->RowCount() > 0) {
    // The row that RowAtOrAfter gives for the remembered line, clamped to the last row: with 10
    // rows, a result of 10 becomes row 9.
    const std::size_t row = std::min(view_->RowAtOrAfter(*line), view_->RowCount() - 1);
    const QModelIndex index = model_->index(static_cast<int>(row));
    lines_->setCurrentIndex(index);
    lines_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  }
}

bool TracePage::load(const QStringList& files) {
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(file.toStdString());
  std::unique_ptr<zelbus::trace::TraceSet> set;
  std::unique_ptr<zelbus::trace::TraceView> view;
  // Everything is built in locals, so a failure leaves the trace already shown untouched.
  try {
    set = std::make_unique<zelbus::trace::TraceSet>(paths);
    set->Load();
    view = std::make_unique<zelbus::trace::TraceView>(*set);
  } catch (const std::exception& error) {
    // The exception's text, read as UTF-8, is the only report of the failure.
    QMessageBox::critical(this, window()->windowTitle(), QString::fromUtf8(error.what()));
    return false;
  }
  // The filter as the user left it.
  for (int i = 0; i < filter_->count(); ++i)
    view->SetChecked(static_cast<std::size_t>(filter_->item(i)->data(kItemRole).toInt()),
                     filter_->item(i)->checkState() == Qt::Checked);
  // Refreshed after the filter is applied and before the model shows the view.
  view->Refresh();
  match_.reset();
  // The model is detached first, then the old view is freed before the old set it was built on.
  model_->setView(nullptr);
  view_ = std::move(view);
  set_ = std::move(set);
  model_->setView(view_.get());
  lines_->scrollToTop();
  showFiles();
  return true;
}

void TracePage::clear() {
  match_.reset();
  // The same order as in load: model, then view, then the set the view was built on.
  model_->setView(nullptr);
  view_.reset();
  set_.reset();
}

bool TracePage::hasLines() const {
  return view_ && view_->RowCount() > 0;
}

QStringList TracePage::files() const {
  QStringList files;
  if (set_)
    for (const zelbus::trace::TraceSet::File& file : set_->Files())
      files << QString::fromStdString(file.path);
  return files;
}

void TracePage::showFiles() {
  const QStringList shown = files();
  // With no files loaded, the label keeps its text.
  if (shown.isEmpty()) return;
  const QFontMetrics metrics(label_->font());
  // Fits a path into the given width, measuring each candidate text in the label's font.
  const auto shortened = [&metrics](const QString& path, int width) {
    return QString::fromStdString(zelbus::minimizePath(
        path.toStdString(),
        [&metrics](std::string_view text) {
          return metrics.horizontalAdvance(
              QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        },
        width));
  };
  // One file gets the whole 350 points. Several give the first path 175 points and show only the
  // last file's name and the count: three files read "first à c.ctz (3 fichiers)".
  if (shown.size() == 1) {
    label_->setText(shortened(shown.front(), kLabelWidth));
    return;
  }
  // The first and last files name the span of the recording.
  label_->setText(
      tr("%1 à %2 (%3 fichiers)")
          .arg(shortened(shown.front(), kLabelWidth / 2), QFileInfo(shown.back()).fileName())
          .arg(shown.size()));
}

void TracePage::showRecording(const QString& fileName) {
  label_->setText(tr("Enregistrement en cours : %1").arg(fileName));
}

void TracePage::blink(const QString& fileName) {
  // Repeated calls alternate between the recording text and an empty label.
  if (label_->text().isEmpty())
    showRecording(fileName);
  else
    label_->clear();
}

void TracePage::clearLabel() {
  label_->clear();
}

void TracePage::showFind() {
  // Shown without exec, so the page stays usable; raise and activateWindow bring an already open
  // dialog to the front.
  find_->show();
  find_->raise();
  find_->activateWindow();
}

bool TracePage::findNext(const QString& text, bool matchCase) {
  if (!view_) return false;
  // From the end of the match, or past the row the user picked, or from the start.
  zelbus::trace::TraceView::Position from;
  if (match_)
    from = {match_->row, match_->column + match_->length};
  else if (const QModelIndex current = lines_->currentIndex(); current.isValid())
    from = {static_cast<std::size_t>(current.row()) + 1, 0};
  // The trace lines are Windows-1252, so the needle is converted to it before the search.
  const std::string needle = zelbus::text1252::fromUtf8(text.toStdString());
  const std::optional<zelbus::trace::TraceView::Position> found =
      view_->FindNext(needle, from, matchCase);
  if (!found) {
    // The selection keeps its start and loses its length, as a text box's does.
    if (match_) match_->length = 0;
    // Repaints so the delegate drops the highlight.
    lines_->viewport()->update();
    QMessageBox::warning(this, window()->windowTitle(), tr("Texte non trouvé"));
    return false;
  }
  // The needle's byte length is its character count in the shown row, at one character per byte in
  // Windows-1252.
  match_ = Match{found->row, found->column, needle.size()};
  const QModelIndex index = model_->index(static_cast<int>(found->row));
  // match_ is set before the current row moves, so the currentRowChanged handler sees the match's
  // own row and keeps it.
  lines_->setCurrentIndex(index);
  lines_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  lines_->viewport()->update();
  lines_->setFocus();
  return true;
}

}  // namespace maintix
