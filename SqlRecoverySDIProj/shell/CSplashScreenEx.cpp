#include "shell/CSplashScreenEx.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "shell/ShellImages.h"

namespace {
// The empty band at the bottom of the picture that holds the version text.
constexpr int kTextBandHeight = 80;
}  // namespace

CSplashScreenEx::CSplashScreenEx(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(shellPixmap(QStringLiteral("splash"))),
      text_(QStringLiteral("v17.0")) {
  setObjectName(QStringLiteral("splash"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  setFixedSize(picture_.size());
  setMask(picture_.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
}

void CSplashScreenEx::start() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) move(screen->geometry().center() - rect().center());
  show();
  raise();
  QTimer::singleShot(kDisplayMs, this, [this] { close(); });
}

void CSplashScreenEx::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
  QFont f = font();
  f.setPixelSize(kTextPixels);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(0, height() - kTextBandHeight, width(), kTextBandHeight), Qt::AlignCenter | Qt::TextSingleLine,
             text_);
}
