#pragma once
// The About box: the banner, the product name, three links to the maker, a
// line naming the maker, a rule and OK. It can be dragged by any point; Enter
// and Escape do nothing, so only OK (or the close box) closes it.

#include <QDialog>
#include <QPoint>
#include <QUrl>
#include <functional>

class QPushButton;

class CKelvraAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // openUrl opens a web page or a new e-mail.
  CKelvraAboutDlg(std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);
  QPushButton* okButton() const { return ok_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::function<void(const QUrl&)> openUrl_;
  QPushButton* ok_;
  QPoint dragOffset_;
  bool dragging_ = false;
};
