#pragma once
// The desktop program's settings store and the addresses it opens.

#include <QString>
#include <QUrl>

namespace shellsettings {

// The per-user settings store: window layout and "ApplicationLook".
inline const QString kSettingsRoot = QStringLiteral("VantrelSQLRepFullv101.03");
inline const QString kApplicationName = QStringLiteral("vantrelsql");
inline const QString kApplicationLookKey = QStringLiteral("ApplicationLook");
inline const QString kGeometryKey = QStringLiteral("MainFrame/geometry");
inline const QString kWindowStateKey = QStringLiteral("MainFrame/state");
// The default look (the framework's dark office style in the original).
constexpr int kDefaultApplicationLook = 216;

// The maker's addresses. The help page is the project's own README; the
// others are placeholders until the project has a site of its own.
inline const QUrl kHelpPage = QUrl(QStringLiteral("https://github.com/vantrelsql/vantrelsql#readme"));
inline const QUrl kMakerSite = QUrl(QStringLiteral("https://vantrelsql.example.org/"));
inline const QUrl kProductPage = QUrl(QStringLiteral("https://vantrelsql.example.org/product"));
inline const QUrl kSupportMail = QUrl(QStringLiteral("mailto:support@vantrelsql.example.org"));
inline const QUrl kSalesMail = QUrl(QStringLiteral("mailto:sales@vantrelsql.example.org"));
inline const QString kMakerLine = QStringLiteral("Made by the VantrelSQL project.");

}  // namespace shellsettings
