// vantrelsql-make-images FOLDER: draws the program's own images (ribbon
// buttons, tree node kinds, pager arrows, splash picture, About banner) as
// PNG files into FOLDER, and the program's icon for the desktop menu at the
// sizes of the icon theme into FOLDER/icons/NxN/vantrelsql.png. The results
// are committed beside this source; run scripts/make-images.sh after
// changing a drawing here.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

using Draw = std::function<void(QPainter&, double)>;

QImage canvas(int w, int h, QColor fill = Qt::transparent) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(fill);
  return img;
}

// A database cylinder inside the rectangle r.
void cylinder(QPainter& p, QRectF r, QColor body) {
  const double e = r.height() * 0.22;
  QPainterPath side;
  side.moveTo(r.left(), r.top() + e / 2);
  side.lineTo(r.left(), r.bottom() - e / 2);
  side.arcTo(QRectF(r.left(), r.bottom() - e, r.width(), e), 180, 180);
  side.lineTo(r.right(), r.top() + e / 2);
  side.closeSubpath();
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, body.lighter(130));
  g.setColorAt(0.5, body);
  g.setColorAt(1, body.darker(140));
  p.setPen(QPen(body.darker(170), 1));
  p.setBrush(g);
  p.drawPath(side);
  p.setBrush(body.lighter(150));
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
  p.setPen(QPen(body.darker(150), 1));
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 2; ++i) {
    double y = r.top() + e / 2 + (r.height() - e) * i / 3.0;
    p.drawArc(QRectF(r.left(), y - e / 2, r.width(), e), 180 * 16, 180 * 16);
  }
}

void folder(QPainter& p, QRectF r, QColor c) {
  p.setPen(QPen(c.darker(160), 1));
  p.setBrush(c.darker(110));
  QPainterPath tab;
  tab.addRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3), 1.5, 1.5);
  p.drawPath(tab);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, c.lighter(125));
  g.setColorAt(1, c);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.18, r.width(), r.height() * 0.82), 1.5, 1.5);
}

void grid(QPainter& p, QRectF r, QColor head, int cols, int rows) {
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
  const double rh = r.height() / (rows + 1);
  p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, rh), head);
  p.setPen(QPen(QColor(120, 120, 120), 1));
  for (int i = 1; i <= rows; ++i) p.drawLine(QPointF(r.left(), r.top() + rh * i), QPointF(r.right(), r.top() + rh * i));
  for (int i = 1; i < cols; ++i) {
    double x = r.left() + r.width() * i / cols;
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  }
}

void arrow(QPainter& p, QPointF from, QPointF to, QColor c, double width) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  QPointF d = to - from;
  double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
  QPointF u = d / len, n(-u.y(), u.x());
  double h = width * 2.2;
  p.setBrush(c);
  p.drawPolygon(QPolygonF({to + u * h * 0.6, to - u * h + n * h, to - u * h - n * h}));
}

void badge(QPainter& p, QRectF r, QColor c, const QString& text) {
  p.setPen(QPen(c.darker(150), 1));
  QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
  g.setColorAt(0, c.lighter(150));
  g.setColorAt(1, c);
  p.setBrush(g);
  p.drawEllipse(r);
  QFont f("DejaVu Sans");
  f.setBold(true);
  f.setPixelSize(int(r.height() * 0.7));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, text);
}

void letterBox(QPainter& p, QRectF r, QColor c, const QString& text) {
  p.setPen(QPen(c.darker(160), 1));
  p.setBrush(c);
  p.drawRoundedRect(r, 2, 2);
  QFont f("DejaVu Sans");
  f.setBold(true);
  f.setPixelSize(int(r.height() * 0.72));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, text);
}

void snapshotCamera(QPainter& p, double s) {
  p.setPen(QPen(QColor(40, 40, 60), 1));
  p.setBrush(QColor(90, 100, 130));
  p.drawRoundedRect(QRectF(2 * s, 9 * s, 22 * s, 16 * s), 3 * s, 3 * s);
  p.drawRect(QRectF(8 * s, 6 * s, 8 * s, 4 * s));
  p.setBrush(QColor(180, 210, 250));
  p.drawEllipse(QRectF(7.5 * s, 12 * s, 11 * s, 11 * s));
}

