#include "shell/CKelvraAboutDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/UiPort.h"
#include "shell/QtText.h"
#include "shell/ShellImages.h"
#include "shell/ShellSettings.h"

namespace {

constexpr int kNameFontPixels = 15;

bool swallowed(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

QPushButton* linkButton(const QString& text) {
  auto* b = new QPushButton(text);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  b->setStyleSheet(
      QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; border: none; "
                     "text-align: left; padding: 2px; }"));
  return b;
}

}  // namespace

CKelvraAboutDlg::CKelvraAboutDlg(std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent), openUrl_(std::move(openUrl)), ok_(new QPushButton(QStringLiteral("OK"))) {
  setObjectName(QStringLiteral("aboutBox"));
  setWindowTitle(qt(kProductTitle));
  setModal(true);

  auto* banner = new QLabel;
  banner->setPixmap(shellPixmap(QStringLiteral("banner")));
  banner->setAlignment(Qt::AlignCenter);

  QFont nameFont(QStringLiteral("Arial"));
  nameFont.setPixelSize(kNameFontPixels);
  nameFont.setWeight(QFont::DemiBold);
  auto* name = new QLabel(QString::fromUtf16(u"VantrelSQL数据库修复软件支持病毒数据库恢复"));
  name->setObjectName(QStringLiteral("productName"));
  name->setFont(nameFont);
  auto* maker = new QLabel(shellsettings::kMakerLine);
  maker->setFont(nameFont);

  QPushButton* site = linkButton(QStringLiteral("Company website"));
  QPushButton* support = linkButton(QStringLiteral("Support email address"));
  QPushButton* sales = linkButton(QStringLiteral("Sales email address"));
  connect(site, &QPushButton::clicked, this, [this] { openUrl_(shellsettings::kMakerSite); });
  connect(support, &QPushButton::clicked, this, [this] { openUrl_(shellsettings::kSupportMail); });
  connect(sales, &QPushButton::clicked, this, [this] { openUrl_(shellsettings::kSalesMail); });

  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  ok_->setObjectName(QStringLiteral("aboutOk"));
  ok_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(banner);
  layout->addWidget(name);
  layout->addWidget(site);
  layout->addWidget(support);
  layout->addWidget(sales);
  layout->addWidget(maker);
  layout->addWidget(rule);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Keys go to the focused child first (a focused button would take Enter
  // as a click): every child passes them through the dialog's filter.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool CKelvraAboutDlg::eventFilter(QObject* watched, QEvent* event) {
  if (swallowed(event)) {
    event->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CKelvraAboutDlg::keyPressEvent(QKeyEvent* event) {
  if (swallowed(event)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CKelvraAboutDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QDialog::mousePressEvent(event);
}

void CKelvraAboutDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
    return;
  }
  dragging_ = false;
  QDialog::mouseMoveEvent(event);
}
