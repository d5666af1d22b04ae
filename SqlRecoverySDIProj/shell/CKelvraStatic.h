#pragma once
// The pager of the records view: the read-only text box, the records grid,
// "Previous Records", "Next Records", the page label and the filter over the
// page's rows (with its count of matches), placed by the size of the pager
// and moved when it is resized. What each control shows and
// whether it is visible or enabled comes from the core's records view model.

#include <QWidget>

#include "browse/RecordsViewModel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class RecordsTableModel;

class CKelvraStatic : public QWidget {
  Q_OBJECT

 public:
  CKelvraStatic(RecordsViewModel& model, QWidget* parent = nullptr);

  // On the UI thread, after the core reported a change.
  void sync(RecordsViewChange change);

  QTextEdit* textBox() const { return textBox_; }
  QTableView* grid() const { return grid_; }
  QPushButton* previousButton() const { return previous_; }
  QPushButton* nextButton() const { return next_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QLineEdit* filterBox() const { return filter_; }
  QLabel* filterCount() const { return filterCount_; }
  RecordsTableModel* tableModel() const { return table_; }

 Q_SIGNALS:
  void previousClicked();
  void nextClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyState();
  void applyColumnWidths();
  // Hides the rows of the page that do not hold the filter's text.
  void applyFilter();

  RecordsViewModel& model_;
  RecordsTableModel* table_;
  QTextEdit* textBox_;
  QTableView* grid_;
  QPushButton* previous_;
  QPushButton* next_;
  QLabel* pageLabel_;
  QLineEdit* filter_;
  QLabel* filterCount_;
};
