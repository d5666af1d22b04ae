#pragma once
// The status bar: the link to the maker's page, the product title, and the
// progress bar, which is shown only while a long operation runs.

#include <QStatusBar>

class QLabel;
class QProgressBar;

class CRibbonStatusBarCls : public QStatusBar {
  Q_OBJECT

 public:
  explicit CRibbonStatusBarCls(QWidget* parent = nullptr);
  QProgressBar* progressBar() const { return progress_; }
  QLabel* link() const { return link_; }

 Q_SIGNALS:
  void linkActivated();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* link_;
  QLabel* title_;
  QProgressBar* progress_;
};
