#pragma once
// The records view: fills the main window between the panes; its only child
// is the pager.

#include <QWidget>

#include "browse/RecordsViewModel.h"

class CKelvraStatic;

class CKelvraTarnwellProjView : public QWidget {
  Q_OBJECT

 public:
  CKelvraTarnwellProjView(RecordsViewModel& model, QWidget* parent = nullptr);
  CKelvraStatic* pager() const { return pager_; }

 private:
  CKelvraStatic* pager_;
};
