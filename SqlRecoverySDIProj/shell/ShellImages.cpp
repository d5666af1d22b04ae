#include "shell/ShellImages.h"

#include <QHash>

// The resources sit in a static library: naming them here pulls them into
// every program that shows an image.
static void initShellResources() { Q_INIT_RESOURCE(images); }

QPixmap shellPixmap(const QString& name) {
  static const bool ready = (initShellResources(), true);
  (void)ready;
  return QPixmap(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
}

QIcon shellIcon(const QString& name) { return QIcon(shellPixmap(name)); }