const std::vector<std::pair<QString, std::pair<int, Draw>>>& drawings() {
  static const std::vector<std::pair<QString, std::pair<int, Draw>>> all = {
      {"open",
       {32,
        [](QPainter& p, double) {
          folder(p, QRectF(1, 5, 26, 21), QColor(240, 190, 60));
          cylinder(p, QRectF(16, 13, 14, 17), QColor(60, 120, 200));
        }}},
      {"stop",
       {32,
        [](QPainter& p, double) {
          QPolygonF oct;
          for (int i = 0; i < 8; ++i) {
            double a = (22.5 + 45 * i) * std::numbers::pi / 180;
            oct << QPointF(16 + 14 * std::cos(a), 16 + 14 * std::sin(a));
          }
          p.setPen(QPen(QColor(120, 0, 0), 1));
          p.setBrush(QColor(210, 40, 40));
          p.drawPolygon(oct);
          p.fillRect(QRectF(10, 10, 12, 12), Qt::white);
        }}},
      {"save",
       {32,
        [](QPainter& p, double) {
          cylinder(p, QRectF(3, 3, 18, 24), QColor(60, 120, 200));
          arrow(p, QPointF(26, 6), QPointF(26, 26), QColor(30, 150, 60), 3);
        }}},
      {"csv", {32, [](QPainter& p, double) { grid(p, QRectF(2, 3, 28, 26), QColor(40, 150, 80), 3, 4); }}},
      {"loadsnapshot",
       {32,
        [](QPainter& p, double s) {
          snapshotCamera(p, s);
          arrow(p, QPointF(29, 2), QPointF(29, 20), QColor(30, 150, 60), 2.5);
        }}},
      {"savesnapshot",
       {32,
        [](QPainter& p, double s) {
          snapshotCamera(p, s);
          arrow(p, QPointF(29, 20), QPointF(29, 2), QColor(200, 110, 20), 2.5);
        }}},
      {"help", {32, [](QPainter& p, double) { badge(p, QRectF(2, 2, 28, 28), QColor(40, 110, 210), "?"); }}},
      {"about", {32, [](QPainter& p, double) { badge(p, QRectF(2, 2, 28, 28), QColor(30, 150, 120), "i"); }}},
      {"app",
       {32,
        [](QPainter& p, double) {
          cylinder(p, QRectF(5, 2, 22, 28), QColor(200, 60, 50));
          p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
          p.drawPolyline(QPolygonF({QPointF(10, 17), QPointF(15, 22), QPointF(23, 11)}));
        }}},
      {"caption", {16, [](QPainter& p, double) { badge(p, QRectF(1, 1, 14, 14), QColor(40, 110, 210), "i"); }}},
      {"node-database", {16, [](QPainter& p, double) { cylinder(p, QRectF(2, 1, 12, 14), QColor(60, 120, 200)); }}},
      {"node-folder", {16, [](QPainter& p, double) { folder(p, QRectF(1, 2, 14, 12), QColor(240, 190, 60)); }}},
      {"node-table", {16, [](QPainter& p, double) { grid(p, QRectF(1.5, 2.5, 13, 11), QColor(60, 120, 200), 2, 3); }}},
      {"node-view", {16, [](QPainter& p, double) { grid(p, QRectF(1.5, 2.5, 13, 11), QColor(130, 80, 180), 2, 3); }}},
      {"node-procedure",
       {16, [](QPainter& p, double) { letterBox(p, QRectF(1, 1, 14, 14), QColor(200, 110, 20), "P"); }}},
      {"node-function",
       {16, [](QPainter& p, double) { letterBox(p, QRectF(1, 1, 14, 14), QColor(30, 140, 140), "f"); }}},
      {"node-trigger",
       {16,
        [](QPainter& p, double) {
          p.setPen(QPen(QColor(150, 100, 0), 1));
          p.setBrush(QColor(250, 200, 40));
          p.drawPolygon(QPolygonF({QPointF(9, 0.5), QPointF(3, 9), QPointF(7.5, 9), QPointF(6, 15.5), QPointF(13, 6),
                                   QPointF(8.5, 6), QPointF(11, 0.5)}));
        }}},
      {"node-default",
       {16, [](QPainter& p, double) { letterBox(p, QRectF(1, 1, 14, 14), QColor(110, 110, 120), "D"); }}},
      {"node-item",
       {16,
        [](QPainter& p, double) {
          p.setPen(QPen(QColor(60, 60, 60), 1));
          p.setBrush(QColor(170, 200, 235));
          p.drawRect(QRectF(4.5, 1.5, 7, 13));
          p.setPen(QPen(QColor(60, 120, 200), 1));
          for (int y = 4; y <= 12; y += 3) p.drawLine(QPointF(6, y + 0.5), QPointF(10, y + 0.5));
        }}},
      {"previous",
       {16, [](QPainter& p, double) { arrow(p, QPointF(14, 8), QPointF(3, 8), QColor(40, 90, 170), 2.5); }}},
      {"next", {16, [](QPainter& p, double) { arrow(p, QPointF(2, 8), QPointF(13, 8), QColor(40, 90, 170), 2.5); }}},
  };
  return all;
}

