#include "shell/RecordsTableModel.h"

#include <QBrush>
#include <QFont>

#include "shell/QtText.h"

RecordsTableModel::RecordsTableModel(RecordsViewModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model) {
  syncColumns();
}

void RecordsTableModel::syncColumns() {
  beginResetModel();
  columns_ = model_.snapshot().columns;
  rows_ = static_cast<int>(model_.rowCount());
  endResetModel();
  Q_EMIT columnsReset();
}

void RecordsTableModel::syncRows() {
  const int now = static_cast<int>(model_.rowCount());
  if (now > rows_) {
    beginInsertRows({}, rows_, now - 1);
    rows_ = now;
    endInsertRows();
  } else if (now < rows_) {
    beginRemoveRows({}, now, rows_ - 1);
    rows_ = now;
    endRemoveRows();
  }
  // A row may have been inserted or removed in the middle: the cells below
  // it show other texts now.
  if (rows_ > 0 && !columns_.empty())
    Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1), {Qt::DisplayRole});
}

int RecordsTableModel::columnWidth(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)].width
                                                                   : 0;
}

int RecordsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RecordsTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // A deleted or deep-scan row is drawn apart (grey italic) and its tooltip
  // says where it was found.
  const std::u16string origin = role == Qt::ToolTipRole || role == Qt::FontRole || role == Qt::ForegroundRole
                                    ? model_.rowOriginText(static_cast<std::size_t>(index.row()))
                                    : std::u16string();
  if (!origin.empty() && role == Qt::FontRole) {
    QFont font;
    font.setItalic(true);
    return font;
  }
  if (!origin.empty() && role == Qt::ForegroundRole) return QBrush(Qt::darkGray);
  if (!origin.empty() && role == Qt::ToolTipRole)
    return qt(model_.cellText(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()))) +
           QStringLiteral("\n") + qt(origin);
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return qt(model_.cellText(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column())));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant RecordsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
  if (role == Qt::DisplayRole) return qt(columns_[static_cast<std::size_t>(section)].title);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
