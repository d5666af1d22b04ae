#pragma once
// The Qt face of the records grid of the core's records view model: column
// titles and widths from the model, cells read from it one by one, rows
// announced to the view when the core reports that they changed.

#include <QAbstractTableModel>
#include <vector>

#include "browse/RecordsViewModel.h"

class RecordsTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RecordsTableModel(RecordsViewModel& model, QObject* parent = nullptr);

  // On the UI thread, after the core reported a change of the grid's
  // columns (Grid) or rows (Rows).
  void syncColumns();
  void syncRows();

  int columnWidth(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 Q_SIGNALS:
  void columnsReset();

 private:
  RecordsViewModel& model_;
  std::vector<GridColumn> columns_;
  int rows_ = 0;
};
