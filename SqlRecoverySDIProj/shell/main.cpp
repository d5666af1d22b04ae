// vantrelsql: the desktop program.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "common/BuildInfo.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/Provenance.h"
#include "shell/CMainFrame.h"
#include "shell/ShellScript.h"
#include "shell/ShellSettings.h"

int main(int argc, char** argv) {
  // Answered before Qt starts, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vantrelsql %s (commit %s)\n", buildVersion(), buildCommit());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: vantrelsql [DATAFILE]\n"
          "The desktop program: opens DATAFILE (.mdf, .ndf or .bak) when given.\n"
          "  --script FILE  drive the program through the commands in FILE\n"
          "  --help         show this text\n"
          "  --version      show the version and the commit it was built from\n"
          "See vantrelsql(1) and vantrelsql-cli(1).\n");
      return 0;
    }
  }
  QApplication qapp(argc, argv);
  QCoreApplication::setOrganizationName(shellsettings::kSettingsRoot);
  QCoreApplication::setApplicationName(shellsettings::kApplicationName);
  // Ties the windows to the installed desktop entry (its icon and name).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.vantrelsql.VantrelSQL"));

  // vantrelsql [DATAFILE.mdf]: a data file named on the command line is
  // opened at once. A script for the screenshot and GUI checks: --script
  // FILE or VANTRELSQL_SCRIPT.
  QString scriptPath = qEnvironmentVariable("VANTRELSQL_SCRIPT");
  QString dataFile;
  const QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QStringLiteral("--script") && i + 1 < args.size())
      scriptPath = args[++i];
    else if (!args[i].startsWith(QLatin1Char('-')))
      dataFile = args[i];
  }

  CKelvraTarnwellProjApp app;
  app.loadCollationMap();
  // Every export of this session records the program it came from.
  app.provenance.version = buildVersion();
  app.provenance.commit = buildCommit();
  app.provenance.command = "vantrelsql (desktop program)";
  app.provenance.started = isoUtcNow();
  CMainFrame frame(app);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) frame.resize(screen->availableGeometry().size());
  frame.showMaximized();

  if (!dataFile.isEmpty()) QTimer::singleShot(0, &frame, [&frame, dataFile] { frame.openDataFile(dataFile); });
  ShellScript* script = nullptr;
  if (!scriptPath.isEmpty()) {
    bool ok = false;
    const QStringList lines = ShellScript::readFile(scriptPath, &ok);
    if (!ok) {
      std::fprintf(stderr, "cannot read the script %s\n", qPrintable(scriptPath));
      return 2;
    }
    script = new ShellScript(frame, lines, &frame);
    script->start();
  }
  return qapp.exec();
}
