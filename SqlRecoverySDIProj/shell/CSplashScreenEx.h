#pragma once
// The splash screen: a borderless picture centred on the screen, its magenta
// pixels cut away, with the version text; it hides and deletes itself after
// its display time whatever else the program is doing. Clicks and keys do
// not close it.

#include <QPixmap>
#include <QWidget>

class CSplashScreenEx : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDisplayMs = 2000;
  static constexpr int kTextPixels = 25;

  explicit CSplashScreenEx(QWidget* owner = nullptr);
  // Shows the splash and starts its timer.
  void start();
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  QString text_;
};
