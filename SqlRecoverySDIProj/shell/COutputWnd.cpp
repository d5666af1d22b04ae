#include "shell/COutputWnd.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace {
constexpr int kLineNumberRole = Qt::UserRole + 1;

int lineNumber(const QListWidgetItem* item) { return item->data(kLineNumberRole).toInt(); }
}  // namespace

COutputWnd::COutputWnd(QWidget* parent) : QWidget(parent), list_(new QListWidget(this)) {
  list_->setObjectName(QStringLiteral("outputList"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  list_->setContextMenuPolicy(Qt::NoContextMenu);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
}

void COutputWnd::insertRow(int index, const QString& text) {
  // Rows nearly always arrive in order: search from the end.
  int at = list_->count();
  while (at > 0 && lineNumber(list_->item(at - 1)) > index) --at;
  auto* item = new QListWidgetItem(text);
  item->setData(kLineNumberRole, index);
  list_->insertItem(at, item);
  list_->scrollToBottom();
}

void COutputWnd::replaceRow(int index, const QString& text) {
  for (int i = list_->count() - 1; i >= 0; --i) {
    QListWidgetItem* item = list_->item(i);
    if (lineNumber(item) == index) {
      item->setText(text);
      return;
    }
    if (lineNumber(item) < index) return;
  }
}

QStringList COutputWnd::lines() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
  return out;
}
