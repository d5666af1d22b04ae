#include "shell/CaptionBar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "shell/ShellImages.h"

CaptionBar::CaptionBar(QWidget* parent) : QFrame(parent), text_(new QLabel(this)) {
  setObjectName(QStringLiteral("captionBar"));
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Plain);
  auto* icon = new QLabel(this);
  icon->setPixmap(shellPixmap(QStringLiteral("caption")));
  text_->setObjectName(QStringLiteral("captionText"));
  text_->setTextFormat(Qt::PlainText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(icon);
  layout->addWidget(text_, 1);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CaptionBar::setText(const QString& text) {
  text_->setText(text);
  Q_EMIT textChanged(text);
}

QString CaptionBar::text() const { return text_->text(); }
