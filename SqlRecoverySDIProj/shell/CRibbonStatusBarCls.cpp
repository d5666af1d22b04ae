#include "shell/CRibbonStatusBarCls.h"

#include <QLabel>
#include <QProgressBar>

#include "common/UiPort.h"
#include "shell/QtText.h"

namespace {
// The progress bar's place in the bar (pixels).
constexpr int kProgressLeft = 250;
constexpr int kProgressTop = 3;
constexpr int kProgressWidthLess = 560;
constexpr int kProgressHeight = 17;
}  // namespace

CRibbonStatusBarCls::CRibbonStatusBarCls(QWidget* parent)
    : QStatusBar(parent), link_(new QLabel(this)), title_(new QLabel(this)), progress_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("statusBar"));
  setSizeGripEnabled(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  link_->setObjectName(QStringLiteral("statusLink"));
  link_->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(QString::fromUtf16(u"VantrelSQL数据库修复软件")));
  link_->setTextFormat(Qt::RichText);
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(link_, &QLabel::linkActivated, this, [this] { Q_EMIT linkActivated(); });
  title_->setObjectName(QStringLiteral("statusTitle"));
  title_->setText(qt(kProductTitle));
  addWidget(link_);
  addPermanentWidget(title_);
  progress_->setObjectName(QStringLiteral("progressBar"));
  progress_->setTextVisible(false);
  progress_->hide();
  setMinimumHeight(kProgressTop * 2 + kProgressHeight + 2);
}

void CRibbonStatusBarCls::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  progress_->setGeometry(kProgressLeft, kProgressTop, std::max(0, width() - kProgressWidthLess), kProgressHeight);
  progress_->raise();
}
