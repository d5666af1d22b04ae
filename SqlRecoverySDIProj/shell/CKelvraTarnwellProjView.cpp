#include "shell/CKelvraTarnwellProjView.h"

#include <QVBoxLayout>

#include "shell/CKelvraStatic.h"

CKelvraTarnwellProjView::CKelvraTarnwellProjView(RecordsViewModel& model, QWidget* parent)
    : QWidget(parent), pager_(new CKelvraStatic(model, this)) {
  setObjectName(QStringLiteral("recordsView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pager_);
}
