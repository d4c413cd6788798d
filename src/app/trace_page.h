#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "trace/trace_set.h"
#include "trace/trace_view.h"

class QAction;
class QComboBox;
class QLabel;
class QListView;
class QListWidget;
class QListWidgetItem;

namespace maintix {

class TraceFindDialog;
class TraceLinesModel;

// The "Trace" page: the recording's actions and file format, the label above the trace, the
// trace files opened as one trace paged through by a list view, the filter by command word and
// the search.
class TracePage : public QWidget {
  Q_OBJECT

 public:
  // `actions`: recording, the two marks, error marks and search, shown as the page's buttons.
  TracePage(const std::vector<QAction*>& actions, QWidget* parent);
  ~TracePage() override;

  QComboBox* formatList() const { return format_; }
  QListView* lineList() const { return lines_; }
  TraceLinesModel* model() const { return model_; }
  QListWidget* filterList() const { return filter_; }

  // Opens the files as one trace, in the order their recordings started; what was shown stays
  // when one cannot be read, and the user is told why.
  bool load(const QStringList& files);
  // "Fermer": the page shows no trace.
  void clear();
  bool hasLines() const;
  // The trace shown: its files in order, none when the page is empty.
  QStringList files() const;

  // The label while recording: the file's name; the scan timer makes it blink.
  void showRecording(const QString& fileName);
  void blink(const QString& fileName);
  void clearLabel();

  // Opens the find dialog; each "Suivant" runs findNext.
  void showFind();
  // Searches forward from the end of the selection; a match is selected and scrolled to, and
  // "Texte non trouvé" is said when there is none.
  bool findNext(const QString& text, bool matchCase);
  TraceFindDialog* findDialog() const { return find_; }
  // The current match: its row, first character and length; none without one.
  struct Match {
    std::size_t row = 0;
    std::size_t column = 0;
    std::size_t length = 0;
  };
  std::optional<Match> match() const { return match_; }

 private:
  void fillFilter();
  void filterItemChanged(QListWidgetItem* item);
  void checkAll(bool checked);
  // The view follows the filter; the line at the top of the selection stays in sight.
  void refresh();
  void showFiles();

  QComboBox* format_;
  QLabel* label_;
  QListView* lines_;
  TraceLinesModel* model_;
  QListWidget* filter_;
  TraceFindDialog* find_;
  std::unique_ptr<zelbus::trace::TraceSet> set_;
  std::unique_ptr<zelbus::trace::TraceView> view_;
  std::optional<Match> match_;
  bool filling_ = false;
};

}  // namespace maintix
