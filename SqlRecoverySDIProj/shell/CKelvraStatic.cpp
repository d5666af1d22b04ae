#include "shell/CKelvraStatic.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

#include "shell/QtText.h"
#include "shell/RecordsTableModel.h"
#include "shell/ShellImages.h"

namespace {
// Layout of the pager's controls (pixels).
constexpr int kButtonRowHeight = 35;  // the grid leaves this much below it
constexpr int kButtonTop = 31;        // buttons and label sit this far above the bottom
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 25;
constexpr int kPreviousFromRight = 120;
constexpr int kNextFromRight = 65;
constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 490;
constexpr int kTextBoxFontPixels = 16;
}  // namespace

CKelvraStatic::CKelvraStatic(RecordsViewModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      table_(new RecordsTableModel(model, this)),
      textBox_(new QTextEdit(this)),
      grid_(new QTableView(this)),
      previous_(new QPushButton(this)),
      next_(new QPushButton(this)),
      pageLabel_(new QLabel(this)) {
  textBox_->setObjectName(QStringLiteral("textBox"));
  textBox_->setReadOnly(true);
  textBox_->setAcceptRichText(false);
  textBox_->setLineWrapMode(QTextEdit::NoWrap);
  textBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(kTextBoxFontPixels);
  font.setWeight(QFont::Normal);
  textBox_->setFont(font);

  grid_->setObjectName(QStringLiteral("recordsGrid"));
  grid_->setModel(table_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setShowGrid(true);
  grid_->setWordWrap(false);
  grid_->setContextMenuPolicy(Qt::NoContextMenu);
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->hide();

  previous_->setObjectName(QStringLiteral("previousRecords"));
  previous_->setIcon(shellIcon(QStringLiteral("previous")));
  previous_->setToolTip(QStringLiteral("Previous Records"));
  previous_->setAccessibleName(QStringLiteral("Previous Records"));
  next_->setObjectName(QStringLiteral("nextRecords"));
  next_->setIcon(shellIcon(QStringLiteral("next")));
  next_->setToolTip(QStringLiteral("Next Records"));
  next_->setAccessibleName(QStringLiteral("Next Records"));
  for (QPushButton* b : {previous_, next_}) {
    b->setAutoDefault(false);
    b->setEnabled(false);
    b->hide();
  }
  pageLabel_->setObjectName(QStringLiteral("pageLabel"));
  pageLabel_->hide();

  connect(previous_, &QPushButton::clicked, this, &CKelvraStatic::previousClicked);
  connect(next_, &QPushButton::clicked, this, &CKelvraStatic::nextClicked);
  connect(table_, &RecordsTableModel::columnsReset, this, &CKelvraStatic::applyColumnWidths);
  applyColumnWidths();
  applyState();
}

void CKelvraStatic::sync(RecordsViewChange change) {
  switch (change) {
    case RecordsViewChange::Grid:
      table_->syncColumns();
      return;
    case RecordsViewChange::Rows:
      table_->syncRows();
      return;
    case RecordsViewChange::Text:
    case RecordsViewChange::Pager:
    case RecordsViewChange::Visibility:
      applyState();
      return;
  }
}

void CKelvraStatic::applyColumnWidths() {
  for (int c = 0; c < table_->columnCount(); ++c) grid_->setColumnWidth(c, table_->columnWidth(c));
}

void CKelvraStatic::applyState() {
  const RecordsViewState s = model_.snapshot();
  const QString text = qt(s.text);
  // Setting the same text again would scroll the box back to its top.
  if (textBox_->toPlainText() != text) textBox_->setPlainText(text);
  textBox_->setVisible(s.textVisible);
  grid_->setVisible(s.gridVisible);
  pageLabel_->setText(qt(s.pageLabel));
  pageLabel_->setVisible(s.pageLabelVisible);
  previous_->setVisible(s.buttonsVisible);
  next_->setVisible(s.buttonsVisible);
  previous_->setEnabled(s.previousEnabled);
  next_->setEnabled(s.nextEnabled);
}

void CKelvraStatic::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  textBox_->setGeometry(0, 0, w, h);
  grid_->setGeometry(0, 0, w, h - kButtonRowHeight);
  previous_->setGeometry(w - kPreviousFromRight, h - kButtonTop, kButtonWidth, kButtonHeight);
  next_->setGeometry(w - kNextFromRight, h - kButtonTop, kButtonWidth, kButtonHeight);
  pageLabel_->setGeometry(kLabelLeft, h - kButtonTop, kLabelWidth, kButtonHeight);
}
