#include "shell/CRibbonBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/UiPort.h"
#include "shell/QtText.h"
#include "shell/ShellImages.h"

namespace {

struct CommandButton {
  int id;
  const char16_t* label;
  const char16_t* tooltip;
  const char* image;
};

struct Panel {
  const char16_t* title;
  std::vector<CommandButton> buttons;
};

const std::vector<Panel>& panels() {
  static const std::vector<Panel> all = {
      {u"Open and Save",
       {{kCmdOpen, u"打开", u"Open Database file", "open"},
        {kCmdStop, u"停止", u"Stop running process", "stop"},
        {kCmdSave, u"保存SQL数据", u"Save recovered data", "save"}}},
      {u"Table Records", {{kCmdSaveCsv, u"保存csv文件", u"Save table records in CSV", "csv"}}},
      {u"Recovery SnapShot",
       {{kCmdLoadSnapshot, u"载入进度", u"Load Snapshot", "loadsnapshot"},
        {kCmdSaveSnapshot, u"保存进度", u"Save Snapshot", "savesnapshot"}}},
      {u"关于",
       {{kCmdHelp, u"帮助", u"Help for VantrelSQL数据库修复软件支持病毒数据库恢复", "help"},
        {kCmdAbout, u"关于", u"About VantrelSQL数据库修复软件支持病毒数据库恢复", "about"}}},
  };
  return all;
}

QString text(const char16_t* t) { return QString::fromUtf16(t); }

}  // namespace

CRibbonBar::CRibbonBar(QWidget* parent) : QWidget(parent), tabs_(new QTabWidget(this)) {
  setObjectName(QStringLiteral("ribbon"));
  auto* category = new QWidget;
  auto* row = new QHBoxLayout(category);
  row->setContentsMargins(4, 4, 4, 2);
  row->setSpacing(4);
  for (const Panel& panel : panels()) {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    auto* buttonsRow = new QHBoxLayout;
    buttonsRow->setSpacing(2);
    for (const CommandButton& c : panel.buttons) {
      auto* b = new QToolButton;
      b->setObjectName(QStringLiteral("command%1").arg(c.id));
      b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      b->setIcon(shellIcon(QString::fromLatin1(c.image)));
      b->setIconSize(QSize(32, 32));
      b->setText(text(c.label));
      b->setToolTip(text(c.tooltip));
      b->setAutoRaise(true);
      b->setMinimumWidth(64);
      connect(b, &QToolButton::clicked, this, [this, id = c.id] { Q_EMIT commandTriggered(id); });
      buttons_.insert(c.id, b);
      order_.append(c.id);
      buttonsRow->addWidget(b);
    }
    column->addLayout(buttonsRow);
    auto* title = new QLabel(text(panel.title));
    title->setAlignment(Qt::AlignHCenter);
    title->setEnabled(false);  // drawn in the muted colour of a panel caption
    column->addWidget(title);
    row->addWidget(frame);
  }
  row->addStretch(1);

  // The application button: the program's image, no menu of its own.
  auto* appButton = new QToolButton;
  appButton->setObjectName(QStringLiteral("applicationButton"));
  appButton->setIcon(shellIcon(QStringLiteral("app")));
  appButton->setIconSize(QSize(20, 20));
  appButton->setAutoRaise(true);
  appButton->setToolTip(qt(kProductTitle));
  tabs_->setCornerWidget(appButton, Qt::TopLeftCorner);
  tabs_->addTab(category, QStringLiteral("MS SQL Database Recovery"));
  tabs_->setDocumentMode(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
