#include "shell/CKelvraStatic.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>

#include "browse/RowFilter.h"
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
constexpr int kFilterWidth = 220;
constexpr int kFilterCountWidth = 150;
constexpr int kGap = 8;
}  // namespace

CKelvraStatic::CKelvraStatic(RecordsViewModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      table_(new RecordsTableModel(model, this)),
      textBox_(new QTextEdit(this)),
      grid_(new QTableView(this)),
      previous_(new QPushButton(this)),
      next_(new QPushButton(this)),
      pageLabel_(new QLabel(this)),
      filter_(new QLineEdit(this)),
      filterCount_(new QLabel(this)) {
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
  filter_->setObjectName(QStringLiteral("recordsFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter the rows of this page"));
  filter_->setClearButtonEnabled(true);
  filter_->hide();
  filterCount_->setObjectName(QStringLiteral("recordsFilterCount"));
  filterCount_->hide();
  connect(filter_, &QLineEdit::textChanged, this, &CKelvraStatic::applyFilter);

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
      // A new page is filtered by the same text.
      applyFilter();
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
  filter_->setVisible(s.gridVisible);
  filterCount_->setVisible(s.gridVisible && !filter_->text().isEmpty());
}

void CKelvraStatic::applyFilter() {
  const RecordsViewState s = model_.snapshot();
  const RowFilterResult result = filterRows(s.rows, core(filter_->text()));
  const int shown = table_->rowCount();
  for (int r = 0; r < shown; ++r)
    grid_->setRowHidden(
        r, static_cast<std::size_t>(r) < result.matches.size() && !result.matches[static_cast<std::size_t>(r)]);
  filterCount_->setText(QStringLiteral("%1 of %2 rows").arg(result.matchCount).arg(s.rows.size()));
  filterCount_->setVisible(s.gridVisible && !filter_->text().isEmpty());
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
  // The filter stands left of the buttons, its count between them.
  const int countLeft = w - kPreviousFromRight - kGap - kFilterCountWidth;
  const int filterLeft = std::max(kLabelLeft + kLabelWidth / 2, countLeft - kGap - kFilterWidth);
  filter_->setGeometry(filterLeft, h - kButtonTop, std::max(0, countLeft - kGap - filterLeft), kButtonHeight);
  filterCount_->setGeometry(countLeft, h - kButtonTop, kFilterCountWidth, kButtonHeight);
}