bool save(const QImage& img, const QString& path) {
  if (img.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

QImage splash() {
  // The magenta corners are cut away when the splash is shown; the band at
  // the bottom is left empty for the version text.
  QImage img = canvas(480, 280, QColor(255, 0, 255));
  QPainter p(&img);
  // The outline is drawn without smoothing: blended edge pixels would be
  // neither cut away nor part of the picture.
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, 480, 280), 24, 24);
  QLinearGradient g(0, 0, 0, 280);
  g.setColorAt(0, QColor(32, 70, 130));
  g.setColorAt(0.7, QColor(70, 130, 200));
  g.setColorAt(0.71, QColor(235, 240, 248));
  g.setColorAt(1, QColor(235, 240, 248));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(body);
  p.setRenderHint(QPainter::Antialiasing);
  cylinder(p, QRectF(40, 40, 90, 120), QColor(200, 60, 50));
  p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(62, 103), QPointF(82, 125), QPointF(112, 80)}));
  QFont f("DejaVu Sans");
  f.setBold(true);
  f.setPixelSize(46);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(150, 60, 320, 60), Qt::AlignLeft | Qt::AlignVCenter, "VantrelSQL");
  f.setBold(false);
  f.setPixelSize(20);
  p.setFont(f);
  p.drawText(QRectF(152, 118, 320, 30), Qt::AlignLeft | Qt::AlignVCenter, "SQL Server database recovery");
  return img;
}

QImage banner() {
  QImage img = canvas(400, 64);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 400, 0);
  g.setColorAt(0, QColor(32, 70, 130));
  g.setColorAt(1, QColor(90, 150, 215));
  p.fillRect(img.rect(), g);
  cylinder(p, QRectF(14, 8, 36, 48), QColor(200, 60, 50));
  QFont f("DejaVu Sans");
  f.setBold(true);
  f.setPixelSize(28);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(64, 0, 330, 64), Qt::AlignLeft | Qt::AlignVCenter, "VantrelSQL");
  return img;
}

// The program's icon at size x size pixels: the database with the check
// mark (as the window's own image), drawn on a 32-pixel grid scaled to the
// size, so that every size is drawn sharp rather than scaled from a picture.
QImage programIcon(int size) {
  QImage img = canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  cylinder(p, QRectF(5, 2, 22, 28), QColor(200, 60, 50));
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(10, 17), QPointF(15, 22), QPointF(23, 11)}));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: vantrelsql-make-images FOLDER\n", stderr);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  bool ok = true;
  for (const auto& [name, sized] : drawings()) {
    const int size = sized.first;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    sized.second(p, size / 32.0);
    p.end();
    ok = save(img, dir.filePath(name + ".png")) && ok;
  }
  ok = save(splash(), dir.filePath("splash.png")) && ok;
  ok = save(banner(), dir.filePath("banner.png")) && ok;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString sub = QStringLiteral("icons/%1x%1").arg(size);
    ok = dir.mkpath(sub) && save(programIcon(size), dir.filePath(sub + "/vantrelsql.png")) && ok;
  }
  return ok ? 0 : 1;
}
