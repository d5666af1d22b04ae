#include "shell/CFileView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <unordered_set>
#include <vector>

#include "browse/TreeFilter.h"
#include "shell/ObjectTreeModel.h"
#include "shell/QtText.h"

namespace {

// Gives the view the option a node is drawn with, so that hit tests use the
// same geometry as the painting.
class TreeItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QStyleOptionViewItem drawnOption(const QStyleOptionViewItem& base, const QModelIndex& index) const {
    QStyleOptionViewItem opt = base;
    initStyleOption(&opt, index);
    return opt;
  }
};

}  // namespace

ObjectTreeView::ObjectTreeView(QWidget* parent) : QTreeView(parent) {
  setItemDelegate(new TreeItemDelegate(this));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::NoContextMenu);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Long labels scroll instead of being cut.
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
}

QStyleOptionViewItem ObjectTreeView::optionFor(const QModelIndex& index) const {
  QStyleOptionViewItem opt;
  initViewItemOption(&opt);
  opt.rect = visualRect(index);
  return static_cast<TreeItemDelegate*>(itemDelegate())->drawnOption(opt, index);
}

QRect ObjectTreeView::labelRect(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const QStyleOptionViewItem opt = optionFor(index);
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
  const int width = opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin;
  return QRect(area.left(), area.top(), std::min(width, area.width()), area.height());
}

QRect ObjectTreeView::checkBoxRect(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const QStyleOptionViewItem opt = optionFor(index);
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
}

void ObjectTreeView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool onLabel =
      event->button() == Qt::LeftButton && index.isValid() && labelRect(index).contains(event->position().toPoint());
  QTreeView::mousePressEvent(event);
  if (onLabel)
    Q_EMIT labelClicked(index);
  else
    Q_EMIT pressedElsewhere();
}

CFileView::CFileView(ObjectTreeModel& model, QWidget* parent)
    : QWidget(parent), model_(model), tree_(new ObjectTreeView(this)), filter_(new QLineEdit(this)) {
  tree_->setObjectName(QStringLiteral("objectTree"));
  tree_->setModel(&model_);
  filter_->setObjectName(QStringLiteral("treeFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter tables, views, procedures, columns"));
  filter_->setClearButtonEnabled(true);
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(tree_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  layout->addWidget(filter_);
  layout->addWidget(tree_);
  connect(filter_, &QLineEdit::textChanged, this, &CFileView::applyFilter);
  // Nodes added later (a table's structure, a new file) are filtered too.
  connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] {
    if (!filter_->text().isEmpty()) applyFilter();
  });
  connect(tree_, &ObjectTreeView::labelClicked, this,
          [this](const QModelIndex& index) { Q_EMIT labelClicked(model_.nodeAt(index)); });
  connect(&model_, &ObjectTreeModel::selectionChanged, this, &CFileView::showCoreSelection);
  // A press anywhere but on a label must not leave the view's selection
  // apart from the tree's: the tree's selection is what a load reads.
  connect(tree_, &ObjectTreeView::pressedElsewhere, this,
          [this] { showCoreSelection(model_.indexOf(model_.coreSelection())); });
  connect(&model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
    // The groups of a new tree are shown open (the system tables excepted:
    // there are many of them and few users look there first).
    if (parent.isValid() && model_.opensWhenFilled(model_.nodeAt(parent))) tree_->expand(parent);
  });
}

void CFileView::showCoreSelection(const QModelIndex& index) {
  if (!index.isValid()) {
    tree_->selectionModel()->clearSelection();
    return;
  }
  tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  tree_->scrollTo(index);
}

void CFileView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CFileView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  tree_->setFocus();
}

void CFileView::applyFilter() {
  const std::u16string text = core(filter_->text());
  const std::unordered_set<TreeNode> shown = visibleTreeNodes(model_.coreTree(), text);
  // Every row the view has, from the top down.
  std::vector<QModelIndex> pending = {QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int r = 0; r < model_.rowCount(parent); ++r) {
      const QModelIndex index = model_.index(r, 0, parent);
      const bool visible = shown.contains(model_.nodeAt(index));
      tree_->setRowHidden(r, parent, !visible);
      if (!visible) continue;
      // The way to what matched is opened.
      if (!text.empty() && model_.rowCount(index) > 0) tree_->expand(index);
      pending.push_back(index);
    }
  }
}
